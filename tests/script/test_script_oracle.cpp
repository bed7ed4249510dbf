// The SQL Script on Oracle, through the stand-in client library (tests/db/oracle_standin), which
// commits the open transaction before any DDL as Oracle does: the window asks before such a
// statement would commit what it ran, Stop leaves everything as it was, Run lets the database
// commit and the window then holds nothing pending; Commit and Roll Back end what the script ran.
#include "common/frame_fixture.h"
#include "common/script_driver.h"
#include "common/ui_driver.h"
#include "common/waiting.h"
#include "connect/connection_slots.h"
#include "connect/str_sqlca.h"
#include "db/oracle_standin/standin_script.h"
#include "platform/db/connection.h"
#include "platform/runtime/sheets.h"
#include "script/w_script.h"
#include "shell/w_frame.h"

#include <QPointer>
#include <QtTest>

namespace {

using scripttest::outcomes;

// Answers every message box that shows with its n-th button, keeping the texts in order.
std::shared_ptr<QStringList> answerEveryBox(int button)
{
    auto texts = std::make_shared<QStringList>();
    auto wait = std::make_shared<std::function<void()>>();
    // The wait standing holds the chain; the chain holds no wait of its own.
    *wait = [texts, button, self = std::weak_ptr(wait)] {
        ui::whenModal(
            [texts, button, again = self.lock()](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                texts->append(box->text());
                if (auto* b = box->findChild<QAbstractButton*>(QStringLiteral("button%1").arg(button)))
                    b->click();
                else
                    box->reject();
                (*again)();
            },
            60000, [](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; });
    };
    (*wait)();
    return texts;
}

}  // namespace

class TestScriptOracle : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    ui::FrameFixture m_fx;
    standin::Script s;

    static db::Connection* slot() { return sqlca_slots::byName(QStringLiteral("SQLCA")); }

    // A script window on SQLCA, logged on as ALICE to ORCL through the stand-in.
    w_script* openScript()
    {
        db::Connection* conn = slot();
        conn->setDbms(QStringLiteral("O72 Oracle v7.2"));
        conn->setServerName(QStringLiteral("ORCL"));
        conn->setLogId(QStringLiteral("ALICE"));
        conn->setLogPass(QStringLiteral("secret"));
        if (!waiting::connect(*conn).ok())
            return nullptr;
        return scripttest::open(m_fx.frame->mdi_1, QStringLiteral("ALICE"));
    }

    static bool run(w_script* script, const QString& sql) { return scripttest::run(script, sql); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        VT_LOAD_STANDIN(s);
    }
    void init()
    {
        m_fx.start();
        s.reset();
    }
    void cleanup() { m_fx.stop(); }

    // DDL beside pending changes asks first, naming what it would commit: Stop runs nothing more
    // and keeps the transaction open; Run lets the database commit, after which nothing is pending
    // and the next write begins a transaction of its own. With nothing pending, nothing asks.
    void ddlAsksBeforeCommittingPendingChanges_data()
    {
        QTest::addColumn<int>("changes");  // INSERTs run before the DDL
        QTest::addColumn<QString>("ddl");
        QTest::addColumn<QString>("question");  // empty: none
        QTest::addColumn<int>("button");
        const QString three
            = QStringLiteral("Running CREATE INDEX commits the 3 pending changes on ALICE @ ORCL first");
        const QString index = QStringLiteral("create index emp_sal on emp (sal)");
        QTest::newRow("3 pending: stop") << 3 << index << three << 2;
        QTest::newRow("3 pending: run") << 3 << index << three << 1;
        QTest::newRow("1 pending: run") << 1 << QStringLiteral("alter table emp add (bonus number)")
                                        << QStringLiteral(
                                               "Running ALTER TABLE commits the 1 pending change on ALICE @ ORCL first")
                                        << 1;
        QTest::newRow("nothing pending") << 0 << index << QString() << 1;
    }
    void ddlAsksBeforeCommittingPendingChanges()
    {
        QFETCH(int, changes);
        QFETCH(QString, ddl);
        QFETCH(QString, question);
        QFETCH(int, button);
        w_script* script = openScript();
        QVERIFY(script);
        QStringList inserts;
        for (int i = 1; i <= changes; ++i)
            inserts << QStringLiteral("insert into emp (empno) values (%1);").arg(i);
        if (changes > 0) {
            QVERIFY(run(script, inserts.join(QLatin1Char('\n'))));
            QCOMPARE(outcomes(script), QStringList(changes, QStringLiteral("Done")));
            QVERIFY(slot()->state().changesPending);
            QVERIFY2(script->st_pending->text().startsWith(changes == 1
                             ? QStringLiteral("uncommitted: 1 statement,")
                             : QStringLiteral("uncommitted: %1 statements,").arg(changes)),
                qPrintable(script->st_pending->text()));
        }
        s.clearLog();
        const bool asks = !question.isEmpty();
        const bool stops = button == 2;
        const auto box = ui::answerBox(button);
        QVERIFY(run(script, ddl + QStringLiteral(";\ninsert into emp (empno) values (9);")));
        QCOMPARE(box->shown, asks);
        const QString calls = s.logText();
        if (asks) {
            QCOMPARE(box->text, question);
            QCOMPARE(box->buttons, (QStringList { "&Run", "&Stop" }));
        }
        if (stops) {
            QVERIFY2(!calls.contains(QLatin1String("execute ")), qPrintable(calls));
            QVERIFY2(!calls.contains(QLatin1String("commit")), qPrintable(calls));
            QCOMPARE(outcomes(script).size(), changes);
            QCOMPARE(script->pendingStatements(), changes);
            QVERIFY(slot()->inTransaction());
            QCOMPARE(slot()->transactionOwner(), script);
            QVERIFY(!script->st_pending->text().isEmpty());
            QVERIFY(script->cb_commit->isEnabled());
            return;
        }
        // The DDL ran and the database committed what was pending with it; the INSERT after it
        // began a new transaction, which alone is pending now.
        const QString executed = QStringLiteral("execute %1\n").arg(ddl);
        QVERIFY2(calls.contains(executed), qPrintable(calls));
        QCOMPARE(calls.contains(executed + QStringLiteral("commit by DDL\n")), changes > 0);
        QVERIFY2(!calls.contains(QLatin1String("\ncommit\n")), qPrintable(calls));
        QVERIFY2(!calls.contains(QLatin1String("rollback")), qPrintable(calls));
        const QStringList ran = outcomes(script);
        QCOMPARE(ran.size(), changes + 2);
        QCOMPARE(ran[changes], QStringLiteral("Committed"));
        QCOMPARE(ran[changes + 1], QStringLiteral("Done"));
        const QString said = script->lv_log->topLevelItem(changes)->text(w_script::Message);
        QVERIFY2(changes == 0
                || said.contains(changes == 1
                        ? QStringLiteral("with the 1 statement pending before it")
                        : QStringLiteral("with the %1 statements pending before it").arg(changes)),
            qPrintable(said));
        QCOMPARE(script->pendingStatements(), 1);
        QVERIFY2(script->st_pending->text().startsWith(QLatin1String("uncommitted: 1 statement,")),
            qPrintable(script->st_pending->text()));
        QCOMPARE(slot()->transactionOwner(), script);

        // The DDL last: once the database has committed, the window holds nothing pending.
        QTest::mouseClick(script->cb_rollback, Qt::LeftButton);
        QTRY_VERIFY(!slot()->inTransaction() && slot()->transactionOwner() == nullptr);
        // Where nothing asked before, the first wait for a box still stands, answering Run.
        const auto again = asks ? ui::answerBox(1) : box;
        QVERIFY(run(
            script, QStringLiteral("insert into emp (empno) values (10);\ncreate index emp_ename on emp (ename);")));
        QCOMPARE(
            again->text, QStringLiteral("Running CREATE INDEX commits the 1 pending change on ALICE @ ORCL first"));
        QVERIFY2(s.logText().contains(QLatin1String("execute create index emp_ename on emp (ename)\ncommit by DDL\n")),
            qPrintable(s.logText()));
        QCOMPARE(script->pendingStatements(), 0);
        QCOMPARE(script->st_pending->text(), QString());
        QVERIFY(!slot()->inTransaction());
        QCOMPARE(slot()->transactionOwner(), nullptr);
        QVERIFY(!script->cb_commit->isEnabled());
        QVERIFY(!script->cb_rollback->isEnabled());
    }

    // A DROP is asked about once: with changes pending, the one question says too that running it
    // commits them, and Run lets it do both.
    void dropAsksOnce_data()
    {
        QTest::addColumn<int>("changes");
        QTest::addColumn<QString>("question");
        const QString guard = QStringLiteral("Run this statement (line %1)?\nIt drops an object of the database.");
        QTest::newRow("nothing pending") << 0 << guard.arg(1) + QStringLiteral("\n\ndrop table emp");
        QTest::newRow("2 pending") << 2
                                   << guard.arg(3)
                + QStringLiteral("\nRunning DROP TABLE commits the 2 pending changes on ALICE @ ORCL first.\n\n"
                                 "drop table emp");
    }
    void dropAsksOnce()
    {
        QFETCH(int, changes);
        QFETCH(QString, question);
        w_script* script = openScript();
        QVERIFY(script);
        QStringList lines;
        for (int i = 1; i <= changes; ++i)
            lines << QStringLiteral("insert into emp (empno) values (%1);").arg(i);
        lines << QStringLiteral("drop table emp;");
        const auto asked = answerEveryBox(1);
        QVERIFY(run(script, lines.join(QLatin1Char('\n'))));
        QCOMPARE(*asked, QStringList { question });
        QVERIFY2(s.logText().contains(QLatin1String("execute drop table emp\n")), qPrintable(s.logText()));
        QCOMPARE(outcomes(script).size(), changes + 1);
        QCOMPARE(outcomes(script).constLast(), QStringLiteral("Committed"));
        QCOMPARE(script->pendingStatements(), 0);
    }

    // Commit and Roll Back end what the script ran with the client's own calls.
    // Pending is what the database says: a block that changed nothing holds no transaction, so
    // nothing shows; the first change shows.
    void pendingAsTheDatabaseTells()
    {
        w_script* script = openScript();
        QVERIFY(script);
        QVERIFY(run(script, QStringLiteral("begin\n  null;\nend;\n/\n")));
        QCOMPARE(outcomes(script), (QStringList { "Done" }));
        QVERIFY(s.logText().contains(QLatin1String("LOCAL_TRANSACTION_ID")));
        QVERIFY(!slot()->state().changesPending);
        QCOMPARE(script->st_pending->text(), QString());
        QVERIFY(run(script, QStringLiteral("update emp set sal = 900 where deptno = 20;")));
        QVERIFY(slot()->state().changesPending);
        QVERIFY2(script->st_pending->text().startsWith(QLatin1String("uncommitted: 1 statement,")),
            qPrintable(script->st_pending->text()));
    }
    void commitAndRollBack_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::newRow("commit") << true;
        QTest::newRow("roll back") << false;
    }
    void commitAndRollBack()
    {
        QFETCH(bool, commit);
        w_script* script = openScript();
        QVERIFY(script);
        s.setDmlRows(2);
        QVERIFY(run(script,
            QStringLiteral("insert into emp (empno) values (1);\nupdate emp set sal = 900 where deptno = 20;")));
        QCOMPARE(outcomes(script), (QStringList { "Done", "Done" }));
        QVERIFY2(script->st_pending->text().startsWith(QLatin1String("uncommitted: 2 statements, 4 rows changed")),
            qPrintable(script->st_pending->text()));
        s.clearLog();
        QTest::mouseClick(commit ? script->cb_commit : script->cb_rollback, Qt::LeftButton);
        QTRY_VERIFY(!slot()->inTransaction() && slot()->transactionOwner() == nullptr);
        QCOMPARE(s.logText(), commit ? QStringLiteral("commit\n") : QStringLiteral("rollback\n"));
        QCOMPARE(outcomes(script).constLast(), commit ? QStringLiteral("Committed") : QStringLiteral("Rolled back"));
        QCOMPARE(script->st_pending->text(), QString());
        QCOMPARE(script->pendingStatements(), 0);
    }

    // DBMS_OUTPUT is on for the window's session from its first run: a block's lines are read after
    // it and shown under its log line; SET SERVEROUTPUT OFF turns it off for the session.
    void dbmsOutputAfterABlock()
    {
        w_script* script = openScript();
        QVERIFY(script);
        QVERIFY(run(script,
            QStringLiteral("BEGIN\n"
                           "  DBMS_OUTPUT.PUT_LINE('hello');\n"
                           "  DBMS_OUTPUT.PUT_LINE('it''s me');\n"
                           "END;\n"
                           "/\n"
                           "SET SERVEROUTPUT OFF\n"
                           "BEGIN DBMS_OUTPUT.PUT_LINE('unseen'); END;\n"
                           "/\n")));
        QCOMPARE(outcomes(script), (QStringList { "Done", "Done", "Done" }));
        const QTreeWidgetItem* block = script->lv_log->topLevelItem(0);
        QCOMPARE(block->childCount(), 2);
        QCOMPARE(block->child(0)->text(w_script::Message), QStringLiteral("hello"));
        QCOMPARE(block->child(1)->text(w_script::Message), QStringLiteral("it's me"));
        QCOMPARE(block->child(1)->text(w_script::Outcome), QStringLiteral("OUTPUT"));
        QCOMPARE(script->outputText(), QStringLiteral("1\tOUTPUT\thello\n1\tOUTPUT\tit's me"));
        QCOMPARE(script->lv_log->topLevelItem(2)->childCount(), 0);
        const QString calls = s.logText();
        QVERIFY(calls.indexOf(QLatin1String("DBMS_OUTPUT.ENABLE")) < calls.indexOf(QLatin1String("PUT_LINE('hello')")));
        QVERIFY(calls.contains(QLatin1String("DBMS_OUTPUT.GET_LINES(:1, :2); END; [array of 64] [64]")));
        QVERIFY(calls.contains(QLatin1String("DBMS_OUTPUT.DISABLE")));
        QVERIFY(!standin::misused(calls));
    }

    // A package body Oracle creates "with compilation errors" fails in the log, and its errors from
    // USER_ERRORS are marked at the script's own lines and columns; a double click goes there.
    void packageBodyCompileErrorsAtTheScriptsLines()
    {
        w_script* script = openScript();
        QVERIFY(script);
        s.compileError("PKG", "PACKAGE BODY", 1, 14, "PLS-00304: cannot compile body of 'PKG' without its declaration");
        s.compileError("PKG", "PACKAGE BODY", 4, 5, "PLS-00201: identifier 'X' must be declared");
        const QString sql = QStringLiteral("-- the package\n"
                                           "\n"
                                           "CREATE OR REPLACE PACKAGE BODY pkg AS\n"
                                           "  PROCEDURE p IS\n"
                                           "  BEGIN\n"
                                           "    x := 1;\n"
                                           "  END;\n"
                                           "END pkg;\n"
                                           "/\n");
        QVERIFY(run(script, sql));
        QCOMPARE(outcomes(script), QStringList { "Failed" });
        const QString message = script->lv_log->topLevelItem(0)->text(w_script::Message);
        QVERIFY2(message.contains(QLatin1String("ORA-24344")), qPrintable(message));
        QVERIFY2(message.contains(QLatin1String("2 errors in PACKAGE BODY PKG")), qPrintable(message));
        QCOMPARE(script->lv_output->topLevelItemCount(), 2);
        QCOMPARE(script->lv_output->topLevelItem(0)->text(w_script::OutputLine), QStringLiteral("3:32"));
        QCOMPARE(script->lv_output->topLevelItem(1)->text(w_script::OutputLine), QStringLiteral("6:5"));
        QVERIFY(script->lv_output->topLevelItem(1)->text(w_script::OutputText).startsWith(QLatin1String("PLS-00201")));
        QVERIFY(s.logText().contains(QLatin1String("USER_ERRORS")));
        QTreeWidgetItem* mark = script->lv_output->topLevelItem(1);
        QTest::mouseClick(
            script->lv_output->viewport(), Qt::LeftButton, {}, script->lv_output->visualItemRect(mark).center());
        QTest::mouseDClick(
            script->lv_output->viewport(), Qt::LeftButton, {}, script->lv_output->visualItemRect(mark).center());
        QCOMPARE(script->mle_1->textCursor().position(), int(sql.indexOf(QLatin1String("x := 1"))));
        mark = script->lv_output->topLevelItem(0);
        QTest::mouseClick(
            script->lv_output->viewport(), Qt::LeftButton, {}, script->lv_output->visualItemRect(mark).center());
        QTest::mouseDClick(
            script->lv_output->viewport(), Qt::LeftButton, {}, script->lv_output->visualItemRect(mark).center());
        QCOMPARE(script->mle_1->textCursor().position(), int(sql.indexOf(QLatin1String("pkg AS"))));
    }
};

QTEST_MAIN(TestScriptOracle)
#include "test_script_oracle.moc"
