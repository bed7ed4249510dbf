// The SQL Script through the real window on SQLite and PostgreSQL: what it runs stays in the
// window's transaction until Commit or Roll Back, seen from a second session; SELECTs leave nothing
// pending; DDL stays in the transaction with the rest; the first error stops the script where the
// database says, or costs only itself; the guard asks before a DELETE without WHERE; Stop ends a
// statement waiting for a lock; closing asks.
#include "common/frame_fixture.h"
#include "common/grid_test.h"
#include "common/lock_holder.h"
#include "common/script_driver.h"
#include "common/test_database.h"
#include "common/ui_driver.h"
#include "common/workspace_driver.h"
#include "connect/connection_slots.h"
#include "connect/str_sqlca.h"
#include "history/history_store.h"
#include "platform/db/connection.h"
#include "platform/grid/data_window.h"
#include "platform/runtime/sheets.h"
#include "script/w_script.h"
#include "shell/m_main.h"
#include "shell/w_frame.h"
#include "sqlpad/w_sqlpad.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QtTest>

namespace {

const QString kTable = QStringLiteral("create table t (id integer primary key, v varchar(40));"
                                      "insert into t values (1, 'one');"
                                      "create table w (id integer);");

QString outcomeAt(const w_script* script, int row)
{
    const QTreeWidgetItem* item = script->lv_log->topLevelItem(row);
    return item ? item->text(w_script::Outcome) : QString();
}

using scripttest::outcomes;

}  // namespace

class TestScript : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    ui::FrameFixture m_fx;
    std::unique_ptr<testdb::TestDatabase> m_db;
    std::unique_ptr<db::Connection> m_other;  // the second session

    // A script window on SQLCA, connected to a fresh database of backend, and a second session.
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
        m_fx.stop();
        m_other.reset();
        m_db.reset();
    }

    // Beside the script's pending changes, a SQL Workspace on the same connection reads (read-only,
    // as always) but its Save is refused naming the script, which alone commits its work; once the
    // script commits, the Save goes through.
    void otherWindowsNeverCommitTheScriptsWork_data() { testdb::addBackendRows(); }
    void otherWindowsNeverCommitTheScriptsWork()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        w_script* script = openScript(backend);
        QVERIFY(script);
        QVERIFY(run(script, QStringLiteral("insert into t values (2, 'script');")));
        QVERIFY(slot()->state().changesPending);

        w_sqlpad* pad = workspace::open(m_fx.frame->mdi_1, QStringLiteral("SQLCA"));
        QVERIFY(pad);
        workspace::run(pad, QStringLiteral("select id, v from t order by id"));
        QCOMPARE(pad->dw_1->rowCount(), 2L);  // the script's own session: its row shows
        QVERIFY(pad->dw_1->setItem(1, QStringLiteral("v"), QStringLiteral("workspace")));
        gridtest::ErrorBoxes boxes;
        QVERIFY(!ui::saveWaiting(*pad->dw_1));
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().constFirst().contains(QLatin1String("holds an open transaction on this connection")),
            qPrintable(boxes.texts().constFirst()));
        QVERIFY(pad->dw_1->hasChanges());
        QCOMPARE(seenByOther(QStringLiteral("select id, v from t order by id")), QStringList { "1|one" });

        QTest::mouseClick(script->cb_commit, Qt::LeftButton);
        QTRY_VERIFY(!slot()->inTransaction());
        QVERIFY(ui::saveWaiting(*pad->dw_1));
        QCOMPARE(seenByOther(QStringLiteral("select id, v from t order by id")),
            (QStringList { "1|workspace", "2|script" }));
    }

    // DML and DDL run and stay uncommitted: the second session sees the rows as they were (on
    // PostgreSQL not even the new table); Commit shows them to it, Roll Back takes them away.
    void changesWaitForTheUser_data()
    {
        testdb::addBackendColumn();
        QTest::addColumn<bool>("commit");
        for (const QString& backend : testdb::backends()) {
            QTest::addRow("%s: commit", qPrintable(backend)) << backend << true;
            QTest::addRow("%s: roll back", qPrintable(backend)) << backend << false;
        }
    }
    void changesWaitForTheUser()
    {
        QFETCH(QString, backend);
        QFETCH(bool, commit);
        VT_REQUIRE_BACKEND(backend);
        w_script* script = openScript(backend);
        QVERIFY(script);
        QVERIFY(run(script,
            QStringLiteral("create table u (id integer);\n"
                           "insert into u values (1);\n"
                           "insert into t values (2, 'two'), (3, 'three');\n"
                           "update t set v = 'uno' where id = 1;\n")));
        QCOMPARE(outcomes(script), (QStringList { "Done", "Done", "Done", "Done" }));
        QCOMPARE(script->pendingStatements(), 4);
        QVERIFY2(
            script->st_pending->text().startsWith(QLatin1String("uncommitted: 4 statements, 4 rows changed, since ")),
            qPrintable(script->st_pending->text()));
        QVERIFY(slot()->state().changesPending);
        QVERIFY(script->cb_commit->isEnabled());

        QCOMPARE(seenByOther(QStringLiteral("select id, v from t order by id")), QStringList { "1|one" });
        if (m_db->isPostgres())
            QVERIFY(seenByOther(QStringLiteral("select id from u")).constFirst().startsWith(QLatin1String("ERROR: ")));

        QTest::mouseClick(commit ? script->cb_commit : script->cb_rollback, Qt::LeftButton);
        QTRY_VERIFY(!slot()->inTransaction());
        QTRY_COMPARE(script->st_pending->text(), QString());
        QCOMPARE(outcomeAt(script, 4), commit ? QStringLiteral("Committed") : QStringLiteral("Rolled back"));
        if (commit) {
            QCOMPARE(seenByOther(QStringLiteral("select id, v from t order by id")),
                (QStringList { "1|uno", "2|two", "3|three" }));
            QCOMPARE(seenByOther(QStringLiteral("select id from u")), QStringList { "1" });
        } else {
            QCOMPARE(seenByOther(QStringLiteral("select id, v from t order by id")), QStringList { "1|one" });
            QVERIFY(seenByOther(QStringLiteral("select id from u")).constFirst().startsWith(QLatin1String("ERROR: ")));
        }
    }

    // DDL after changes asks nothing and commits nothing: PostgreSQL and SQLite keep it in the
    // transaction with the rest, which the second session still does not see.
    void ddlBesideChangesStaysInTheTransaction_data() { testdb::addBackendRows(); }
    void ddlBesideChangesStaysInTheTransaction()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        w_script* script = openScript(backend);
        QVERIFY(script);
        const auto box = ui::answerBox(1);
        QVERIFY(run(script,
            QStringLiteral("insert into t values (2, 'two');\ncreate index t_v on t (v);\n"
                           "insert into t values (3, 'three');")));
        QVERIFY(!box->shown);
        QCOMPARE(outcomes(script), (QStringList { "Done", "Done", "Done" }));
        QCOMPARE(script->pendingStatements(), 3);
        QVERIFY(slot()->state().changesPending);
        QCOMPARE(slot()->transactionOwner(), script);
        QCOMPARE(seenByOther(QStringLiteral("select id from t order by id")), QStringList { "1" });
        QTest::mouseClick(script->cb_rollback, Qt::LeftButton);
        QTRY_VERIFY(!slot()->inTransaction());
        QCOMPARE(seenByOther(QStringLiteral("select id from t order by id")), QStringList { "1" });
    }

    // Auto-commit commits after each statement: the second session sees it at once, and nothing
    // is left pending.
    void autoCommitCommitsEachStatement_data() { testdb::addBackendRows(); }
    void autoCommitCommitsEachStatement()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        w_script* script = openScript(backend);
        QVERIFY(script);
        QVERIFY(!script->cbx_autocommit->isChecked());
        script->cbx_autocommit->setChecked(true);
        QVERIFY(run(script, QStringLiteral("insert into t values (2, 'two');\ninsert into t values (3, 'three');")));
        QCOMPARE(outcomes(script), (QStringList { "Committed", "Committed" }));
        QCOMPARE(seenByOther(QStringLiteral("select id from t order by id")), (QStringList { "1", "2", "3" }));
        QVERIFY(!slot()->inTransaction());
        QCOMPARE(script->st_pending->text(), QString());
        QVERIFY(!script->cb_commit->isEnabled());
    }

    // SELECTs show their rows in tabs of their own, the newest shown, and begin no transaction:
    // nothing is pending and closing asks nothing.
    void selectsLeaveNothingPending_data() { testdb::addBackendRows(); }
    void selectsLeaveNothingPending()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        w_script* script = openScript(backend);
        QVERIFY(script);
        QVERIFY(run(script, QStringLiteral("select id, v from t;\nselect 1 as a, 2 as b union all select 3, 4;")));
        QCOMPARE(outcomes(script), (QStringList { "Returned rows", "Returned rows" }));
        QCOMPARE(script->lv_log->topLevelItem(1)->text(w_script::Rows), QStringLiteral("2"));
        QCOMPARE(script->tab_results->count(), 2);
        QCOMPARE(script->tab_results->currentIndex(), 1);
        QCOMPARE(script->dw_1->rowCount(), 2L);
        QCOMPARE(script->st_pending->text(), QString());
        QVERIFY(!script->cb_commit->isEnabled());
        QVERIFY(!slot()->state().changesPending);
        QCOMPARE(slot()->transactionOwner(), nullptr);
        QTest::mouseClick(script->cb_copylog, Qt::LeftButton);
        const QStringList copied = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
        QCOMPARE(copied.size(), 2);
        QVERIFY2(copied[1].startsWith(QLatin1String("2\tselect 1 as a, 2 as b union all select 3, 4\t2\t")),
            qPrintable(copied[1]));
        QVERIFY(copied[1].endsWith(QLatin1String("\tReturned rows\t")));

        const auto box = ui::answerBox(3);
        const QPointer<w_script> alive(script);
        script->close();
        QTRY_VERIFY(!alive || !alive->isVisible());
        QVERIFY(!box->shown);
    }

    // By default the first error ends the script: the failed statement is selected (or the cursor
    // stands where the database places the error), the ones after it do not run, and what ran
    // before stays pending. Continuing past errors runs the rest, the failure costing only itself.
    void errors_data()
    {
        testdb::addBackendColumn();
        QTest::addColumn<bool>("goOn");
        for (const QString& backend : testdb::backends()) {
            QTest::addRow("%s: stop at the first", qPrintable(backend)) << backend << false;
            QTest::addRow("%s: continue past errors", qPrintable(backend)) << backend << true;
        }
    }
    void errors()
    {
        QFETCH(QString, backend);
        QFETCH(bool, goOn);
        VT_REQUIRE_BACKEND(backend);
        w_script* script = openScript(backend);
        QVERIFY(script);
        script->cbx_continue->setChecked(goOn);
        const QString failing = QStringLiteral("insert into no_such_table values (1)");
        const QString sql = QStringLiteral("insert into t values (2, 'two');\n") + failing
            + QStringLiteral(";\ninsert into t values (3, 'three');\n");
        QVERIFY(run(script, sql));
        const qsizetype failingAt = sql.indexOf(failing);
        QCOMPARE(script->lv_log->topLevelItem(1)->text(w_script::Line), QStringLiteral("2"));
        QVERIFY(script->lv_log->topLevelItem(1)->text(w_script::Message).contains(QLatin1String("no_such_table")));
        if (goOn) {
            QCOMPARE(outcomes(script), (QStringList { "Done", "Failed", "Done" }));
        } else {
            QCOMPARE(outcomes(script), (QStringList { "Done", "Failed" }));
            const QTextCursor cursor = script->mle_1->textCursor();
            if (m_db->isPostgres()) {
                // The database names where: the table's name in the failed statement.
                QCOMPARE(cursor.position(), int(failingAt + failing.indexOf(QLatin1String("no_such_table"))));
            } else {
                QCOMPARE(cursor.selectionStart(), int(failingAt));
                QCOMPARE(cursor.selectedText(), failing);
            }
        }
        QCOMPARE(script->pendingStatements(), goOn ? 2 : 1);
        QTest::mouseClick(script->cb_commit, Qt::LeftButton);
        QTRY_VERIFY(!slot()->inTransaction());
        QCOMPARE(seenByOther(QStringLiteral("select id from t order by id")),
            goOn ? (QStringList { "1", "2", "3" }) : (QStringList { "1", "2" }));
    }

    // A failure amid a run of changes the connection sends together: the ones before it stay, the
    // ones after it never run, the log and the editor name the failed one, and the transaction goes
    // on, taking the next run and committing all that stayed.
    void aFailureAmidARunKeepsTheOnesBefore_data() { testdb::addBackendRows(); }
    void aFailureAmidARunKeepsTheOnesBefore()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        w_script* script = openScript(backend);
        QVERIFY(script);
        const QString failing = QStringLiteral("insert into t values (5, no_such_column)");
        const QString sql = QStringLiteral("insert into t values (2, 'two');\n"
                                           "insert into t values (3, 'three');\n"
                                           "update t set v = 'uno' where id = 1;\n"
                                           "insert into t values (4, 'four');\n")
            + failing
            + QStringLiteral(";\ninsert into t values (6, 'six');\n"
                             "delete from t where id = 2;\n");
        QVERIFY(run(script, sql));
        QCOMPARE(outcomes(script), (QStringList { "Done", "Done", "Done", "Done", "Failed" }));
        const QTreeWidgetItem* failed = script->lv_log->topLevelItem(4);
        QCOMPARE(failed->text(w_script::Line), QStringLiteral("5"));
        QVERIFY2(failed->text(w_script::Message).contains(QLatin1String("no_such_column")),
            qPrintable(failed->text(w_script::Message)));
        QCOMPARE(script->lv_log->topLevelItem(2)->text(w_script::Rows), QStringLiteral("1"));
        // The editor shows where: the column the database names, or at least the failed statement.
        const QTextCursor cursor = script->mle_1->textCursor();
        if (m_db->isPostgres()) {
            QCOMPARE(cursor.position(), int(sql.indexOf(QLatin1String("no_such_column"))));
        } else {
            QVERIFY(cursor.selectionStart() >= int(sql.indexOf(failing)));
            QVERIFY(cursor.position() <= int(sql.indexOf(failing) + failing.size()));
        }
        QCOMPARE(script->pendingStatements(), 4);
        QVERIFY(slot()->inTransaction());

        QVERIFY(run(script, QStringLiteral("insert into t values (7, 'seven');\ninsert into t values (8, 'eight');")));
        QCOMPARE(outcomes(script).mid(5), (QStringList { "Done", "Done" }));
        QCOMPARE(script->pendingStatements(), 6);
        QTest::mouseClick(script->cb_commit, Qt::LeftButton);
        QTRY_VERIFY(!slot()->inTransaction());
        QCOMPARE(seenByOther(QStringLiteral("select id, v from t order by id")),
            (QStringList { "1|uno", "2|two", "3|three", "4|four", "7|seven", "8|eight" }));
    }

    // The commit's line in the log counts the statements it ended in words: one, or several.
    void commitCountsTheStatements_data()
    {
        testdb::addBackendColumn();
        QTest::addColumn<int>("statements");
        QTest::addColumn<QString>("words");
        for (const QString& backend : testdb::backends()) {
            QTest::addRow("%s: one", qPrintable(backend)) << backend << 1 << QStringLiteral("1 statement");
            QTest::addRow("%s: three", qPrintable(backend)) << backend << 3 << QStringLiteral("3 statements");
        }
    }
    void commitCountsTheStatements()
    {
        QFETCH(QString, backend);
        QFETCH(int, statements);
        QFETCH(QString, words);
        VT_REQUIRE_BACKEND(backend);
        w_script* script = openScript(backend);
        QVERIFY(script);
        QStringList sql;
        for (int i = 0; i < statements; ++i)
            sql << QStringLiteral("insert into w values (%1);").arg(i);
        QVERIFY(run(script, sql.join(QLatin1Char('\n'))));
        QTest::mouseClick(script->cb_commit, Qt::LeftButton);
        QTRY_VERIFY(!slot()->inTransaction());
        QTRY_COMPARE(outcomes(script).constLast(), QStringLiteral("Committed"));
        const QTreeWidgetItem* committed = script->lv_log->topLevelItem(statements);
        QCOMPARE(committed->text(w_script::Message), words);
        QCOMPARE(committed->text(w_script::Rows), QString::number(statements));
    }

    // Every statement run goes into the statement history with its outcome, rows and message.
    void statementsGoIntoTheHistory()
    {
        w_script* script = openScript(testdb::kSqlite);
        QVERIFY(script);
        script->cbx_continue->setChecked(true);
        QVERIFY(run(script,
            QStringLiteral(
                "insert into t values (7, 'kept in history');\ninsert into missing_for_history values (1);")));
        auto found = std::make_shared<std::optional<history::Found>>();
        (void)history::HistoryStore::program().search(
            QStringLiteral("history"), [found](const history::Found& f) { *found = f; });
        QTRY_VERIFY(found->has_value());
        const QList<history::Entry> entries = found->value().entries;
        QCOMPARE(entries.size(), 2);
        // The newest first.
        QCOMPARE(entries[0].statement, QStringLiteral("insert into missing_for_history values (1)"));
        QCOMPARE(entries[0].outcome, history::Outcome::Failed);
        QVERIFY2(entries[0].message.contains(QLatin1String("missing_for_history")), qPrintable(entries[0].message));
        QCOMPARE(entries[1].outcome, history::Outcome::Succeeded);
        QCOMPARE(entries[1].rows, 1L);
        QCOMPARE(entries[1].login, m_db->logon().user);
    }

    // A DELETE without WHERE asks first, showing itself: Stop runs nothing, Run runs it.
    void guardAsksBeforeDeletingEveryRow_data()
    {
        testdb::addBackendColumn();
        QTest::addColumn<int>("button");
        QTest::addColumn<QStringList>("rowsAfter");
        for (const QString& backend : testdb::backends()) {
            QTest::addRow("%s: stop", qPrintable(backend)) << backend << 3 << QStringList { "1" };
            QTest::addRow("%s: run", qPrintable(backend)) << backend << 1 << QStringList {};
        }
    }
    void guardAsksBeforeDeletingEveryRow()
    {
        QFETCH(QString, backend);
        QFETCH(int, button);
        QFETCH(QStringList, rowsAfter);
        VT_REQUIRE_BACKEND(backend);
        w_script* script = openScript(backend);
        QVERIFY(script);
        const auto box = ui::answerBox(button);
        QVERIFY(run(script, QStringLiteral("delete from t")));
        QVERIFY(box->shown);
        QVERIFY2(box->text.contains(QLatin1String("delete from t")), qPrintable(box->text));
        QCOMPARE(box->buttons, (QStringList { "&Run", "Run &All Remaining", "&Stop" }));
        QCOMPARE(script->lv_log->topLevelItemCount(), button == 3 ? 0 : 1);
        QCOMPARE(slot()->inTransaction(), button != 3);
        QCOMPARE(testdb::query(*slot(), QStringLiteral("select id from t")), rowsAfter);
    }

    // Stop ends a statement waiting for a lock another session holds: the script stops there and
    // the window's transaction stays open for the user to end.
    void stopEndsAStatementWaitingForALock_data() { testdb::addBackendRows(); }
    void stopEndsAStatementWaitingForALock()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        w_script* script = openScript(backend);
        QVERIFY(script);
        testdb::LockHolder holder;
        QVERIFY(holder.take(*m_db,
            m_db->isPostgres() ? QStringLiteral("LOCK TABLE w IN ACCESS EXCLUSIVE MODE NOWAIT")
                               : QStringLiteral("BEGIN IMMEDIATE")));
        script->mle_1->setPlainText(QStringLiteral("insert into w values (1);\ninsert into w values (2);"));
        QTest::mouseClick(script->cb_retrieve, Qt::LeftButton);
        QTRY_VERIFY(slot()->isBusy());
        QVERIFY(script->cb_stop->isEnabled());
        QTest::mouseClick(script->cb_stop, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!script->isRunning(), 30000);
        QVERIFY(holder.holds());
        QCOMPARE(outcomes(script), QStringList { "Stopped" });
        QCOMPARE(script->pendingStatements(), 0);
        holder.release();
        QCOMPARE(testdb::query(*m_other, QStringLiteral("select count(*) from w")), QStringList { "0" });
        // The connection goes on: the script runs once the lock is gone.
        QVERIFY(run(script, QStringLiteral("insert into w values (3);")));
        QCOMPARE(outcomeAt(script, 1), QStringLiteral("Done"));
        QTest::mouseClick(script->cb_rollback, Qt::LeftButton);
        QTRY_VERIFY(!slot()->inTransaction());
    }

    // Closing with changes pending asks, and each answer does what it says.
    void closingWithChangesAsks_data()
    {
        testdb::addBackendColumn();
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QStringList>("rowsAfter");
        for (const QString& backend : testdb::backends()) {
            QTest::addRow("%s: commit", qPrintable(backend)) << backend << 1 << true << QStringList { "1", "2" };
            QTest::addRow("%s: roll back", qPrintable(backend)) << backend << 2 << true << QStringList { "1" };
            QTest::addRow("%s: cancel", qPrintable(backend)) << backend << 3 << false << QStringList { "1" };
        }
    }
    void closingWithChangesAsks()
    {
        QFETCH(QString, backend);
        QFETCH(int, button);
        QFETCH(bool, closes);
        QFETCH(QStringList, rowsAfter);
        VT_REQUIRE_BACKEND(backend);
        w_script* script = openScript(backend);
        QVERIFY(script);
        QVERIFY(run(script, QStringLiteral("insert into t values (2, 'two')")));
        const QPointer<w_script> alive(script);
        const auto box = ui::answerBox(button);
        script->close();
        QTRY_VERIFY(box->shown);
        QVERIFY2(box->text.contains(QLatin1String("open transaction")), qPrintable(box->text));
        // It names the connection and what is pending there.
        QVERIFY2(box->text.contains(QStringLiteral("(SQLCA): 1 statement, 1 row changed, not committed")),
            qPrintable(box->text));
        if (closes) {
            QTRY_VERIFY(!alive || !alive->isVisible());
            QTRY_VERIFY(!slot()->inTransaction());
        } else {
            QVERIFY(alive && alive->isVisible());
            QVERIFY(slot()->inTransaction());
        }
        QCOMPARE(seenByOther(QStringLiteral("select id from t order by id")), rowsAfter);
    }

    // Exit with changes pending asks as closing the window does, and does what was answered: the
    // program ends once the commit or roll back has ended the transaction; Cancel keeps both.
    void exitAsksAndEndsAsAnswered_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<QStringList>("rowsAfter");
        QTest::newRow("commit") << 1 << true << QStringList { "1", "2" };
        QTest::newRow("roll back") << 2 << true << QStringList { "1" };
        QTest::newRow("cancel") << 3 << false << QStringList { "1" };
    }
    void exitAsksAndEndsAsAnswered()
    {
        QFETCH(int, button);
        QFETCH(bool, ends);
        QFETCH(QStringList, rowsAfter);
        w_script* script = openScript(testdb::kSqlite);
        QVERIFY(script);
        QVERIFY(run(script, QStringLiteral("insert into t values (2, 'two')")));
        const auto box = ui::answerBox(button);
        QVERIFY(!m_fx.frame->close());
        QTRY_VERIFY(box->shown);
        if (ends) {
            QTRY_VERIFY(!m_fx.frame->isVisible());
            QVERIFY(m_fx.frame->mdi_1->subWindowList().isEmpty());
        } else {
            QTest::qWait(50);
            QVERIFY(m_fx.frame->isVisible());
            QVERIFY(slot()->inTransaction());
        }
        QCOMPARE(seenByOther(QStringLiteral("select id from t order by id")), rowsAfter);
    }

    // File > Open > SQL Script opens the window on the active sheet's connection; the SQL
    // Workspace's To Script carries its statement over.
    void opensFromTheMenuAndTheWorkspace()
    {
        w_script* first = openScript(testdb::kSqlite);
        QVERIFY(first);
        QCOMPARE(first->windowTitle(), QStringLiteral("SQL Script"));
        m_fx.frame->menu()->item(QStringLiteral("m_script"))->trigger();
        QTRY_COMPARE(m_fx.frame->mdi_1->subWindowList().size(), 2);
        auto* second = qobject_cast<w_script*>(m_fx.frame->mdi_1->activeSubWindow()->widget());
        QVERIFY(second && second != first);
        QCOMPARE(second->istr_sqlca.s_sqlca, QStringLiteral("SQLCA"));

        w_sqlpad* pad = workspace::open(m_fx.frame->mdi_1, QStringLiteral("SQLCA"), m_db->logon().user);
        QVERIFY(pad);
        pad->mle_1->setPlainText(QStringLiteral("update t set v = 'x' where id = 1"));
        QTest::mouseClick(pad->cb_script, Qt::LeftButton);
        QTRY_COMPARE(m_fx.frame->mdi_1->subWindowList().size(), 4);
        auto* carried = qobject_cast<w_script*>(m_fx.frame->mdi_1->activeSubWindow()->widget());
        QVERIFY(carried);
        QTRY_COMPARE(carried->mle_1->toPlainText(), QStringLiteral("update t set v = 'x' where id = 1"));
        QCOMPARE(carried->istr_sqlca.s_sqlca, QStringLiteral("SQLCA"));
    }

    // A connection lost with changes pending says so, in the log and a box, naming how many
    // statements' work the database rolled back; the script goes on in no new transaction.
    void aLostConnectionSaysWhatIsGone()
    {
        VT_REQUIRE_PG();
        w_script* script = openScript(testdb::kPostgres);
        QVERIFY(script);
        QVERIFY(run(script,
            QStringLiteral("insert into t values (2, 'two');\ninsert into t values (3, 'three');\n"
                           "select pg_backend_pid();")));
        QCOMPARE(outcomes(script), (QStringList { "Done", "Done", "Returned rows" }));
        const QString pid = script->dw_1->getItem(1, 1).toString();
        QVERIFY(!pid.isEmpty());
        QCOMPARE(seenByOther(QStringLiteral("select pg_terminate_backend(%1)").arg(pid)), QStringList { "true" });

        const auto box = ui::answerBox(1);
        QVERIFY(run(script, QStringLiteral("insert into t values (4, 'four');\ninsert into t values (5, 'five');")));
        QTRY_VERIFY(box->shown);
        QVERIFY2(box->text.contains(QLatin1String("rolled back the uncommitted work of 2 statements.")),
            qPrintable(box->text));
        QCOMPARE(outcomes(script), (QStringList { "Done", "Done", "Returned rows", "Connection lost" }));
        QVERIFY(script->lv_log->topLevelItem(3)
                    ->text(w_script::Message)
                    .contains(QLatin1String("the work of 2 statements run")));
        QTRY_VERIFY(!slot()->inTransaction());
        QCOMPARE(script->pendingStatements(), 0);
        QCOMPARE(seenByOther(QStringLiteral("select id from t order by id")), QStringList { "1" });
    }

    // Run Statement runs the statement at the cursor alone; Run Script with a selection runs the
    // statements selected, the log naming their lines in the editor.
    void runStatementRunsTheOneAtTheCursor_data() { testdb::addBackendRows(); }
    void runStatementRunsTheOneAtTheCursor()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        w_script* script = openScript(backend);
        QVERIFY(script);
        const QString sql = QStringLiteral("insert into t values (2, 'two');\ninsert into t values (3, 'three');\n");
        script->mle_1->setPlainText(sql);
        QTextCursor cursor = script->mle_1->textCursor();
        cursor.setPosition(int(sql.indexOf(QLatin1String("three"))));
        script->mle_1->setTextCursor(cursor);
        QTest::mouseClick(script->cb_runstatement, Qt::LeftButton);
        QTRY_VERIFY(!script->isRunning() && script->lv_log->topLevelItemCount() == 1);
        QCOMPARE(script->lv_log->topLevelItem(0)->text(w_script::Line), QStringLiteral("2"));
        QCOMPARE(testdb::query(*slot(), QStringLiteral("select id from t order by id")), (QStringList { "1", "3" }));
        QTest::mouseClick(script->cb_rollback, Qt::LeftButton);
        QTRY_VERIFY(!slot()->inTransaction());

        const QString third = QStringLiteral("insert into t values (4, 'four');");
        script->mle_1->appendPlainText(third);
        cursor = script->mle_1->textCursor();
        cursor.setPosition(int(script->mle_1->toPlainText().indexOf(third)));
        cursor.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
        script->mle_1->setTextCursor(cursor);
        QTest::mouseClick(script->cb_retrieve, Qt::LeftButton);
        QTRY_VERIFY(!script->isRunning() && script->lv_log->topLevelItemCount() == 3);
        QCOMPARE(script->lv_log->topLevelItem(2)->text(w_script::Line), QStringLiteral("4"));
        QCOMPARE(testdb::query(*slot(), QStringLiteral("select id from t order by id")), (QStringList { "1", "4" }));
        QTest::mouseClick(script->cb_rollback, Qt::LeftButton);
        QTRY_VERIFY(!slot()->inTransaction());
    }
};

QTEST_MAIN(TestScript)
#include "test_script.moc"
