// Bind variables and plans in the SQL Workspace, through the real window: the dialog asks each
// variable's type and value, the values are bound (a quote in one stays a value), remembered for the
// statement and kept in the history beside it; Explain (Ctrl+E) shows the plan as a tree, which
// copies and prints, and Analyze of a change is refused by the database.
#include "common/frame_fixture.h"
#include "common/test_database.h"
#include "common/ui_driver.h"
#include "common/workspace_driver.h"
#include "editor/bind_prompt.h"
#include "history/history_store.h"
#include "history/w_history.h"
#include "platform/grid/data_window.h"
#include "platform/print/job.h"
#include "sqlpad/w_plan.h"
#include "sqlpad/w_sqlpad.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace {
// The foreign key makes dept come first, both when the tables are made and when they are filled.
// Later counts rest on these rows: Blake and Ford share dept 20, King is alone in dept 10, and emp
// holds three rows in all, so a row added here changes what the tests expect.
const QString kEmp = QStringLiteral("create table dept(id integer primary key, name varchar(20));"
                                    "create table emp(id integer primary key, name varchar(20) not null, "
                                    "dept integer references dept(id));"
                                    "insert into dept values (10, 'Sales'), (20, 'Research');"
                                    "insert into emp values (1, 'King', 10), (2, 'Blake', 20), (3, 'Ford', 20);");
// The two variables are joined by "or", so one that matches nothing leaves the other to decide the
// result.
const QString kByName = QStringLiteral("select id, name from emp where name = :name or id = :id order by id");

// Fills the bind dialog's line of name with type and value.
void fill(QWidget* prompt, const QString& name, db::BindType type, const QString& value)
{
    // The dialog's fields are found by object name, a prefix plus the variable's name, so name
    // must be spelled as in the statement, without the colon. A failed check returns from fill
    // alone: the test is marked failed, but the caller's handler runs on.
    auto* types = prompt->findChild<QComboBox*>(QStringLiteral("ddlb_type_") + name);
    auto* field = prompt->findChild<QLineEdit*>(QStringLiteral("sle_value_") + name);
    QVERIFY(types && field);
    // The type is chosen by its shown name, not by position, so the order of the list does not
    // matter.
    types->setCurrentIndex(types->findText(db::bindTypeName(type)));
    field->setText(value);
}

// Returns a marker for a missing field, so that a later comparison tells it from a field that is
// there but empty.
QString valueIn(QWidget* prompt, const QString& name)
{
    auto* field = prompt->findChild<QLineEdit*>(QStringLiteral("sle_value_") + name);
    return field ? field->text() : QStringLiteral("<no field>");
}

// Turns the store's callback search into a blocking one. True means only that an answer came; it
// may hold no entries, so callers check found as well. On a timeout found is left as it was.
bool searchStore(const QString& text, QList<history::Entry>& found)
{
    // Shared with the callback by value, so an answer that comes after the timeout still has
    // somewhere to be written. The optional tells "no answer yet" from "nothing found".
    auto answer = std::make_shared<std::optional<history::Found>>();
    (void)history::HistoryStore::program().search(text, [answer](const history::Found& f) { *answer = f; });
    if (!QTest::qWaitFor([answer] { return answer->has_value(); }, 10000))
        return false;
    found = answer->value().entries;
    return true;
}
}  // namespace

// Each test runs in a fresh frame and mostly goes the same way: openPad makes and connects a
// database, a handler for the coming dialog is set with ui::whenModal, and only then is the key or
// button pressed. The handlers write to locals of the test by reference, which are compared once
// the run has ended.
class TestSqlpadBinds : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    ui::FrameFixture m_fx;
    std::unique_ptr<testdb::TestDatabase> m_db;

    // Returns null if the database cannot be made or connected, so every caller checks the result
    // first. m_db keeps the database alive until cleanup.
    w_sqlpad* openPad(const QString& backend)
    {
        m_db = std::make_unique<testdb::TestDatabase>();
        if (!m_db->create(backend, kEmp)) {
            qWarning("%s", qPrintable(m_db->error()));
            return nullptr;
        }
        if (!ui::connectSlotAsLogon(*m_db, QStringLiteral("SQLCA")))
            return nullptr;
        return workspace::open(m_fx.frame->mdi_1, QStringLiteral("SQLCA"), m_db->logon().user);
    }

    // Explain pressed; true once the plan window shows, or a box has answered.
    static bool explain(w_sqlpad* pad)
    {
        // The wait watches the button, not the plan window, so it ends the same way after a plan
        // and after an error. The caller must look at iw_plan or the box to tell which it was.
        QTest::mouseClick(pad->cb_explain, Qt::LeftButton);
        return QTest::qWaitFor([pad] { return pad->cb_explain->isEnabled(); }, 20000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Set once, before init starts the first frame, so that paths looked up through these
        // variables afterwards fall in the temporary directory and not in the user's own data and
        // settings.
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
    }
    void init() { m_fx.start(); }
    void cleanup()
    {
        // The frame and its sheets go before the database they are connected to. Resetting m_db
        // does no harm when a test ended before making one.
        m_fx.stop();
        m_db.reset();
    }

    void valuesAskedBoundRememberedAndKept_data() { testdb::addBackendRows(); }
    void valuesAskedBoundRememberedAndKept()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        w_sqlpad* pad = openPad(backend);
        QVERIFY(pad);
        bool asked = false;
        // Set before the run, since the dialog opens during it. The accept is queued so that the
        // handler returns before the dialog closes.
        ui::whenModal([&](QWidget* prompt) {
            asked = prompt->objectName() == QLatin1String("w_bind_values");
            fill(prompt, QStringLiteral("name"), db::BindType::Text, QStringLiteral("' or 1=1 --"));
            fill(prompt, QStringLiteral("id"), db::BindType::Number, QStringLiteral("2"));
            QMetaObject::invokeMethod(prompt, "accept", Qt::QueuedConnection);
        });
        workspace::run(pad, kByName);
        QVERIFY(asked);
        // No name equals the odd text, so only id = 2 matches: Blake, one row. Pasted into the
        // statement instead, the quote would end the literal, "or 1=1" would match everyone and
        // "--" would cut off the rest, giving three rows.
        QCOMPARE(pad->dw_1->rowCount(), 1L);
        QCOMPARE(pad->dw_1->getItem(1, 2).toString(), QStringLiteral("Blake"));

        // The next run offers what was given; the value that looks like SQL is still a value.
        QString offeredName, offeredId;
        ui::whenModal([&](QWidget* prompt) {
            offeredName = valueIn(prompt, QStringLiteral("name"));
            offeredId = valueIn(prompt, QStringLiteral("id"));
            // Only name is filled again; id keeps the 2 it was offered. King matches by name and
            // Blake by id, hence two rows below.
            fill(prompt, QStringLiteral("name"), db::BindType::Text, QStringLiteral("King"));
            QMetaObject::invokeMethod(prompt, "accept", Qt::QueuedConnection);
        });
        QTest::mouseClick(pad->cb_retrieve, Qt::LeftButton);
        workspace::waitForRetrieval(pad);
        QCOMPARE(offeredName, QStringLiteral("' or 1=1 --"));
        QCOMPARE(offeredId, QStringLiteral("2"));
        QCOMPARE(pad->dw_1->rowCount(), 2L);

        QList<history::Entry> found;
        // Asks again until both runs are in the store. The last entry found is expected to be the
        // first run, as its name value is the odd text and not King.
        QVERIFY(QTest::qWaitFor(
            [&] { return searchStore(QStringLiteral("where name = :name"), found) && found.size() >= 2; }, 10000));
        const std::vector<db::BindValue> kept = BindPrompt::fromHistoryText(found.back().binds);
        QCOMPARE(int(kept.size()), 2);
        // The values are kept in the order the variables stand in the statement: name first, then
        // id.
        QCOMPARE(kept[0].text, QStringLiteral("' or 1=1 --"));
        QCOMPARE(kept[1].type, db::BindType::Number);
    }

    // A statement taken from the history brings the values it ran with.
    void historyBringsTheValuesBack()
    {
        w_sqlpad* pad = openPad(testdb::kSqlite);
        QVERIFY(pad);
        const QString sql = QStringLiteral("select name from emp where dept = :dept and id > :min");
        history::Entry entry;
        entry.ranAt = QDateTime::currentDateTime();
        entry.statement = sql;
        entry.binds = BindPrompt::historyText({ { QStringLiteral("dept"), db::BindType::Number, QStringLiteral("20") },
            { QStringLiteral("min"), db::BindType::Number, QStringLiteral("2") } });
        // The entry is written straight to the history and the statement has not been run, so the
        // values offered later can come only from this entry.
        history::record(entry);
        QList<history::Entry> found;
        // The entry must be findable before the history window opens and searches for it.
        QVERIFY(QTest::qWaitFor(
            [&] { return searchStore(QStringLiteral(":dept and id > :min"), found) && !found.isEmpty(); }, 10000));

        QTest::mouseClick(pad->cb_history, Qt::LeftButton);
        w_history* window = pad->iw_history;
        QVERIFY(window);
        window->sle_search->setText(QStringLiteral(":dept and id > :min"));
        // Waits for the search to be idle and for the single row together, as an idle window alone
        // may still show an earlier list.
        QVERIFY(QTest::qWaitFor(
            [window] { return !window->isSearching() && window->lv_history->topLevelItemCount() == 1; }, 10000));
        window->lv_history->setCurrentItem(window->lv_history->topLevelItem(0));
        QTest::mouseClick(window->cb_use, Qt::LeftButton);
        QCOMPARE(pad->mle_1->toPlainText(), sql);

        // Filled only by the handler; if no dialog came it would stay empty and the comparison
        // with "20,2" would fail.
        QString offered;
        ui::whenModal([&](QWidget* prompt) {
            offered
                = valueIn(prompt, QStringLiteral("dept")) + QLatin1Char(',') + valueIn(prompt, QStringLiteral("min"));
            QMetaObject::invokeMethod(prompt, "accept", Qt::QueuedConnection);
        });
        QTest::mouseClick(pad->cb_retrieve, Qt::LeftButton);
        workspace::waitForRetrieval(pad);
        QCOMPARE(offered, QStringLiteral("20,2"));
        // Dept 20 holds Blake (2) and Ford (3); id > 2 leaves Ford.
        QCOMPARE(pad->dw_1->rowCount(), 1L);
        QCOMPARE(pad->dw_1->getItem(1, 1).toString(), QStringLiteral("Ford"));
    }

    // Cancel runs nothing; a value its type cannot read keeps the dialog open, saying why.
    void cancelRunsNothingAndAWrongValueIsSaid()
    {
        w_sqlpad* pad = openPad(testdb::kSqlite);
        QVERIFY(pad);
        pad->mle_1->setPlainText(QStringLiteral("select id from emp where id = :id"));
        ui::whenModal([](QWidget* prompt) { QMetaObject::invokeMethod(prompt, "reject", Qt::QueuedConnection); });
        QTest::mouseClick(pad->cb_retrieve, Qt::LeftButton);
        workspace::waitForRetrieval(pad);
        QCOMPARE(pad->dw_1->rowCount(), 0L);

        QString problem;
        ui::whenModal([&](QWidget* prompt) {
            fill(prompt, QStringLiteral("id"), db::BindType::Date, QStringLiteral("yesterday"));
            // Called directly, unlike the other accepts, so the check of the value has finished
            // and st_problem can be read on the next line. The dialog must still be open
            // afterwards, as the same fields are then filled with a number and accepted.
            QMetaObject::invokeMethod(prompt, "accept", Qt::DirectConnection);
            problem = prompt->findChild<QLabel*>(QStringLiteral("st_problem"))->text();
            fill(prompt, QStringLiteral("id"), db::BindType::Number, QStringLiteral("3"));
            QMetaObject::invokeMethod(prompt, "accept", Qt::QueuedConnection);
        });
        QTest::mouseClick(pad->cb_retrieve, Qt::LeftButton);
        workspace::waitForRetrieval(pad);
        QVERIFY2(problem.contains(QLatin1String("not a date")), qPrintable(problem));
        QCOMPARE(pad->dw_1->rowCount(), 1L);
    }

    void explainShowsTheJoinAsATree_data() { testdb::addBackendRows(); }
    void explainShowsTheJoinAsATree()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        w_sqlpad* pad = openPad(backend);
        QVERIFY(pad);
        // Analyze is ticked for PostgreSQL only; the checks on analyzed and on the ActualRows
        // column below follow the same condition.
        pad->cbx_analyze->setChecked(backend == testdb::kPostgres);
        // The join of two tables is what gives the plan at least two nodes, and the variable makes
        // Explain ask for values too.
        pad->mle_1->setPlainText(
            QStringLiteral("select e.name, d.name from emp e join dept d on d.id = e.dept where e.name <> :n"));
        ui::whenModal([](QWidget* prompt) {
            fill(prompt, QStringLiteral("n"), db::BindType::Text, QStringLiteral("x"));
            QMetaObject::invokeMethod(prompt, "accept", Qt::QueuedConnection);
        });
        // Ctrl+E, as the button's tooltip says.
        pad->mle_1->setFocus();
        QTest::keyClick(pad->mle_1, Qt::Key_E, Qt::ControlModifier);
        QVERIFY(QTest::qWaitFor([pad] { return pad->iw_plan && pad->iw_plan->isVisible(); }, 20000));
        w_plan* plan = pad->iw_plan;
        QVERIFY(plan->tv_plan->topLevelItemCount() >= 1);
        QVERIFY(plan->plan().nodes.size() >= 2);
        QCOMPARE(plan->plan().analyzed, backend == testdb::kPostgres);
        // Row counts that were measured exist only in an analyzed plan, so the column is hidden
        // otherwise.
        QCOMPARE(plan->tv_plan->isColumnHidden(w_plan::ActualRows), backend != testdb::kPostgres);
        const QString first = plan->tv_plan->topLevelItem(0)->text(w_plan::Operation);
        QCOMPARE(first, plan->plan().nodes.front().operation);

        QTest::mouseClick(plan->cb_copy, Qt::LeftButton);
        // The copy starts with the statement, and the plan's text follows it.
        QVERIFY(QApplication::clipboard()->text().startsWith(pad->mle_1->toPlainText()));
        QVERIFY(QApplication::clipboard()->text().contains(first));

        const QString pdf = m_dir.filePath(QStringLiteral("plan.pdf"));
        // Sends the printout to a file instead of a printer. It is cleared right after the click
        // so that later print jobs are not caught by it.
        print::Job::setOutputOverride(pdf);
        QTest::mouseClick(plan->cb_print, Qt::LeftButton);
        print::Job::setOutputOverride(QString());
        QTRY_VERIFY(QFileInfo(pdf).size() > 0);
    }

    void analyzeOfADeleteRefused()
    {
        VT_REQUIRE_PG();
        w_sqlpad* pad = openPad(testdb::kPostgres);
        QVERIFY(pad);
        pad->cbx_analyze->setChecked(true);
        pad->mle_1->setPlainText(QStringLiteral("delete from emp where id = 1"));
        // Set before the click, as the box appears while Explain is running; the returned object
        // holds what the box said.
        auto box = ui::answerBox(1);
        QVERIFY(explain(pad));
        QVERIFY(box->shown);
        QVERIFY2(box->text.contains(QLatin1String("read-only transaction")), qPrintable(box->text));
        // A refused statement must leave no plan window, and the count below, asked through the
        // test database's own connection, shows that the row with id 1 is still there.
        QVERIFY(!pad->iw_plan);
        QCOMPARE(testdb::query(m_db->conn(), QStringLiteral("select count(*) from emp")), QStringList { "3" });
    }
};

QTEST_MAIN(TestSqlpadBinds)
#include "test_sqlpad_binds.moc"
