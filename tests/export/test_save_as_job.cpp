// Save As from a grid on a thread of its own: the window goes on while the rows are written, the
// status line says how it ended, Cancel (in the progress dialog) and a change of the rows stop it
// and leave no file, a failure is shown in a box, and closing the grid meanwhile is safe.
#include "common/grid_test.h"
#include "common/retrieve_waiting.h"
#include "common/test_database.h"
#include "common/ui_driver.h"
#include "export_fixture.h"
#include "platform/grid/data_window.h"
#include "platform/grid/row_store.h"
#include "platform/print/job.h"
#include "platform/runtime/program.h"
#include "platform/runtime/status_line.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <sys/mount.h>
#include <sys/resource.h>

namespace {
// Enough rows that a PDF of them takes seconds: time to press Cancel or change them.
constexpr int kManyRows = 60000;
// As many as print in fewer pages than a printout asks about, and still take time enough to
// press Cancel.
constexpr int kPrintedRows = 25000;

QString manyRows(int rows)
{
    return QStringLiteral("create table t(id integer primary key, name text, note text);"
                          "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1)"
                          " insert into t select i, 'row ' || i, 'a note to print for row ' || i from n;")
        .arg(rows);
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QProgressDialog* progressDialog(const grid::DataWindow* dw)
{
    return dw->findChild<QProgressDialog*>(QStringLiteral("saveas_progress"));
}
}  // namespace

class TestSaveAsJob : public QObject {
    Q_OBJECT
    QStatusBar m_status;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<testdb::TestDatabase> m_db;

    // A grid holding rows rows of t, retrieved.
    grid::DataWindow* grid(int rows)
    {
        m_db = std::make_unique<testdb::TestDatabase>();
        if (!m_db->create(testdb::kSqlite, manyRows(rows)))
            return nullptr;
        grid::DataWindow* dw = gridtest::makeGrid(&m_db->conn(), QStringLiteral("select * from t order by id"));
        if (dw && ui::retrieveWaiting(*dw) != rows) {
            delete dw;
            return nullptr;
        }
        return dw;
    }

    // Starts the grid's Save As with the name typed into its dialog.
    static bool startSaveAs(grid::DataWindow* dw, const QString& path)
    {
        onModal(QStringLiteral("saveas_dialog"),
            [path](QWidget* modal) { saveAsTyped(qobject_cast<QFileDialog*>(modal), path); });
        return dw->saveAs();
    }

private slots:
    void initTestCase() { rt::setStatusBar(&m_status); }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { m_db.reset(); }

    void savesWhileTheWindowGoesOn()
    {
        std::unique_ptr<grid::DataWindow> dw(grid(1000));
        QVERIFY(dw);
        const QString path = m_dir->filePath(QStringLiteral("rows.csv"));
        QVERIFY(startSaveAs(dw.get(), path));
        QTRY_COMPARE(rt::statusText(), QStringLiteral("Saved to %1.").arg(QDir::toNativeSeparators(path)));
        QVERIFY(!dw->isWriting());
        const QList<QByteArray> lines = readAll(path).split('\n');
        QCOMPARE(lines.size(), 1002);  // the header, the rows, the last line's end
        QCOMPARE(lines.at(1000), QByteArray("1000,row 1000,a note to print for row 1000"));
        // The cells can be edited again.
        QVERIFY(dw->rowStore()->flags(dw->rowStore()->index(0, 1)) & Qt::ItemIsEditable);
    }

    // The progress dialog shows once the writing takes a while; its Cancel button (or Esc) stops
    // it. Every writer heeds a cancel at its next row (test_save_as_files); a PDF takes long enough
    // for the dialog.
    void cancelLeavesNoFile_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("Esc") << true;
    }
    void cancelLeavesNoFile()
    {
        QFETCH(bool, escape);
        std::unique_ptr<grid::DataWindow> dw(grid(kManyRows));
        QVERIFY(dw);
        QVERIFY(startSaveAs(dw.get(), m_dir->filePath(QStringLiteral("rows.pdf"))));
        QVERIFY(!(dw->rowStore()->flags(dw->rowStore()->index(0, 1)) & Qt::ItemIsEditable));
        QProgressDialog* dialog = progressDialog(dw.get());
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        if (escape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->findChild<QPushButton*>()->click();
        QTRY_COMPARE(rt::statusText(), grid::cancelledMessage());
        QVERIFY(!progressDialog(dw.get()) || !progressDialog(dw.get())->isVisible());
        QCOMPARE(entriesOf(m_dir->path()), QStringList());
    }

    void changingTheRowsStopsTheSave()
    {
        std::unique_ptr<grid::DataWindow> dw(grid(kManyRows));
        QVERIFY(dw);
        QVERIFY(startSaveAs(dw.get(), m_dir->filePath(QStringLiteral("rows.pdf"))));
        QCOMPARE(dw->insertRow(0), long(kManyRows + 1));
        QTRY_VERIFY2(
            rt::statusText().startsWith(QStringLiteral("The rows changed while")), qPrintable(rt::statusText()));
        QCOMPARE(entriesOf(m_dir->path()), QStringList());
        QVERIFY(!dw->isWriting());
    }

    void aFailureIsShownInABox()
    {
        std::unique_ptr<grid::DataWindow> dw(grid(10));
        QVERIFY(dw);
        const QString path = m_dir->filePath(QStringLiteral("missing/rows.csv"));
        QString title, text;
        onModal(QStringLiteral("messagebox"), [&](QWidget* box) {
            title = box->windowTitle();
            text = qobject_cast<QMessageBox*>(box)->text();
            qobject_cast<QMessageBox*>(box)->accept();
        });
        QVERIFY(startSaveAs(dw.get(), path));
        QTRY_COMPARE(title, QStringLiteral("Save As"));
        QVERIFY2(text.contains(QDir::toNativeSeparators(path)), qPrintable(text));
        QVERIFY(!QFileInfo::exists(path));
    }

    // A write that fails part way (a full disk, the process's file-size limit) shows its box alone:
    // the progress window is gone before the box shows, and stays gone while the user reads it,
    // past the seconds after which the dialog would otherwise show itself.
    void aFailureBoxHasNoProgressBehindIt_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("full disk") << true;
        QTest::newRow("file size limit") << false;
    }
    void aFailureBoxHasNoProgressBehindIt()
    {
        QFETCH(bool, fullDisk);
        rt::prepareProcess();
        std::unique_ptr<grid::DataWindow> dw(grid(kManyRows));
        QVERIFY(dw);
        const QString disk = m_dir->filePath(QStringLiteral("disk"));
        QVERIFY(QDir().mkpath(disk));
        struct Unmount {
            QString folder;
            ~Unmount()
            {
                if (!folder.isEmpty())
                    (void)::umount(QFile::encodeName(folder).constData());
            }
        } unmount;
        rlimit unlimited {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
        rlimit limited = unlimited;
        if (fullDisk) {
            // The call itself, not the mount command: a fork in a process with threads dies under
            // ThreadSanitizer.
            if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=64k") != 0)
                QSKIP("cannot mount a small file system here");
            unmount.folder = disk;
        } else {
            limited.rlim_cur = 64 * 1024;
        }
        bool progressBehind = false;
        QString title, text;
        onModal(QStringLiteral("messagebox"), [&](QWidget* box) {
            setrlimit(RLIMIT_FSIZE, &unlimited);
            title = box->windowTitle();
            text = qobject_cast<QMessageBox*>(box)->text();
            for (int waited = 0; waited < 4500; waited += 100) {
                const QProgressDialog* dialog = progressDialog(dw.get());
                progressBehind = progressBehind || (dialog && dialog->isVisible());
                QTest::qWait(100);
            }
            qobject_cast<QMessageBox*>(box)->accept();
        });
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const bool started = startSaveAs(dw.get(), QDir(disk).filePath(QStringLiteral("rows.csv")));
        QTRY_COMPARE_WITH_TIMEOUT(title, QStringLiteral("Save As"), 20000);
        setrlimit(RLIMIT_FSIZE, &unlimited);
        QVERIFY(started);
        QVERIFY2(!text.isEmpty(), qPrintable(text));
        QVERIFY(!progressBehind);
        QVERIFY(!dw->isWriting());
    }

    // Printing runs the same way: the grid refuses it while its rows arrive or are printed already,
    // and a cancelled printout leaves no PDF.
    void printingRunsOnItsOwnThread()
    {
        std::unique_ptr<grid::DataWindow> dw(grid(kPrintedRows));
        QVERIFY(dw);
        print::Job::setOutputOverride(m_dir->filePath(QStringLiteral("print.pdf")));
        auto heading = [](print::Job& job) { job.textLine(QStringLiteral("heading")); };

        bool retrieved = false;
        dw->retrieveThen([&](long) { retrieved = true; });
        QVERIFY(dw->isRetrieving());
        QVERIFY(!dw->printThen(heading));
        QCOMPARE(rt::statusText(), QStringLiteral("The rows are still being retrieved: wait for them, or press Stop."));
        QTRY_VERIFY(retrieved);

        bool ended = false;
        QVERIFY(dw->printThen(heading, [&] { ended = true; }));
        QVERIFY(dw->isWriting());
        QVERIFY(!dw->printThen(heading));
        QCOMPARE(rt::statusText(),
            QStringLiteral(
                "These rows are still being written to a file or printed: wait for it to end, or cancel it."));
        auto* dialog = dw->findChild<QProgressDialog*>(QStringLiteral("print_progress"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        dialog->findChild<QPushButton*>()->click();
        QTRY_VERIFY(ended);
        print::Job::setOutputOverride(QString());
        QCOMPARE(rt::statusText(), QStringLiteral("Printing was cancelled: nothing was printed."));
        QVERIFY(!dw->isWriting());
        QCOMPARE(entriesOf(m_dir->path()), QStringList());
    }

    // A printout of more than 500 pages is asked about first: No prints nothing, Yes prints it.
    void longPrintoutsAreAskedAbout()
    {
        std::unique_ptr<grid::DataWindow> dw(grid(kManyRows));
        QVERIFY(dw);
        print::Job::setOutputOverride(m_dir->filePath(QStringLiteral("long.pdf")));
        auto refused = ui::answerBox(2);
        bool ended = false;
        QVERIFY(dw->printThen({}, [&] { ended = true; }));
        QTRY_VERIFY_WITH_TIMEOUT(ended, 60000);
        QVERIFY(refused->shown);
        QVERIFY2(QRegularExpression(QStringLiteral("^This printout has [0-9,.]+ pages\\. Print it\\?$"))
                     .match(refused->text)
                     .hasMatch(),
            qPrintable(refused->text));
        QCOMPARE(rt::statusText(), QStringLiteral("Printing was cancelled: nothing was printed."));
        QCOMPARE(entriesOf(m_dir->path()), QStringList());

        auto accepted = ui::answerBox(1);
        ended = false;
        QVERIFY(dw->printThen({}, [&] { ended = true; }));
        QTRY_VERIFY_WITH_TIMEOUT(accepted->shown, 60000);
        // Printing for real now: stopped here, as a user would whose answer was Yes by mistake.
        QTRY_VERIFY_WITH_TIMEOUT(dw->isWriting(), 10000);
        auto* dialog = dw->findChild<QProgressDialog*>(QStringLiteral("print_progress"));
        QTRY_VERIFY(dialog && dialog->isVisible());
        dialog->findChild<QPushButton*>()->click();
        QTRY_VERIFY_WITH_TIMEOUT(ended, 60000);
        print::Job::setOutputOverride(QString());
        QCOMPARE(entriesOf(m_dir->path()), QStringList());
    }

    // Closing the grid while it is written stops the writer before the rows go.
    void closingTheGridDuringTheSave()
    {
        grid::DataWindow* dw = grid(kManyRows);
        QVERIFY(dw);
        QVERIFY(startSaveAs(dw, m_dir->filePath(QStringLiteral("rows.pdf"))));
        QTest::qWait(200);
        delete dw;
        QCOMPARE(entriesOf(m_dir->path()), QStringList());
    }
};

QTEST_MAIN(TestSaveAsJob)
#include "test_save_as_job.moc"
