// The SQL Workspace's statement files through the real window, opened and saved as a user does:
// a file that is not UTF-8 keeps its bytes (or is not opened), a file another program changed is
// not written over unasked, a file over the size limit is refused, and a large file goes into the
// editor in slices, uncoloured.
#include "common/frame_fixture.h"
#include "common/ui_driver.h"
#include "common/workspace_driver.h"
#include "platform/runtime/runtime.h"
#include "shell/w_frame.h"
#include "sqlpad/w_sqlpad.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QSyntaxHighlighter>
#include <QTextCursor>
#include <QtTest>

namespace {

// The largest statement file the workspace opens, as the README says.
constexpr qint64 kLargestFile = qint64(50) << 20;

QByteArray utf16le(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(cannot read)");
}

// Answers the workspace's next file dialog with path.
void chooseFile(const QString& path, QDialogButtonBox::StandardButton press)
{
    ui::whenModal(
        [path, press](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            // The dialog starts with the workspace's current file selected, which would win over
            // the typed name.
            for (auto* view : dialog->findChildren<QAbstractItemView*>())
                if (view->selectionModel())
                    view->clearSelection();
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
            dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(press)->click();
        },
        10000, [](QWidget* w) { return w->objectName() == QLatin1String("sql_file_dialog"); });
}

void appendText(w_sqlpad* pad, const QString& text)
{
    QTextCursor end(pad->mle_1->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
}

}  // namespace

class TestStatementFiles : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    ui::FrameFixture m_fx;

    w_sqlpad* openPad() { return workspace::open(m_fx.frame->mdi_1, QStringLiteral("SQLCA")); }

    // Whether no file is being opened: the editor takes typing and Open is offered.
    static bool isIdle(const w_sqlpad* pad) { return !pad->mle_1->isReadOnly() && pad->cb_open->isEnabled(); }

    // Opens path in pad through Open... and waits until the opening has ended, however it ended.
    static void open(w_sqlpad* pad, const QString& path)
    {
        chooseFile(path, QDialogButtonBox::Open);
        QTest::mouseClick(pad->cb_open, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(isIdle(pad), 60000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
    }
    void init() { m_fx.start(); }
    void cleanup() { m_fx.stop(); }

    // Opened and saved back, unedited and then with an "é" added: the bytes on disk are the file's
    // own in its own encoding, never U+FFFD's ef bf bd; or, refused, the file was not opened.
    void fileKeepsItsBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("answer");  // the encoding question's button; 0: no question
        QTest::addColumn<QString>("shown");  // the editor's text once opened; empty: not opened
        QTest::addColumn<QByteArray>("addedE");  // "é" as the file's encoding writes it
        const QString cafe = QStringLiteral("select 'caf\u00e9' from dual\n");
        QTest::newRow("Latin-1, read as Latin-1")
            << QByteArray("select 'caf\xe9' from dual\n") << 1 << cafe << QByteArray("\xe9");
        QTest::newRow("Latin-1, not opened")
            << QByteArray("select 'caf\xe9' from dual\n") << 2 << QString() << QByteArray();
        QTest::newRow("Latin-1 no-break space") << QByteArray("select 1\xa0"
                                                              "from t\n")
                                                << 1 << QStringLiteral("select 1\u00a0from t\n") << QByteArray("\xe9");
        QTest::newRow("ff fe in UTF-8 text") << QByteArray("-- \xff\xfe\nselect 1\n") << 1
                                             << QStringLiteral("-- \u00ff\u00fe\nselect 1\n") << QByteArray("\xe9");
        QTest::newRow("ff fe, then an odd byte")
            << QByteArray("\xff\xfe\x41") << 1 << QStringLiteral("\u00ff\u00feA") << QByteArray("\xe9");
        QTest::newRow("UTF-16 by its byte order mark")
            << QByteArray("\xff\xfe") + utf16le(cafe) << 0 << cafe << utf16le(QStringLiteral("\u00e9"));
        QTest::newRow("UTF-8 by its byte order mark")
            << QByteArray("\xef\xbb\xbf") + cafe.toUtf8() << 0 << cafe << QByteArray("\xc3\xa9");
        QTest::newRow("UTF-8, CR LF line ends") << QByteArray("select 1\r\nfrom t\r\n") << 0
                                                << QStringLiteral("select 1\nfrom t\n") << QByteArray("\xc3\xa9");
    }
    void fileKeepsItsBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, answer);
        QFETCH(QString, shown);
        QFETCH(QByteArray, addedE);
        const QString path = m_dir.filePath(QStringLiteral("kept.sql"));
        QVERIFY(writeBytes(path, bytes));
        w_sqlpad* pad = openPad();
        pad->mle_1->setPlainText(QStringLiteral("select 'typed'"));
        pad->mle_1->document()->setModified(false);
        auto question = ui::answerBox(answer);
        open(pad, path);
        QCOMPARE(question->shown, answer != 0);
        if (answer)
            QVERIFY2(question->text.startsWith(QStringLiteral("kept.sql is not ")), qPrintable(question->text));
        if (shown.isEmpty()) {
            QCOMPARE(pad->mle_1->toPlainText(), QStringLiteral("select 'typed'"));
            QCOMPARE(pad->windowTitle(), QStringLiteral("SQL Workspace"));
            QCOMPARE(rt::statusText(), QStringLiteral("kept.sql was not opened: it is not UTF-8 text."));
            QCOMPARE(bytesOf(path), bytes);
            return;
        }
        QCOMPARE(pad->windowTitle(), QStringLiteral("SQL Workspace - kept.sql"));
        QCOMPARE(pad->mle_1->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n'), shown);

        QTest::mouseClick(pad->cb_savesql, Qt::LeftButton);
        QCOMPARE(bytesOf(path), bytes);
        QVERIFY(rt::statusText().startsWith(QStringLiteral("Statement saved to ")));
        appendText(pad, QStringLiteral("\u00e9"));
        QTest::mouseClick(pad->cb_savesql, Qt::LeftButton);
        QCOMPARE(bytesOf(path), bytes + addedE);
        QVERIFY(!bytesOf(path).contains("\xef\xbf\xbd"));
    }

    // A character the file's encoding cannot hold is never written as '?': No saves nothing, Yes
    // writes the file in UTF-8.
    void characterTheEncodingCannotHold_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("No") << 2 << QByteArray("select 'caf\xe9'\n");
        QTest::newRow("Yes, in UTF-8") << 1 << QByteArray("select 'caf\xc3\xa9'\n-- \xe2\x82\xac");
    }
    void characterTheEncodingCannotHold()
    {
        QFETCH(int, answer);
        QFETCH(QByteArray, saved);
        const QString path = m_dir.filePath(QStringLiteral("euro.sql"));
        QVERIFY(writeBytes(path, "select 'caf\xe9'\n"));
        w_sqlpad* pad = openPad();
        auto latin1 = ui::answerBox(1);
        open(pad, path);
        QVERIFY(latin1->shown);
        appendText(pad, QStringLiteral("-- \u20ac"));
        auto refused = ui::answerBox(answer);
        QTest::mouseClick(pad->cb_savesql, Qt::LeftButton);
        QVERIFY(refused->shown);
        QCOMPARE(refused->text,
            QStringLiteral("Latin-1 (ISO 8859-1) cannot hold \u201c\u20ac\u201d (line 2), so the statement was not "
                           "written in it. Save euro.sql in UTF-8 instead?"));
        QCOMPARE(bytesOf(path), saved);
        QCOMPARE(rt::statusText().startsWith(QStringLiteral("Statement saved")), answer == 1);
        QCOMPARE(pad->mle_1->document()->isModified(), answer != 1);
        QVERIFY(pad->mle_1->toPlainText().endsWith(QStringLiteral("-- \u20ac")));
    }

    // Another program writes the file after Open: Save asks first, and No leaves the other
    // program's bytes and the typed statement. A file only touched is no change.
    void fileChangedOnDiskIsNotWrittenOverUnasked_data()
    {
        QTest::addColumn<QByteArray>("other");  // what the other program leaves
        QTest::addColumn<int>("answer");  // 0: no question
        QTest::addColumn<bool>("ours");  // whether the disk holds our statement afterwards
        QTest::newRow("longer, No") << QByteArray("select 2 from other\n") << 2 << false;
        QTest::newRow("longer, Yes") << QByteArray("select 2 from other\n") << 1 << true;
        QTest::newRow("same size, No") << QByteArray("select 2\n") << 2 << false;
        QTest::newRow("touched only") << QByteArray("select 1\n") << 0 << true;
    }
    void fileChangedOnDiskIsNotWrittenOverUnasked()
    {
        QFETCH(QByteArray, other);
        QFETCH(int, answer);
        QFETCH(bool, ours);
        const QString path = m_dir.filePath(QStringLiteral("shared.sql"));
        QVERIFY(writeBytes(path, "select 1\n"));
        w_sqlpad* pad = openPad();
        open(pad, path);
        QCOMPARE(pad->mle_1->toPlainText(), QStringLiteral("select 1\n"));
        appendText(pad, QStringLiteral("-- mine"));
        QVERIFY(writeBytes(path, other));
        // Some seconds on, as another program's write is.
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadWrite));
        QVERIFY(written.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
        written.close();

        auto asked = ui::answerBox(answer);
        QTest::mouseClick(pad->cb_savesql, Qt::LeftButton);
        QCOMPARE(asked->shown, answer != 0);
        if (answer)
            QCOMPARE(asked->text,
                QStringLiteral("shared.sql changed on disk since it was opened or saved here. Write over it with this "
                               "statement?"));
        QCOMPARE(bytesOf(path), ours ? QByteArray("select 1\n-- mine") : other);
        QCOMPARE(pad->mle_1->toPlainText(), QStringLiteral("select 1\n-- mine"));
        QCOMPARE(pad->mle_1->document()->isModified(), !ours);
        if (!ours)
            QCOMPARE(rt::statusText(),
                QStringLiteral("The statement was not saved: shared.sql is as the other program left it."));

        // Once saved, what was written is what the next Save compares with.
        if (ours) {
            auto again = ui::answerBox(1);
            appendText(pad, QStringLiteral("\n-- more"));
            QTest::mouseClick(pad->cb_savesql, Qt::LeftButton);
            QVERIFY(!again->shown);
            QCOMPARE(bytesOf(path), QByteArray("select 1\n-- mine\n-- more"));
        }
    }

    void fileOverTheLimitIsRefused()
    {
        const QString path = m_dir.filePath(QStringLiteral("huge.sql"));
        QFile huge(path);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(kLargestFile + 1));  // sparse: no time spent writing it
        huge.close();
        w_sqlpad* pad = openPad();
        pad->mle_1->setPlainText(QStringLiteral("select 'typed'"));
        pad->mle_1->document()->setModified(false);
        auto refused = ui::answerBox(1);
        open(pad, path);
        QVERIFY(refused->shown);
        QCOMPARE(refused->text,
            QStringLiteral("huge.sql is 50.0 MB: the SQL Workspace opens statement files of up to 50 MB."));
        QCOMPARE(pad->mle_1->toPlainText(), QStringLiteral("select 'typed'"));
        QCOMPARE(pad->windowTitle(), QStringLiteral("SQL Workspace"));
    }

    // A file of some megabytes is read off the window's thread and goes into the editor in slices:
    // on return from Open it is still coming, the editor read-only, Retrieve and Save off and the
    // status line counting; once whole, it is not coloured and the status line says so.
    void largeFileOpensInSlicesUncoloured()
    {
        const QString path = m_dir.filePath(QStringLiteral("large.sql"));
        QByteArray bytes;
        for (int row = 0; bytes.size() < 4 << 20; ++row)
            bytes += "insert into t values (" + QByteArray::number(row) + ", 'row /* not a comment */'); -- r\n";
        QVERIFY(writeBytes(path, bytes));
        w_sqlpad* pad = openPad();
        chooseFile(path, QDialogButtonBox::Open);
        QTest::mouseClick(pad->cb_open, Qt::LeftButton);
        QVERIFY(pad->mle_1->isReadOnly());
        QVERIFY(!pad->cb_retrieve->isEnabled());
        QVERIFY(!pad->cb_savesql->isEnabled());
        QCOMPARE(rt::statusText(), QStringLiteral("Reading large.sql (4.0 MB)..."));
        QTRY_VERIFY(rt::statusText().startsWith(QStringLiteral("Opening large.sql: ")));
        QTRY_VERIFY_WITH_TIMEOUT(isIdle(pad), 120000);
        QCOMPARE(pad->windowTitle(), QStringLiteral("SQL Workspace - large.sql"));
        QVERIFY(!pad->mle_1->isReadOnly());
        QVERIFY(pad->cb_retrieve->isEnabled());
        QCOMPARE(pad->mle_1->toPlainText().toUtf8(), bytes);
        QVERIFY(!pad->mle_1->document()->isModified());
        auto* highlighter = pad->mle_1->findChild<QSyntaxHighlighter*>();
        QVERIFY(highlighter);
        QVERIFY(highlighter->document() == nullptr);
        QCOMPARE(rt::statusText(),
            QStringLiteral("large.sql is shown without colours: a statement over 256 KB is not coloured, so that "
                           "typing in it stays quick."));

        // A short file is coloured again.
        const QString small = m_dir.filePath(QStringLiteral("small.sql"));
        QVERIFY(writeBytes(small, "select 1 from dual\n"));
        open(pad, small);
        QCOMPARE(pad->windowTitle(), QStringLiteral("SQL Workspace - small.sql"));
        QVERIFY(highlighter->document() == pad->mle_1->document());
        QCOMPARE(rt::statusText(), QStringLiteral("Ready."));
    }

    // Closing the workspace while a large file is still being read or put in ends the opening
    // with it: nothing is left to reach the closed window.
    void closingWhileAFileOpens_data()
    {
        QTest::addColumn<int>("afterMs");
        QTest::newRow("while reading") << 0;
        QTest::newRow("while filling") << 150;
    }
    void closingWhileAFileOpens()
    {
        QFETCH(int, afterMs);
        const QString path = m_dir.filePath(QStringLiteral("closed.sql"));
        QByteArray bytes;
        for (int row = 0; bytes.size() < 8 << 20; ++row)
            bytes += "select " + QByteArray::number(row) + " from dual;\n";
        QVERIFY(writeBytes(path, bytes));
        QPointer<w_sqlpad> pad = openPad();
        chooseFile(path, QDialogButtonBox::Open);
        QTest::mouseClick(pad->cb_open, Qt::LeftButton);
        QTest::qWait(afterMs);
        QVERIFY(pad && !isIdle(pad));
        QVERIFY(pad->close());
        QTRY_VERIFY(!pad);
        QTest::qWait(300);
        QCOMPARE(bytesOf(path), bytes);
    }
};

QTEST_MAIN(TestStatementFiles)
#include "test_statement_files.moc"
