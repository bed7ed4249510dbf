// What the server says back in the SQL Script, through the real window on SQLite and PostgreSQL:
// notices shown as they arrive, while the statement still runs, each under its statement's log
// line; SQLite's pane says it has none; an error's place marked in the output pane, a double click
// taking the cursor there; the SQL*Plus commands the window reads, and the ones it refuses before
// anything runs. The SQL Workspace shows the notices of its retrieval.
#include "common/frame_fixture.h"
#include "common/lock_holder.h"
#include "common/script_driver.h"
#include "common/test_database.h"
#include "common/ui_driver.h"
#include "common/waiting.h"
#include "connect/connection_slots.h"
#include "connect/str_sqlca.h"
#include "platform/db/connection.h"
#include "platform/runtime/sheets.h"
#include "script/w_script.h"
#include "shell/w_frame.h"
#include "sqlpad/w_sqlpad.h"

#include <QInputDialog>
#include <QtTest>

namespace {

// Table t starts empty, so every row a test finds there came from its script. Table w exists to be
// locked by another session, which leaves INSERTs into t free to run.
const QString kTable = QStringLiteral("create table t (id integer primary key, v varchar(40));"
                                      "create table w (id integer);");

// Reads top-level items and skips their children, so the log gives one entry per log line even
// where notices hang below it.
QStringList column(const QTreeWidget* tree, int column)
{
    QStringList all;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        all << tree->topLevelItem(i)->text(column);
    return all;
}

// The output lines under the log line at row: "KIND text".
QStringList saidUnder(const w_script* script, int row)
{
    QStringList said;
    const QTreeWidgetItem* item = script->lv_log->topLevelItem(row);
    // A row that isn't there gives a null item and thus an empty list, the same answer as a line
    // without output. Check the number of log lines before trusting an empty result.
    for (int k = 0; item && k < item->childCount(); ++k)
        said << item->child(k)->text(w_script::Outcome) + QLatin1Char(' ') + item->child(k)->text(w_script::Message);
    return said;
}

// Answers every substitution prompt with the values given, in order; counts the prompts.
struct Prompts {
    // The n-th value answers the n-th prompt, whatever name it asks for.
    QStringList values;
    // The label texts in the order shown; the size serves both as the count and as the position in
    // values.
    QStringList asked;
};
// Each wait answers one prompt and then sets up the next. The record is shared because a wait may
// outlast the test function that made it.
void answerPrompts(const std::shared_ptr<Prompts>& prompts)
{
    ui::whenModal(
        [prompts](QWidget* w) {
            auto* dialog = qobject_cast<QInputDialog*>(w);
            prompts->asked << dialog->labelText();
            // The label was appended first, so the size is already one ahead: at the first prompt
            // it is 1 and value 0 is taken. Past the end, value() gives an empty string.
            dialog->setTextValue(prompts->values.value(prompts->asked.size() - 1));
            dialog->accept();
            // With two values the first prompt sets up another wait (1 < 2) and the second doesn't
            // (2 < 2 fails), so no wait is left over for a later dialog.
            if (prompts->asked.size() < prompts->values.size())
                answerPrompts(prompts);
        },
        10000, [](QWidget* w) { return w->objectName() == QLatin1String("dlg_substitute"); });
}

}  // namespace

class TestScriptOutput : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    ui::FrameFixture m_fx;
    std::unique_ptr<testdb::TestDatabase> m_db;
    // A second session on the same database, apart from the window's connection; it serves to see
    // what has really been committed.
    std::unique_ptr<db::Connection> m_other;

    // Gives null when either the database or the second session can't be had, so callers check the
    // result before using the window.
    w_script* openScript(const QString& backend)
    {
        m_db = scripttest::databaseOnSqlca(backend, kTable);
        if (!m_db)
            return nullptr;
        m_other = m_db->connect();
        if (!m_other)
            return nullptr;
        return scripttest::open(m_fx.frame->mdi_1, m_db->logon().user);
    }

    static db::Connection* slot() { return sqlca_slots::byName(QStringLiteral("SQLCA")); }

    static bool run(w_script* script, const QString& sql) { return scripttest::run(script, sql); }

    // Changes still pending in the window's transaction don't show here, so a row in this result
    // is proof of a commit.
    QStringList seenByOther(const QString& sql) { return testdb::query(*m_other, sql); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
    }
    void init() { m_fx.start(); }
    void cleanup()
    {
        // A test that ends early can leave a wait standing, which would answer a dialog of the
        // next test. After that the order is from user to used: the windows, the second session,
        // then the database it was opened from.
        ui::cancelPendingModals();
        m_fx.stop();
        m_other.reset();
        m_db.reset();
    }

    // A DO block's first notice shows while the block still waits for a lock another session holds;
    // once it ends, each statement's notices are under its own log line.
    void noticesArriveWhileTheBlockRuns()
    {
        VT_REQUIRE_PG();
        w_script* script = openScript(testdb::kPostgres);
        QVERIFY(script);
        testdb::LockHolder holder;
        // ACCESS EXCLUSIVE conflicts even with the lock a plain SELECT takes, so the block's count
        // on w has to wait. NOWAIT makes taking the lock fail at once instead of hanging the test.
        QVERIFY(holder.take(*m_db, QStringLiteral("LOCK TABLE w IN ACCESS EXCLUSIVE MODE NOWAIT")));
        script->mle_1->setPlainText(
            QStringLiteral("insert into t values (1, 'one');\n"
                           "DO $$BEGIN RAISE NOTICE 'before the wait'; PERFORM count(*) FROM w;\n"
                           "  RAISE WARNING 'after the wait'; END$$;\n"
                           "DO $$BEGIN RAISE NOTICE 'in the second block'; END$$;\n"));
        // The button is clicked directly, not through run(), because the checks that follow need
        // the script halfway, held up by the lock.
        QTest::mouseClick(script->cb_retrieve, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(script->outputText().contains(QLatin1String("before the wait")), 20000);
        QVERIFY(script->isRunning());
        QVERIFY(!script->outputText().contains(QLatin1String("after the wait")));
        QCOMPARE(script->lv_output->topLevelItem(0)->text(w_script::OutputLine), QStringLiteral("2"));
        // From here the count can finish, and the block goes on to its warning.
        holder.release();
        QTRY_VERIFY_WITH_TIMEOUT(!script->isRunning(), 30000);
        QCOMPARE(column(script->lv_log, w_script::Outcome), (QStringList { "Done", "Done", "Done" }));
        QCOMPARE(saidUnder(script, 0), QStringList {});
        QCOMPARE(saidUnder(script, 1), (QStringList { "NOTICE before the wait", "WARNING after the wait" }));
        QCOMPARE(saidUnder(script, 2), QStringList { "NOTICE in the second block" });
        QVERIFY(script->lv_log->topLevelItem(1)->isExpanded());
        QCOMPARE(column(script->lv_output, w_script::OutputLine), (QStringList { "2", "2", "4" }));
        QVERIFY(script->logText().contains(QLatin1String("\tWARNING\tafter the wait")));
        // The INSERT's transaction is still open; it is ended here so that cleanup() meets nothing
        // pending.
        QTest::mouseClick(script->cb_rollback, Qt::LeftButton);
        QTRY_VERIFY(!slot()->inTransaction());
    }

    // SQLite sends nothing besides its answers: the pane says so, and SET SERVEROUTPUT tells why it
    // changes nothing.
    void sqliteHasNoServerOutput()
    {
        w_script* script = openScript(testdb::kSqlite);
        QVERIFY(script);
        QVERIFY(script->st_output->text().contains(QLatin1String("none, SQLite sends none")));
        // The SET command has no semicolon: it ends with its line, and the INSERT after it is a
        // statement of its own, hence two log lines.
        QVERIFY(run(script, QStringLiteral("SET SERVEROUTPUT ON\ninsert into t values (1, 'one');")));
        QCOMPARE(column(script->lv_log, w_script::Outcome), (QStringList { "Done", "Done" }));
        QCOMPARE(
            script->lv_log->topLevelItem(0)->text(w_script::Message), QStringLiteral("SQLite sends no server output."));
        // The explanation belongs to the command's log line; the output pane stays empty.
        QCOMPARE(script->lv_output->topLevelItemCount(), 0);
        QTest::mouseClick(script->cb_rollback, Qt::LeftButton);
        QTRY_VERIFY(!slot()->inTransaction());
    }

    // The database's place of an error in CREATE FUNCTION is marked at the script's own line and
    // column; a double click on the mark puts the cursor there.
    void errorPlaceIsMarked()
    {
        VT_REQUIRE_PG();
        w_script* script = openScript(testdb::kPostgres);
        QVERIFY(script);
        const QString sql = QStringLiteral("insert into t values (1, 'one');\n"
                                           "create function f() returns int language plpgsql as $$\n"
                                           "begin\n"
                                           "  retrun 1;\n"
                                           "end $$;\n");
        QVERIFY(run(script, sql));
        QCOMPARE(column(script->lv_log, w_script::Outcome), (QStringList { "Done", "Failed" }));
        QCOMPARE(script->lv_output->topLevelItemCount(), 1);
        QTreeWidgetItem* mark = script->lv_output->topLevelItem(0);
        QCOMPARE(mark->text(w_script::OutputLine), QStringLiteral("4:3"));
        QCOMPARE(mark->text(w_script::OutputKind), QStringLiteral("ERROR"));
        QVERIFY(mark->text(w_script::OutputText).contains(QLatin1String("retrun")));
        // Puts the cursor elsewhere first; otherwise a double click that did nothing might still
        // pass the position check.
        script->mle_1->moveCursor(QTextCursor::Start);
        const QRect rect = script->lv_output->visualItemRect(mark);
        // Qt's item views take a double click as a mere press unless the same item was pressed
        // before, so a single click comes first. The events go to the viewport, in whose
        // coordinates visualItemRect() answers.
        QTest::mouseClick(script->lv_output->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(script->lv_output->viewport(), Qt::LeftButton, {}, rect.center());
        // A text document counts each line break as one character, so the cursor's position equals
        // the index in the string.
        QCOMPARE(script->mle_1->textCursor().position(), int(sql.indexOf(QLatin1String("retrun"))));
        QTest::mouseClick(script->cb_rollback, Qt::LeftButton);
        QTRY_VERIFY(!slot()->inTransaction());
    }

    // PROMPT, REM, DEFINE and &name, &&name substitution (each name asked once), SET DEFINE OFF and
    // ON, and '/' lines: read by the window, never sent; the log shows each statement as it ran.
    void sqlplusCommands_data() { testdb::addBackendRows(); }
    void sqlplusCommands()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        w_script* script = openScript(backend);
        QVERIFY(script);
        auto prompts = std::make_shared<Prompts>();
        prompts->values = QStringList { "20", "x" };
        answerPrompts(prompts);
        // Some lines are there for one rule each. The '/' follows an INSERT already ended by its
        // semicolon and must not run it again. With DEFINE off, 'a&b' goes through as written
        // instead of asking for b. The dot in "&num." ends the name and is dropped, leaving "20 +
        // 1".
        const QString sql = QStringLiteral("REM the rows to load\n"
                                           "PROMPT Loading the rows\n"
                                           "DEFINE who = 'seven'\n"
                                           "insert into t values (7, '&who');\n"
                                           "/\n"
                                           "SET DEFINE OFF\n"
                                           "insert into t values (8, 'a&b');\n"
                                           "SET DEFINE ON\n"
                                           "insert into t values (&&num, 'asked');\n"
                                           "insert into t values (&num. + 1, '&word');\n"
                                           "insert into t values (&num + 2, '&word');\n");
        QVERIFY(run(script, sql));
        QVERIFY2(column(script->lv_log, w_script::Outcome)
                == (QStringList { "Prompt", "Done", "Done", "Done", "Done", "Done", "Done", "Done", "Done" }),
            qPrintable(script->logText()));
        QCOMPARE(
            column(script->lv_log, w_script::Line), (QStringList { "2", "3", "4", "6", "7", "8", "9", "10", "11" }));
        QCOMPARE(script->lv_log->topLevelItem(2)->text(w_script::Statement),
            QStringLiteral("insert into t values (7, 'seven')"));
        QVERIFY(script->lv_log->topLevelItem(2)->text(w_script::Message).contains(QLatin1String("WHO=seven")));
        QCOMPARE(script->lv_log->topLevelItem(7)->text(w_script::Statement),
            QStringLiteral("insert into t values (20 + 1, 'x')"));
        QCOMPARE(prompts->asked.size(), 2);
        // Names are shown in capitals, however the script writes them.
        QVERIFY(prompts->asked[0].contains(QLatin1String("NUM")));
        QVERIFY(prompts->asked[1].contains(QLatin1String("WORD")));
        QCOMPARE(column(script->lv_output, w_script::OutputText), QStringList { "Loading the rows" });
        QTest::mouseClick(script->cb_commit, Qt::LeftButton);
        QTRY_VERIFY(!slot()->inTransaction());
        // The sums are 20 + 1 = 21 and 20 + 2 = 22. Reading through the second session shows that
        // the click committed all five rows.
        QCOMPARE(seenByOther(QStringLiteral("select id || ':' || v from t order by id")),
            (QStringList { "7:seven", "8:a&b", "20:asked", "21:x", "22:x" }));
    }

    // WHENEVER SQLERROR: CONTINUE goes past the error; EXIT stops, leaving the transaction to the
    // user, or ending it as ROLLBACK or COMMIT says.
    void wheneverSqlerror_data()
    {
        testdb::addBackendColumn();
        // Each row gives the command, the log's outcomes, the ids another session sees afterwards,
        // and whether the window's transaction is still open.
        QTest::addColumn<QString>("whenever");
        QTest::addColumn<QStringList>("outcomes");
        QTest::addColumn<QStringList>("committed");
        QTest::addColumn<bool>("pending");
        for (const QString& backend : testdb::backends()) {
            // The first Done is the WHENEVER command itself. The last one is the INSERT after the
            // error, which can succeed on PostgreSQL only if the failure is undone by itself,
            // since an error otherwise blocks the rest of the transaction.
            QTest::addRow("%s: continue", qPrintable(backend))
                << backend << "WHENEVER SQLERROR CONTINUE" << QStringList { "Done", "Done", "Failed", "Done" }
                << QStringList {} << true;
            // No outcome follows Failed, because the third INSERT is never reached; the first one
            // stays pending.
            QTest::addRow("%s: exit", qPrintable(backend))
                << backend << "WHENEVER SQLERROR EXIT" << QStringList { "Done", "Done", "Failed" } << QStringList {}
                << true;
            // Ending the transaction adds a log line of its own after the failure.
            QTest::addRow("%s: exit rollback", qPrintable(backend))
                << backend << "WHENEVER SQLERROR EXIT ROLLBACK"
                << QStringList { "Done", "Done", "Failed", "Rolled back" } << QStringList {} << false;
            // Id 1 is the INSERT before the error. It must survive the failed statement in the
            // same transaction for COMMIT to keep it.
            QTest::addRow("%s: exit commit", qPrintable(backend))
                << backend << "WHENEVER SQLERROR EXIT COMMIT" << QStringList { "Done", "Done", "Failed", "Committed" }
                << QStringList { "1" } << false;
        }
    }
    void wheneverSqlerror()
    {
        QFETCH(QString, backend);
        QFETCH(QString, whenever);
        QFETCH(QStringList, outcomes);
        QFETCH(QStringList, committed);
        QFETCH(bool, pending);
        VT_REQUIRE_BACKEND(backend);
        w_script* script = openScript(backend);
        QVERIFY(script);
        // The check box says otherwise; the script's own command decides.
        script->cbx_continue->setChecked(!whenever.endsWith(QLatin1String("CONTINUE")));
        QVERIFY(run(script,
            whenever
                + QStringLiteral(";\ninsert into t values (1, 'one');\ninsert into no_such_table values (1);\n"
                                 "insert into t values (3, 'three');\n")));
        // Polled, as the line for the closing commit or rollback may come after run() has
        // returned.
        QTRY_COMPARE(column(script->lv_log, w_script::Outcome), outcomes);
        QTRY_COMPARE(slot()->inTransaction(), pending);
        // After CONTINUE the window's transaction holds ids 1 and 3, yet the list is empty:
        // pending rows are hidden from the other session.
        QCOMPARE(seenByOther(QStringLiteral("select id from t")), committed);
        if (pending) {
            QTest::mouseClick(script->cb_rollback, Qt::LeftButton);
            QTRY_VERIFY(!slot()->inTransaction());
        }
    }

    // Any other SQL*Plus or psql command is refused by name, and nothing of the script runs.
    void otherCommandsAreRefused_data()
    {
        testdb::addBackendColumn();
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("named");
        for (const QString& backend : testdb::backends()) {
            // Each pair is a command and the part of it the message must name. "SET SERVEROUTPUT
            // MAYBE" shows that a command the window does read is refused as well when its
            // argument makes no sense.
            for (const auto& [command, named] : { std::pair { "SPOOL out.txt", "SPOOL" }, { "\\i other.sql", "\\i" },
                     { "\\copy t from 'rows.csv'", "\\copy" }, { "@other.sql", "@other.sql" },
                     { "SET PAGESIZE 50", "SET PAGESIZE" }, { "HOST ls", "HOST" }, { "DESC t", "DESC" },
                     { "SET SERVEROUTPUT MAYBE", "SET SERVEROUTPUT" }, { "WHENEVER OSERROR EXIT", "OSERROR" } })
                QTest::addRow("%s: %s", qPrintable(backend), command)
                    << backend << QString::fromLatin1(command) << QString::fromLatin1(named);
        }
    }
    void otherCommandsAreRefused()
    {
        QFETCH(QString, backend);
        QFETCH(QString, command);
        QFETCH(QString, named);
        VT_REQUIRE_BACKEND(backend);
        w_script* script = openScript(backend);
        QVERIFY(script);
        const auto box = ui::answerBox();
        QVERIFY(run(script,
            QStringLiteral("insert into t values (1, 'one');\n") + command
                + QStringLiteral("\ninsert into t values (2, 'two');\n")));
        QTRY_VERIFY(box->shown);
        QVERIFY2(box->text.contains(named), qPrintable(box->text));
        QVERIFY(box->text.contains(QLatin1String("Line 2")));
        QCOMPARE(column(script->lv_log, w_script::Outcome), QStringList { "Refused" });
        // This check and the next need each other: the other session wouldn't see an INSERT left
        // pending, and an INSERT already committed would leave no open transaction.
        QVERIFY(!slot()->inTransaction());
        QCOMPARE(seenByOther(QStringLiteral("select count(*) from t")), QStringList { "0" });
    }

    // The notices a retrieval's rows bring go to the workspace that retrieves, not to the script on
    // the same connection.
    void workspaceShowsTheNoticesOfItsRetrieval()
    {
        VT_REQUIRE_PG();
        w_script* script = openScript(testdb::kPostgres);
        QVERIFY(script);
        // Created through the other session, so that the script window's connection has no part in
        // it and its output pane starts empty.
        QVERIFY(waiting::execute(*m_other,
            QStringLiteral("create function counted(n int) returns int language plpgsql as "
                           "$$begin raise notice 'counted %', n; return n; end$$"))
                    .ok());
        // Until this commit the window's session couldn't see the function.
        QVERIFY(waiting::commit(*m_other).ok());
        str_sqlca record;
        // Naming the same slot puts the workspace on the connection the script window uses, which
        // is what could mix up their notices.
        record.s_sqlca = QStringLiteral("SQLCA");
        auto* pad = qobject_cast<w_sqlpad*>(
            rt::openSheet(m_fx.frame->mdi_1, QStringLiteral("w_sqlpad"), QVariant::fromValue(record)));
        QVERIFY(pad);
        QCoreApplication::processEvents();
        // The pane stays hidden until there is something to show. isVisibleTo() asks about the
        // pane within its window, whether or not the window itself is on screen.
        QVERIFY(!pad->mle_output->isVisibleTo(pad));
        // Two rows call the function twice, so two notices are due, in row order.
        pad->mle_1->setPlainText(QStringLiteral("select counted(n) from (values (1), (2)) v(n)"));
        QTest::mouseClick(pad->cb_retrieve, Qt::LeftButton);
        QTRY_COMPARE(pad->mle_output->toPlainText(), QStringLiteral("NOTICE: counted 1\nNOTICE: counted 2"));
        QVERIFY(pad->mle_output->isVisibleTo(pad));
        QCOMPARE(script->lv_output->topLevelItemCount(), 0);
    }
};

QTEST_MAIN(TestScriptOutput)
#include "test_script_output.moc"
