// Bind variables in the SQL Script window, through the real window on SQLite and PostgreSQL: each
// statement naming variables asks their values when its turn comes and runs with them bound, in the
// window's transaction like any change; a SELECT among them shows its rows read with its values;
// Cancel stops the script before the statement.
#include "common/frame_fixture.h"
#include "common/script_driver.h"
#include "common/test_database.h"
#include "common/ui_driver.h"
#include "connect/connection_slots.h"
#include "connect/str_sqlca.h"
#include "platform/db/bind_values.h"
#include "platform/grid/data_window.h"
#include "platform/runtime/sheets.h"
#include "script/w_script.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

namespace {
// Row 1 is there before a script starts: the INSERT under test therefore uses id 2, and the cancel
// test aims its UPDATE and DELETE at id 1. The columns give the number, text, date and timestamp
// binds one matching place each.
const QString kTable = QStringLiteral("create table t (id integer primary key, v varchar(40), amount numeric(8,2), "
                                      "born date, seen timestamp);"
                                      "insert into t (id, v) values (1, 'one');");

void fill(QWidget* prompt, const QString& name, db::BindType type, const QString& value)
{
    // The prompt's widgets are found by the variable's name, so "id" leads to ddlb_type_id and
    // sle_value_id. A failed check returns from this helper alone; the calling lambda goes on and
    // still closes the dialog.
    auto* types = prompt->findChild<QComboBox*>(QStringLiteral("ddlb_type_") + name);
    auto* field = prompt->findChild<QLineEdit*>(QStringLiteral("sle_value_") + name);
    QVERIFY2(types && field, qPrintable(name));
    types->setCurrentIndex(types->findText(db::bindTypeName(type)));
    field->setText(value);
}
}  // namespace

class TestScriptBinds : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    ui::FrameFixture m_fx;
    // Held by the fixture because openScript() hands back just the window, while the tests go on
    // to query this database.
    std::unique_ptr<testdb::TestDatabase> m_db;

    w_script* openScript(const QString& backend)
    {
        m_db = scripttest::databaseOnSqlca(backend, kTable);
        if (!m_db)
            return nullptr;
        return scripttest::open(m_fx.frame->mdi_1, m_db->logon().user);
    }

    static bool run(w_script* script, const QString& sql) { return scripttest::run(script, sql); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Set once, before the first init() starts a frame, so that what is looked up under the
        // XDG directories lands in the temporary home.
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
    }
    void init() { m_fx.start(); }
    void cleanup()
    {
        // The frame stops first, since the windows in it work on the database released next.
        m_fx.stop();
        m_db.reset();
    }

    void eachStatementAsksAndBinds_data() { testdb::addBackendRows(); }
    void eachStatementAsksAndBinds()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        w_script* script = openScript(backend);
        QVERIFY(script);
        using T = db::BindType;
        // The INSERT's dialog, then the SELECT's.
        ui::whenModal([](QWidget* prompt) {
            fill(prompt, QStringLiteral("id"), T::Number, QStringLiteral("2"));
            // Pasted into the statement's text, this value would close the literal and begin a
            // DELETE. Bound, it stays data, which the SELECT proves by reading it back whole.
            fill(prompt, QStringLiteral("v"), T::Text, QStringLiteral("x'); DELETE FROM t; --"));
            fill(prompt, QStringLiteral("amount"), T::Number, QStringLiteral("12.25"));
            fill(prompt, QStringLiteral("born"), T::Date, QStringLiteral("1999-12-31"));
            fill(prompt, QStringLiteral("seen"), T::Timestamp, QStringLiteral("2000-01-01 10:00:00"));
            // Queued, so the dialog closes after this lambda has returned. By then the wait for
            // the second dialog stands, and the SELECT's prompt can't open unanswered.
            QMetaObject::invokeMethod(prompt, "accept", Qt::QueuedConnection);
            ui::whenModal([](QWidget* next) {
                fill(next, QStringLiteral("id"), T::Number, QStringLiteral("2"));
                QMetaObject::invokeMethod(next, "accept", Qt::QueuedConnection);
            });
        });
        QVERIFY(run(script,
            QStringLiteral("insert into t values (:id, :v, :amount, :born, :seen);\n"
                           "select v from t where id = :id;\n")));
        QCOMPARE(script->lv_log->topLevelItemCount(), 2);
        QCOMPARE(script->lv_log->topLevelItem(0)->text(w_script::Outcome), QStringLiteral("Done"));
        QCOMPARE(script->dw_1->rowCount(), 1L);
        // Row and column are numbered from 1: this is the single row and single column of the
        // SELECT.
        QCOMPARE(script->dw_1->getItem(1, 1).toString(), QStringLiteral("x'); DELETE FROM t; --"));
        // The INSERT alone is pending; the SELECT has a log line but adds nothing to commit.
        QCOMPARE(script->pendingStatements(), 1);
        QTest::mouseClick(script->cb_commit, Qt::LeftButton);
        QTRY_VERIFY(!sqlca_slots::byName(QStringLiteral("SQLCA"))->inTransaction());
        // The row from the setup and the inserted one make 2; a DELETE run out of the bound text
        // would have left fewer.
        QCOMPARE(testdb::query(m_db->conn(), QStringLiteral("select count(*) from t")), QStringList { "2" });
    }

    void cancelStopsBeforeTheStatement()
    {
        w_script* script = openScript(testdb::kSqlite);
        QVERIFY(script);
        ui::whenModal([](QWidget* prompt) { QMetaObject::invokeMethod(prompt, "reject", Qt::QueuedConnection); });
        QVERIFY(run(script, QStringLiteral("update t set v = 'two' where id = 1;\ndelete from t where id = :id;\n")));
        // The UPDATE alone is logged: a statement whose prompt is rejected leaves no line.
        QCOMPARE(script->lv_log->topLevelItemCount(), 1);
        QCOMPARE(testdb::query(m_db->conn(), QStringLiteral("select count(*) from t")), QStringList { "1" });
        // Cancel ends the script but not its transaction, so the UPDATE is still pending and is
        // rolled back here.
        QTest::mouseClick(script->cb_rollback, Qt::LeftButton);
        QTRY_VERIFY(!sqlca_slots::byName(QStringLiteral("SQLCA"))->inTransaction());
    }
};

QTEST_MAIN(TestScriptBinds)
#include "test_script_binds.moc"
