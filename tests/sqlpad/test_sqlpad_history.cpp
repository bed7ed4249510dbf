// The statement history of the SQL Workspace, through the real window: what is kept of each
// statement run (its connection without the password, rows, outcome), that it outlasts the
// program, the History window's search and Use, the setting that turns it off, and a history
// file that cannot be written, which must not touch the statements run.
#include "common/frame_fixture.h"
#include "common/test_database.h"
#include "common/ui_driver.h"
#include "common/workspace_driver.h"
#include "connect/connection_slots.h"
#include "history/history_store.h"
#include "history/w_history.h"
#include "platform/db/connection.h"
#include "platform/db/program_settings.h"
#include "platform/grid/data_window.h"
#include "platform/runtime/runtime.h"
#include "shell/w_frame.h"
#include "sqlpad/w_sqlpad.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QtTest>

namespace {

const QString kEmp = QStringLiteral("create table emp(id integer primary key, name text not null);"
                                    "insert into emp values (1, 'King'), (2, 'Blake'), (3, 'Ford');");

// Rows after which a case presses Stop.
constexpr long kStopRow = 50;

// More rows than any case waits for.
QString manyRows(const QString& backend)
{
    return backend == testdb::kPostgres
        ? QStringLiteral("select i from generate_series(1, 100000) i")
        : QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000)"
                         " select i from n");
}

// The newest entries of store whose statement holds text, once every entry added before is in.
bool searchStore(history::HistoryStore& store, const QString& text, QList<history::Entry>& found)
{
    auto answer = std::make_shared<std::optional<history::Found>>();
    (void)store.search(text, [answer](const history::Found& f) { *answer = f; });
    if (!QTest::qWaitFor([answer] { return answer->has_value(); }, 10000))
        return false;
    found = answer->value().entries;
    return answer->value().error.isEmpty();
}

// Every byte SQLite keeps of the history: the file, its write-ahead log and its index.
QByteArray historyBytes()
{
    QByteArray bytes;
    for (const QString& suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") }) {
        QFile file(history::defaultPath() + suffix);
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll();
    }
    return bytes;
}

void removeHistoryFiles()
{
    const QString path = history::defaultPath();
    QDir(path).removeRecursively();
    for (const QString& suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") })
        QFile::remove(path + suffix);
}

void setHistoryEnabled(bool on)
{
    QSettings settings(db::programSettingsPath(), QSettings::IniFormat);
    if (on)
        settings.remove(QStringLiteral("history/enabled"));
    else
        settings.setValue(QStringLiteral("history/enabled"), false);
    settings.sync();
}

}  // namespace

class TestSqlpadHistory : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    ui::FrameFixture m_fx;
    std::unique_ptr<testdb::TestDatabase> m_db;

    // A workspace on SQLCA, connected to a fresh emp table of backend.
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

    // The workspace's History window, opened by its button, with its first search done.
    static w_history* openHistory(w_sqlpad* pad)
    {
        QTest::mouseClick(pad->cb_history, Qt::LeftButton);
        w_history* window = pad->iw_history;
        if (window && QTest::qWaitFor([window] { return !window->isSearching(); }, 10000))
            return window;
        return nullptr;
    }

    static QStringList shownStatements(const w_history* window)
    {
        QStringList statements;
        for (int i = 0; i < window->lv_history->topLevelItemCount(); ++i)
            statements << window->lv_history->topLevelItem(i)->text(w_history::Statement);
        return statements;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
    }
    void init() { m_fx.start(); }
    void cleanup()
    {
        m_fx.stop();
        m_db.reset();
        setHistoryEnabled(true);
    }

    // A file that is not a database and a folder where the file should be cost the entry and put
    // one line on the status line; the statement itself is untouched. Once the file comes right,
    // entries are kept again.
    void anUnwritableHistoryLeavesStatementsAlone_data()
    {
        QTest::addColumn<bool>("folderInItsPlace");
        QTest::newRow("damaged file") << false;
        QTest::newRow("a folder in its place") << true;
    }
    void anUnwritableHistoryLeavesStatementsAlone()
    {
        QFETCH(bool, folderInItsPlace);
        const QString path = history::defaultPath();
        removeHistoryFiles();
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        auto restore = qScopeGuard(removeHistoryFiles);
        if (folderInItsPlace) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile damaged(path);
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            damaged.write(QByteArray(8192, 'x'));
        }

        w_sqlpad* pad = openPad(testdb::kSqlite);
        QVERIFY(pad);
        workspace::run(pad, QStringLiteral("select id, name from emp"));
        QCOMPARE(pad->dw_1->rowCount(), 3L);
        QVERIFY(m_fx.boxes->reports.isEmpty());
        QTRY_VERIFY2(rt::statusText().startsWith(QStringLiteral("The statement history was not saved: ")),
            qPrintable(rt::statusText()));

        removeHistoryFiles();
        QVERIFY(!QFileInfo::exists(path));
        workspace::run(pad, QStringLiteral("select name from emp where id = 2"));
        QList<history::Entry> found;
        QVERIFY(searchStore(history::HistoryStore::program(), QStringLiteral("where id = 2"), found));
        QCOMPARE(found.size(), 1);
        restore.dismiss();
    }

    // A statement that returns rows, one the database refuses and one stopped: each is kept with
    // the connection's database and login ID, and the password is in none of the file's bytes.
    void statementsAreKeptWithTheirConnection_data() { testdb::addBackendRows(); }
    void statementsAreKeptWithTheirConnection()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
        w_sqlpad* pad = openPad(backend);
        QVERIFY(pad);
        const db::Connection* slot = sqlca_slots::byName(QStringLiteral("SQLCA"));

        workspace::run(pad, QStringLiteral("select id, name from emp order by id"));
        QCOMPARE(pad->dw_1->rowCount(), 3L);
        auto box = ui::answerBox(1);
        workspace::run(pad, QStringLiteral("select * from no_such_table"));
        QVERIFY(box->shown);
        pad->dw_1->setRetrieveRowHandler([pad](long row) {
            if (row == kStopRow)
                QTest::mouseClick(pad->cb_stop, Qt::LeftButton);
            return pad->perRowRule(row);
        });
        workspace::run(pad, manyRows(backend));
        QCOMPARE(pad->dw_1->rowCount(), kStopRow);

        QList<history::Entry> found;
        QVERIFY(searchStore(history::HistoryStore::program(), QString(), found));
        QVERIFY(found.size() >= 3);
        const history::Entry& stopped = found.at(0);
        const history::Entry& failed = found.at(1);
        const history::Entry& succeeded = found.at(2);
        QCOMPARE(stopped.statement, manyRows(backend));
        QCOMPARE(stopped.outcome, history::Outcome::Stopped);
        QCOMPARE(stopped.rows, qint64(kStopRow));
        QCOMPARE(failed.statement, QStringLiteral("select * from no_such_table"));
        QCOMPARE(failed.outcome, history::Outcome::Failed);
        QVERIFY2(failed.message.contains(QStringLiteral("no_such_table")), qPrintable(failed.message));
        QCOMPARE(succeeded.statement, QStringLiteral("select id, name from emp order by id"));
        QCOMPARE(succeeded.outcome, history::Outcome::Succeeded);
        QCOMPARE(succeeded.rows, qint64(3));
        for (const history::Entry& entry : { stopped, failed, succeeded }) {
            QCOMPARE(entry.server, sqlca_slots::dataSource(slot));
            QCOMPARE(entry.login, m_db->logon().user);
            QVERIFY(entry.ranAt >= started && entry.ranAt <= QDateTime::currentDateTime());
            QVERIFY(entry.seconds >= 0);
        }

        const QByteArray bytes = historyBytes();
        QVERIFY(!m_db->logon().password.isEmpty());
        QVERIFY(bytes.contains(m_db->logon().user.toUtf8()));
        QVERIFY(!bytes.contains(m_db->logon().password.toUtf8()));
        // Nobody but the user reads the file.
        QCOMPARE(QFile::permissions(history::defaultPath()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        // The window shows the same, newest first.
        w_history* window = openHistory(pad);
        QVERIFY(window);
        const QTreeWidgetItem* refused = window->lv_history->topLevelItem(1);
        QVERIFY(refused);
        QCOMPARE(refused->text(w_history::Statement), failed.statement);
        QVERIFY(refused->text(w_history::Outcome).startsWith(QStringLiteral("Error: ")));
        QVERIFY(refused->text(w_history::Connection).endsWith(sqlca_slots::dataSource(slot)));
    }

    // Closing every window leaves the entries in the file, where a store opened afresh, as the
    // program's next start opens it, finds them.
    void historySurvivesARestart()
    {
        w_sqlpad* pad = openPad(testdb::kSqlite);
        QVERIFY(pad);
        const QString sql = QStringLiteral("select name as kept_across_restarts from emp");
        workspace::run(pad, sql);
        QList<history::Entry> found;
        QVERIFY(searchStore(history::HistoryStore::program(), sql, found));
        m_fx.stop();

        history::HistoryStore reopened(history::defaultPath());
        QVERIFY(searchStore(reopened, QStringLiteral("KEPT_ACROSS"), found));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.at(0).statement, sql);
        QCOMPARE(found.at(0).rows, qint64(3));
        QCOMPARE(found.at(0).outcome, history::Outcome::Succeeded);
    }

    // A file keeps its newest entries only.
    void onlyTheNewestEntriesAreKept()
    {
        history::HistoryStore store(m_dir.filePath(QStringLiteral("small/history.sqlite")), 2);
        for (const char* sql : { "select 1", "select 2", "select 3" }) {
            history::Entry entry;
            entry.ranAt = QDateTime::currentDateTime();
            entry.statement = QString::fromLatin1(sql);
            store.add(entry);
        }
        QList<history::Entry> found;
        QVERIFY(searchStore(store, QString(), found));
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.at(0).statement, QStringLiteral("select 3"));
        QCOMPARE(found.at(1).statement, QStringLiteral("select 2"));
    }

    // Typing in the search field narrows the list to the statements holding the text, in any case,
    // newest first.
    void searchFindsStatementsByText_data()
    {
        QTest::addColumn<QStringList>("run");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("any case") << QStringList { "select 'lighthouse' as w", "select 'harbour' as w" } << "LightHouse"
                                  << QStringList { "select 'lighthouse' as w" };
        QTest::newRow("newest first") << QStringList { "select 'kestrel one' as w", "select 'kestrel two' as w" }
                                      << "kestrel"
                                      << QStringList { "select 'kestrel two' as w", "select 'kestrel one' as w" };
        QTest::newRow("nothing found") << QStringList { "select 'osprey' as w" } << "albatross" << QStringList {};
    }
    void searchFindsStatementsByText()
    {
        QFETCH(QStringList, run);
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        w_sqlpad* pad = openPad(testdb::kSqlite);
        QVERIFY(pad);
        for (const QString& sql : run)
            workspace::run(pad, sql);
        w_history* window = openHistory(pad);
        QVERIFY(window);
        QVERIFY(shownStatements(window).startsWith(run.constLast()));

        QTest::keyClicks(window->sle_search, typed);
        QTRY_COMPARE(shownStatements(window), shown);
        QTRY_VERIFY(!window->isSearching());
        QVERIFY(window->st_note->text().contains(QString::number(shown.size())));
    }

    // The chosen statement replaces the editor's text as an edit: Ctrl+Z brings the text back.
    void aChosenStatementGoesIntoTheEditor_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("Enter in the search field") << "enter"
                                                   << "alpha"
                                                   << "select 'alpha' as w";
        QTest::newRow("Enter in the list") << "down enter"
                                           << ""
                                           << "select 'bravo' as w";
        QTest::newRow("double-click") << "double-click"
                                      << ""
                                      << "select 'charlie' as w";
        QTest::newRow("Use") << "use"
                             << ""
                             << "select 'charlie' as w";
    }
    void aChosenStatementGoesIntoTheEditor()
    {
        QFETCH(QString, how);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        w_sqlpad* pad = openPad(testdb::kSqlite);
        QVERIFY(pad);
        for (const char* sql : { "select 'alpha' as w", "select 'bravo' as w", "select 'charlie' as w" })
            workspace::run(pad, QString::fromLatin1(sql));
        const QString before = QStringLiteral("select 'typed before' as w");
        pad->mle_1->setPlainText(before);

        const QPointer<w_history> window = openHistory(pad);
        QVERIFY(window);
        if (!typed.isEmpty()) {
            QTest::keyClicks(window->sle_search, typed);
            QTRY_COMPARE(window->currentStatement(), chosen);
            QTRY_VERIFY(!window->isSearching());
        }
        if (how == QLatin1String("enter")) {
            QTest::keyClick(window->sle_search, Qt::Key_Return);
        } else if (how == QLatin1String("down enter")) {
            QTest::keyClick(window->sle_search, Qt::Key_Down);
            QCOMPARE(window->currentStatement(), chosen);
            window->lv_history->setFocus();
            QTest::keyClick(window->lv_history, Qt::Key_Return);
        } else if (how == QLatin1String("double-click")) {
            const QRect row = window->lv_history->visualItemRect(window->lv_history->topLevelItem(0));
            // As the system delivers it: a click, then the second press as a double-click.
            QTest::mouseClick(window->lv_history->viewport(), Qt::LeftButton, {}, row.center());
            QTest::mouseDClick(window->lv_history->viewport(), Qt::LeftButton, {}, row.center());
        } else {
            QTest::mouseClick(window->cb_use, Qt::LeftButton);
        }
        QCOMPARE(pad->mle_1->toPlainText(), chosen);
        QTRY_VERIFY(!window);

        QTest::keyClick(pad->mle_1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(pad->mle_1->toPlainText(), before);
    }

    // With history/enabled false nothing is written, and the History window says so.
    void historyOffKeepsNothing()
    {
        setHistoryEnabled(false);
        QVERIFY(!history::isEnabled());
        w_sqlpad* pad = openPad(testdb::kSqlite);
        QVERIFY(pad);
        const QString sql = QStringLiteral("select name as while_history_is_off from emp");
        workspace::run(pad, sql);
        QCOMPARE(pad->dw_1->rowCount(), 3L);

        QList<history::Entry> found;
        QVERIFY(searchStore(history::HistoryStore::program(), sql, found));
        QVERIFY(found.isEmpty());
        QVERIFY(!historyBytes().contains(sql.toUtf8()));
        w_history* window = openHistory(pad);
        QVERIFY(window);
        QVERIFY2(
            window->st_note->text().startsWith(QStringLiteral("History is off")), qPrintable(window->st_note->text()));
    }
};

QTEST_MAIN(TestSqlpadHistory)
#include "test_sqlpad_history.moc"
