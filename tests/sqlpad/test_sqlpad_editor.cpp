// The statement editor's comforts in the SQL Workspace and the SQL Script (Find and Replace,
// comments, indents, text size, line numbers, keys of one meaning), and what the workspace says
// when a statement fails: against real SQLite files and the private PostgreSQL server.
#include "common/frame_fixture.h"
#include "common/test_database.h"
#include "common/ui_driver.h"
#include "editor/editor_keys.h"
#include "editor/find_replace.h"
#include "editor/line_numbers.h"
#include "platform/db/program_settings.h"
#include "platform/grid/db_error_box.h"
#include "script/w_script.h"
#include "shell/m_main.h"
#include "sqlpad/w_sqlpad.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPrintPreviewWidget>
#include <QRegularExpression>
#include <QSettings>
#include <QTextBlock>
#include <QtTest>

namespace {
QTextCursor selectLines(QPlainTextEdit* editor, int first, int last)
{
    QTextCursor cursor(editor->document()->findBlockByNumber(first));
    const QTextBlock end = editor->document()->findBlockByNumber(last);
    cursor.setPosition(end.position() + end.length() - 1, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    return cursor;
}

// The letters after '&' in the texts of the window's buttons and check boxes, and of the menus.
QStringList mnemonics(QWidget* window, const QMenuBar* menus)
{
    // Takes the first marked letter of each text, in upper case so that "&c" and "&C" count as the
    // same key: "&Close" gives C. Texts without a mark add nothing.
    QStringList letters;
    auto add = [&letters](const QString& text) {
        static const QRegularExpression amp(QStringLiteral("&([^&])"));
        const QRegularExpressionMatch m = amp.match(text);
        if (m.hasMatch())
            letters << m.captured(1).toUpper();
    };
    // Hidden buttons are left out. isVisibleTo asks whether a button would show along with the
    // window, so the answer does not depend on the window being on screen.
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->isVisibleTo(window))
            add(button->text());
    // Only the titles on the menu bar count, not the items inside the menus.
    for (const QAction* menu : menus->actions())
        add(menu->text());
    return letters;
}
}  // namespace

// Tests of editing alone open the workspace without a database; those that run a statement make
// m_db and connect it as SQLCA before opening the sheet. Keys are sent to the real editor, and the
// results are read from its text, its cursor, the focus or the status line.
class TestSqlpadEditor : public QObject {
    Q_OBJECT
    ui::FrameFixture m_fx;
    std::unique_ptr<testdb::TestDatabase> m_db;

    w_sqlpad* openPad() { return workspace::open(m_fx.frame->mdi_1, QStringLiteral("SQLCA")); }

private slots:
    void init() { m_fx.start(); }
    void cleanup()
    {
        // The frame goes first, then the database its sheets may be using. The stored text size is
        // removed last, or the size set by one test would be the starting size of the next test's
        // editors.
        m_fx.stop();
        m_db.reset();
        QSettings(db::programSettingsPath(), QSettings::IniFormat).remove(QStringLiteral("editor/font_size"));
    }

    // Ctrl+F finds round the end; Ctrl+H replaces one and all, undone by one Ctrl+Z; Esc closes the
    // bar and leaves the workspace open.
    void findAndReplaceInTheStatement()
    {
        w_sqlpad* pad = openPad();
        // The word stands at 7 (as Name), at 13 and, on the second line, at 31. The positions
        // checked below follow from this text.
        pad->mle_1->setPlainText(QStringLiteral("select Name, name from t\nwhere name = 'x'"));
        auto* bar = pad->findChild<FindReplaceBar*>();
        QVERIFY(bar && !bar->isVisible());
        pad->mle_1->setFocus();
        QTest::keyClick(pad->mle_1, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(bar->isVisible());
        // Find alone shows the bar without its replace field; Ctrl+H below brings that in.
        QVERIFY(!bar->sle_replace->isVisibleTo(bar));
        QCOMPARE(QApplication::focusWidget(), bar->sle_find);
        QTest::keyClicks(bar->sle_find, QStringLiteral("name"));
        QTest::keyClick(bar->sle_find, Qt::Key_Return);
        QCOMPARE(pad->mle_1->textCursor().selectionStart(), 7);
        // With case on, Name at 7 no longer counts, so the next match is 13. Two more steps go to
        // 31 and, round the end, back to 13.
        bar->cbx_case->setChecked(true);
        QTest::keyClick(bar->sle_find, Qt::Key_Return);
        QCOMPARE(pad->mle_1->textCursor().selectionStart(), 13);
        QTest::keyClick(bar->sle_find, Qt::Key_Return);
        QTest::keyClick(bar->sle_find, Qt::Key_Return);  // round the end
        QCOMPARE(pad->mle_1->textCursor().selectionStart(), 13);
        // Shift+Return searches backwards: from 13 there is no earlier match in this case, so it
        // goes round the start to 31, on the second line.
        QTest::keyClick(bar->sle_find, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(pad->mle_1->textCursor().blockNumber(), 1);

        pad->mle_1->setFocus();
        QTest::keyClick(pad->mle_1, Qt::Key_H, Qt::ControlModifier);
        QVERIFY(bar->sle_replace->isVisible());
        bar->sle_replace->setText(QStringLiteral("label"));
        // The case box is still ticked, so two of the three are replaced and Name stays. Both
        // changes must form one edit, as the single undo below has to bring back the whole text.
        QCOMPARE(bar->replaceAll(), 2);
        QCOMPARE(pad->mle_1->toPlainText(), QStringLiteral("select Name, label from t\nwhere label = 'x'"));
        pad->mle_1->undo();
        QCOMPARE(pad->mle_1->toPlainText(), QStringLiteral("select Name, name from t\nwhere name = 'x'"));

        // Escape must be used up by the bar: the sheet stays open, and the focus returns to the
        // statement.
        QTest::keyClick(bar->sle_find, Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        QCOMPARE(m_fx.frame->mdi_1->subWindowList().size(), 1);
        QCOMPARE(QApplication::focusWidget(), pad->mle_1);
    }

    // Each row gives the text, the first and last selected line counted from 0, the key pressed
    // with Ctrl, and the whole text expected afterwards.
    void toggleCommentAndIndent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("after");
        const int comment = Qt::Key_Slash;
        QTest::newRow("comment one line") << "select 1\nfrom t" << 0 << 0 << comment << "-- select 1\nfrom t";
        // The marker goes in after a line's indent, and an empty line between commented ones gets
        // none.
        QTest::newRow("comment two lines, an empty one left")
            << "  select 1\n\nfrom t" << 0 << 2 << comment << "  -- select 1\n\n-- from t";
        // Uncommenting takes the marker with or without a space after it, so "--from t" becomes
        // "from t".
        QTest::newRow("uncomment") << "-- select 1\n--from t" << 0 << 1 << comment << "select 1\nfrom t";
        // Markers come off only when all the selected lines have one. In a mixed selection every
        // line gets another, so "-- a" becomes "-- -- a" and stays a comment if one marker is
        // taken off again.
        QTest::newRow("some commented: all go out") << "-- a\nb" << 0 << 1 << comment << "-- -- a\n-- b";
        // One step of indent is four spaces.
        QTest::newRow("indent") << "select 1\nfrom t" << 0 << 1 << int(Qt::Key_BracketRight)
                                << "    select 1\n    from t";
        // At most one step is taken from each line: six spaces become two, a single tab goes
        // whole, and a line with no indent stays as it is.
        QTest::newRow("unindent") << "      select 1\n\tfrom t\nx" << 0 << 2 << int(Qt::Key_BracketLeft)
                                  << "  select 1\nfrom t\nx";
    }
    void toggleCommentAndIndent()
    {
        QFETCH(QString, text);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, key);
        QFETCH(QString, after);
        w_sqlpad* pad = openPad();
        pad->mle_1->setPlainText(text);
        pad->mle_1->setFocus();
        // Must come after setPlainText, which puts in a new text and would lose the selection.
        selectLines(pad->mle_1, first, last);
        QTest::keyClick(pad->mle_1, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(pad->mle_1->toPlainText(), after);
        // setPlainText clears the undo history, so this can take back only what the key did. If
        // the lines were changed by separate edits, one undo would not restore the text.
        pad->mle_1->undo();  // one edit
        QCOMPARE(pad->mle_1->toPlainText(), text);
    }

    // Tab over several lines indents them, Shift+Tab takes it back; over none it moves on.
    void tabIndentsASelectionOfLines()
    {
        w_sqlpad* pad = openPad();
        pad->mle_1->setPlainText(QStringLiteral("a\nb"));
        pad->mle_1->setFocus();
        selectLines(pad->mle_1, 0, 1);
        QTest::keyClick(pad->mle_1, Qt::Key_Tab);
        QCOMPARE(pad->mle_1->toPlainText(), QStringLiteral("    a\n    b"));
        // Qt reports Shift+Tab as Backtab. The lines are not selected again here, so the indent
        // has to leave them selected for this to work on both.
        QTest::keyClick(pad->mle_1, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(pad->mle_1->toPlainText(), QStringLiteral("a\nb"));
        QCOMPARE(QApplication::focusWidget(), pad->mle_1);
        // Moving the cursor drops the selection; Tab then leaves the editor instead of putting a
        // tab in the text.
        pad->mle_1->moveCursor(QTextCursor::End);
        QTest::keyClick(pad->mle_1, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != pad->mle_1);
    }

    // Edit > Undo and Redo (Ctrl+Z, Ctrl+Y) with the focus in the statement take back the typing,
    // not the grid's rows.
    void undoAndRedoInTheEditorAreTheEditors()
    {
        w_sqlpad* pad = openPad();
        pad->mle_1->setFocus();
        QTest::keyClicks(pad->mle_1, QStringLiteral("select"));
        // Called on the frame, as its menu would, so the frame must pick the editor by the focus.
        // The letters were typed in one go and are undone as one step.
        m_fx.frame->ue_undo();
        QCOMPARE(pad->mle_1->toPlainText(), QString());
        m_fx.frame->ue_redo();
        QCOMPARE(pad->mle_1->toPlainText(), QStringLiteral("select"));
    }

    // Ctrl+plus and Ctrl+minus size the text; the size is kept for the next editor; Ctrl+0 goes back.
    void textSizeIsSetAndRemembered()
    {
        w_sqlpad* pad = openPad();
        // Read before any key is pressed. It is the designed size only because cleanup removes the
        // stored one after each test.
        const qreal designed = pad->mle_1->font().pointSizeF();
        pad->mle_1->setFocus();
        QTest::keyClick(pad->mle_1, Qt::Key_Plus, Qt::ControlModifier);
        // The equals key counts as plus, as plus often shares that key and would need Shift. Two
        // steps up and one down leave the size one point above the designed one.
        QTest::keyClick(pad->mle_1, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(pad->mle_1->font().pointSizeF(), designed + 2);
        QTest::keyClick(pad->mle_1, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(pad->mle_1->font().pointSizeF(), designed + 1);
        QCOMPARE(EditorKeys::rememberedSize(), designed + 1);
        // A second workspace, opened while the first is still there, has to start with the
        // remembered size.
        w_sqlpad* next = openPad();
        QCOMPARE(next->mle_1->font().pointSizeF(), designed + 1);
        QTest::keyClick(next->mle_1, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(next->mle_1->font().pointSizeF(), designed);
        // Zero means that no size is kept: Ctrl+0 forgets the choice and does not store the
        // designed size in its place.
        QCOMPARE(EditorKeys::rememberedSize(), 0.0);
    }

    // The SQL Script numbers its lines in a margin beside the text.
    void scriptNumbersItsLines()
    {
        auto* script = qobject_cast<w_script*>(rt::openSheet(m_fx.frame->mdi_1, QStringLiteral("w_script")));
        QVERIFY(script);
        auto* editor = qobject_cast<LineNumberedEditor*>(script->mle_1);
        QVERIFY(editor);
        editor->setPlainText(QStringLiteral("insert into t values (1);\ninsert into t values (2);\ncommit;"));
        // The margin may be shown only after events have been handled, so this check retries.
        QTRY_VERIFY(editor->lineNumberArea()->isVisible());
        QVERIFY(editor->lineNumberArea()->width() >= editor->lineNumberWidth());
        // The text area must start to the right of the numbers, or the margin would cover the
        // beginning of each line.
        QVERIFY(editor->viewport()->geometry().left() >= editor->lineNumberWidth());
        const QTextBlock second = editor->document()->findBlockByNumber(1);
        QTextCursor at(second);
        const int y = editor->cursorRect(at).center().y();
        QCOMPARE(editor->lineAt(y), 2);
    }

    // Each Alt key means one thing in a window, the frame's menus counted; Ctrl+R runs as
    // Ctrl+Enter does.
    void altKeysHaveOneMeaningAndCtrlRRuns_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("SQL Workspace") << "w_sqlpad";
        QTest::newRow("SQL Script") << "w_script";
    }
    void altKeysHaveOneMeaningAndCtrlRRuns()
    {
        QFETCH(QString, window);
        // Ctrl+R really runs the statement, so the sheet needs a connection and a table t to read.
        m_db = std::make_unique<testdb::TestDatabase>();
        QVERIFY2(m_db->create(testdb::kSqlite, QStringLiteral("create table t(id integer primary key);")),
            qPrintable(m_db->error()));
        QVERIFY(ui::connectSlotAsLogon(*m_db, QStringLiteral("SQLCA")));
        QWidget* sheet = rt::openSheet(m_fx.frame->mdi_1, window);
        QVERIFY(sheet);
        QCoreApplication::processEvents();
        // Gathers the letters of the sheet and the menu bar in one list; if removing duplicates
        // makes it shorter, two of them share a key. The message gathers them again because the
        // list has by then lost its repeats.
        QStringList letters = mnemonics(sheet, m_fx.frame->menu());
        const int all = int(letters.size());
        letters.removeDuplicates();
        QVERIFY2(letters.size() == all, qPrintable(mnemonics(sheet, m_fx.frame->menu()).join(QLatin1Char(' '))));
        QVERIFY(sheet->findChild<QPushButton*>(QStringLiteral("cb_close"))->text() == QStringLiteral("&Close"));

        // The two windows name their run button differently, while the editor and the grid are
        // mle_1 and dw_1 in both.
        auto* runButton = sheet->findChild<QPushButton*>(
            window == QLatin1String("w_sqlpad") ? QStringLiteral("cb_retrieve") : QStringLiteral("cb_runstatement"));
        // Counts the button's clicks: Ctrl+R must go through the button, and exactly once.
        QSignalSpy pressed(runButton, &QPushButton::clicked);
        auto* editor = sheet->findChild<QPlainTextEdit*>(QStringLiteral("mle_1"));
        editor->setPlainText(QStringLiteral("select id from t"));
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(pressed.count(), 1);
        auto* dw = sheet->findChild<grid::DataWindow*>(QStringLiteral("dw_1"));
        // Waits for the run to end, so that cleanup does not close the sheet and drop the database
        // in the middle of it. The script window has a running state of its own, checked next.
        QTRY_VERIFY(!query_grid::isBuilding(dw) && !dw->isRetrieving());
        if (const auto* script = qobject_cast<w_script*>(sheet))
            QTRY_VERIFY(!script->isRunning());
    }

    // File > Print Preview... shows the printout Print would make, before any printer or file.
    void printPreviewShowsThePrintout()
    {
        m_db = std::make_unique<testdb::TestDatabase>();
        QVERIFY2(m_db->create(testdb::kSqlite,
                     QStringLiteral("create table t(id integer primary key);"
                                    "insert into t values (1);")),
            qPrintable(m_db->error()));
        QVERIFY(ui::connectSlotAsLogon(*m_db, QStringLiteral("SQLCA")));
        w_sqlpad* pad = openPad();
        workspace::run(pad, QStringLiteral("select id from t"));
        // The starting value tells what went wrong: -1 means the handler did not run, -2 that the
        // dialog held no preview. One row fits on one page, so 1 is expected.
        int pages = -1;
        ui::whenModal(
            [&pages](QWidget* modal) {
                const auto* preview = modal->findChild<QPrintPreviewWidget*>();
                pages = preview ? preview->pageCount() : -2;
                qobject_cast<QDialog*>(modal)->reject();
            },
            10000, [](QWidget* w) { return w->objectName() == QLatin1String("print_preview"); });
        // The handler above is set first because the preview opens as a modal dialog; it has
        // counted the pages and closed the dialog before the comparison.
        m_fx.frame->menu()->item(QStringLiteral("m_printpreview"))->trigger();
        QCOMPARE(pages, 1);
        QVERIFY(!pad->dw_1->isWriting());
    }

    // The status line says how a failed statement ended while its box is up, and the seconds have
    // stopped: a statement the database refused, and one whose rows failed to come.
    void aFailedStatementSaysSoBehindItsBox_data()
    {
        // describeFails tells the two kinds apart: a missing column is refused before there are
        // any rows, while the other statements are accepted and fail when a row is worked out.
        testdb::addBackendColumn();
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("describeFails");
        QTest::addColumn<QString>("status");
        QTest::newRow("sqlite: refused") << testdb::kSqlite << "select nosuch from t" << true
                                         << "The statement failed.";
        // With id 1 the sum is -9223372036854775808, the lowest 64-bit integer. It has no positive
        // counterpart, so SQLite's abs raises an overflow error while fetching the row.
        QTest::newRow("sqlite: rows fail")
            << testdb::kSqlite << "select abs(-9223372036854775807 - id) from t" << false << "The retrieval failed.";
        QTest::newRow("postgresql: refused")
            << testdb::kPostgres << "select nosuch from t" << true << "The statement failed.";
        // With id 1 the divisor is 0, and PostgreSQL reports the division by zero when it runs the
        // statement.
        QTest::newRow("postgresql: rows fail")
            << testdb::kPostgres << "select 1 / (id - 1) from t" << false << "The retrieval failed.";
    }
    void aFailedStatementSaysSoBehindItsBox()
    {
        QFETCH(QString, backend);
        QFETCH(QString, sql);
        QFETCH(bool, describeFails);
        QFETCH(QString, status);
        VT_REQUIRE_BACKEND(backend);
        m_db = std::make_unique<testdb::TestDatabase>();
        QVERIFY2(m_db->create(backend,
                     QStringLiteral("create table t(id integer primary key, label text);"
                                    "insert into t values (1, 'one');")),
            qPrintable(m_db->error()));
        QVERIFY(ui::connectSlotAsLogon(*m_db, QStringLiteral("SQLCA")));
        w_sqlpad* pad = openPad();
        // A run that works comes first, so the status is known to be "Ready." and the time is then
        // cleared: whatever is read behind the box comes from the failing run.
        workspace::run(pad, QStringLiteral("select id from t"));
        QCOMPARE(rt::statusText(), QStringLiteral("Ready."));
        pad->st_time->clear();

        QString statusBehindBox;
        QString secondsBehindBox;
        bool boxSeen = false;
        // Reads the status and the time at the moment the error is reported, which is too early
        // for anything set after the box closes.
        auto seeBox = [&] {
            boxSeen = true;
            statusBehindBox = rt::statusText();
            secondsBehindBox = pad->st_time->text();
        };
        // Rows that fail are reported through this hook, while a refused statement opens a message
        // box, which the modal handler below reads and closes. Both end in seeBox.
        const grid::DbErrorHook previous = grid::setDbErrorHook([&](const grid::DbErrorReport&) { seeBox(); });
        if (describeFails)
            ui::whenModal([&](QWidget* modal) {
                seeBox();
                qobject_cast<QMessageBox*>(modal)->accept();
            });
        workspace::run(pad, sql);
        // Put back before the first check, since a failing check returns from the test at once and
        // would leave a hook that refers to locals that are gone.
        grid::setDbErrorHook(previous);
        QVERIFY(boxSeen);
        QCOMPARE(statusBehindBox, status);
        QVERIFY2(secondsBehindBox.endsWith(QStringLiteral(" seconds elapsed")), qPrintable(secondsBehindBox));
        // The same message must still stand once the box is gone and the run is over.
        QCOMPARE(rt::statusText(), status);
    }
};

QTEST_MAIN(TestSqlpadEditor)
#include "test_sqlpad_editor.moc"
