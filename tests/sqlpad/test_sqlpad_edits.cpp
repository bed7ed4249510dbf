// Edits in the SQL Workspace are never lost nor written twice, and no retrieval leaves the program
// stuck: failed commits, typed values that do not fit, unsaved edits at close and at a new
// retrieve, saves the grid cannot do now, and a workspace closed while its rows arrive.
#include "common/frame_fixture.h"
#include "common/grid_waits.h"
#include "common/lock_holder.h"
#include "common/test_database.h"
#include "common/ui_driver.h"
#include "common/workspace_driver.h"
#include "connect/connection_slots.h"
#include "globals/globals.h"
#include "platform/db/connection.h"
#include "platform/grid/data_window.h"
#include "platform/grid/db_error_box.h"
#include "platform/print/job.h"
#include "platform/runtime/runtime.h"
#include "sheets/grid_printing.h"
#include "sheets/query_grid.h"
#include "shell/w_frame.h"
#include "sqlpad/w_sqlpad.h"

#include <QAccessible>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>
#include <QtTest>
#include <sqlite3.h>

namespace {

const char* kSqliteSchema = "create table emp(id integer primary key, name text not null, n integer);"
                            "insert into emp values (1, 'King', 10), (2, 'Blake', 20);"
                            "create table big(id integer primary key, v text);"
                            "with recursive s(i) as (select 1 union all select i + 1 from s where i < 20000)"
                            " insert into big select i, 'row ' || i from s;";

const char* kPostgresSchema
    = "create table emp(id serial primary key, name text not null, n integer);"
      "insert into emp(id, name, n) values (1, 'King', 10), (2, 'Blake', 20);"
      "alter sequence emp_id_seq restart with 3;"
      // Checked only at COMMIT: the way to make a commit fail after a successful apply.
      "alter table emp add constraint emp_name_unique unique (name) deferrable initially deferred;";

// A SQLite connection of another program that keeps reading the file: while its transaction is
// open, a writer's COMMIT cannot take the file and fails as busy.
class SqliteReader {
public:
    explicit SqliteReader(const QString& path)
    {
        sqlite3_open(path.toUtf8().constData(), &m_handle);
        sqlite3_exec(m_handle, "begin; select count(*) from emp;", nullptr, nullptr, nullptr);
    }
    ~SqliteReader() { release(); }
    void release()
    {
        if (m_handle)
            sqlite3_close_v2(std::exchange(m_handle, nullptr));
    }

private:
    sqlite3* m_handle = nullptr;
};

}  // namespace

class TestSqlpadEdits : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    Globals m_globals;
    std::unique_ptr<ui::EndRecorder> m_ended;
    std::unique_ptr<w_frame> m_frame;
    std::unique_ptr<testdb::TestDatabase> m_db;
    db::Connection* m_slot = nullptr;
    std::vector<grid::DbErrorReport> m_reports;
    std::function<void()> m_onReport;

    bool useBackend(const QString& backend)
    {
        m_db = std::make_unique<testdb::TestDatabase>();
        const bool made = m_db->create(
            backend, QString::fromLatin1(backend == testdb::kPostgres ? kPostgresSchema : kSqliteSchema));
        if (!made)
            qWarning() << m_db->error();
        return made;
    }

    db::Connection* connectSlot() { return ui::connectSlotAsLogon(*m_db, QStringLiteral("SQLCA")); }

    w_sqlpad* openPad() { return workspace::open(m_frame->mdi_1, QStringLiteral("SQLCA")); }
    static void run(w_sqlpad* pad, const QString& sql) { workspace::run(pad, sql); }

    // A workspace on a database of the backend made from the schema; m_slot is its slot.
    w_sqlpad* workspaceOn(const QString& backend)
    {
        if (!useBackend(backend) || !(m_slot = connectSlot()))
            return nullptr;
        return openPad();
    }

    // A workspace on the backend's emp table, its rows retrieved; m_slot is its slot.
    w_sqlpad* workspaceOnEmp(const QString& backend)
    {
        w_sqlpad* pad = workspaceOn(backend);
        if (!pad)
            return nullptr;
        run(pad, QStringLiteral("select id, name, n from emp order by id"));
        return pad->dw_1->rowCount() == 2 ? pad : nullptr;
    }

    // What another session takes to hold off a save of emp: the table's lock on PostgreSQL, the
    // file's on SQLite.
    static QString lockHoldingOffSaves(const QString& backend)
    {
        return backend == testdb::kPostgres ? QStringLiteral("LOCK TABLE emp IN ACCESS EXCLUSIVE MODE NOWAIT")
                                            : QStringLiteral("BEGIN IMMEDIATE");
    }

    // A workspace on emp whose save of 11 as row 1's n waits on the lock holder takes for
    // another session; null when it does not come to wait.
    w_sqlpad* saveWaitingOnALock(const QString& backend, testdb::LockHolder& holder)
    {
        w_sqlpad* pad = workspaceOnEmp(backend);
        if (!pad || !pad->dw_1->setItem(1, QStringLiteral("n"), 11)
            || !holder.take(*m_db, lockHoldingOffSaves(backend)))
            return nullptr;
        m_frame->ue_save();
        return QTest::qWaitFor([&] { return pad->dw_1->isSaving() && m_slot->isBusy(); }) ? pad : nullptr;
    }

    // The first value of the first row, as another session sees it.
    QString seen(const QString& sql)
    {
        const std::unique_ptr<db::Connection> other = m_db->connect();
        const QStringList rows = other ? testdb::query(*other, sql) : QStringList { QStringLiteral("connect failed") };
        return rows.value(0);
    }

    // Opens the grid's context menu as a right click does and chooses the item.
    static void chooseFromGridMenu(grid::DataWindow* dw, const QString& item)
    {
        QTimer::singleShot(0, dw, [item] {
            auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!shown)
                return;
            for (QAction* action : shown->actions())
                if (action->text().remove(u'&') == item && action->isEnabled())
                    action->trigger();
            shown->close();
        });
        const QPoint at(5, 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, dw->viewport()->mapToGlobal(at));
        QApplication::sendEvent(dw->viewport(), &event);
    }

    // Opens the editor of a cell as a user does (F2) and types text into it.
    static QLineEdit* typeInto(w_sqlpad* pad, long row, int column, const QString& text)
    {
        pad->dw_1->setFocus();
        pad->dw_1->setCurrentIndex(pad->dw_1->model()->index(int(row - 1), column - 1));
        QTest::keyClick(pad->dw_1, Qt::Key_F2);
        QLineEdit* editor = openEditor(pad);
        if (editor) {
            editor->selectAll();
            QTest::keyClicks(editor, text);
        }
        return editor;
    }

    // The cell editor open now (editors closed earlier may linger until deleted).
    static QLineEdit* openEditor(w_sqlpad* pad)
    {
        for (QLineEdit* editor : pad->dw_1->viewport()->findChildren<QLineEdit*>())
            if (editor->isVisible())
                return editor;
        return nullptr;
    }
    static bool isEditing(w_sqlpad* pad) { return openEditor(pad) != nullptr; }

    // Leaves the workspace as the user does by action: "esc" in the statement, "close" (its
    // button), "close box", "exit" (the frame closed) or "retrieve" (Retrieve pressed).
    void closeBy(const QString& action, w_sqlpad* pad, QMdiSubWindow* sub)
    {
        if (action == QLatin1String("esc"))
            QTest::keyClick(pad->mle_1, Qt::Key_Escape);
        else if (action == QLatin1String("close"))
            QTest::mouseClick(pad->cb_close, Qt::LeftButton);
        else if (action == QLatin1String("close box"))
            sub->close();
        else if (action == QLatin1String("exit"))
            m_frame->close();
        else
            QTest::mouseClick(pad->cb_retrieve, Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_DOCUMENTS_DIR", m_dir.filePath(QStringLiteral("docs")).toUtf8());
        grid::setDbErrorHook([this](const grid::DbErrorReport& r) {
            m_reports.push_back(r);
            if (m_onReport)
                m_onReport();
        });
    }
    void init()
    {
        workspace::installFreshSlots(m_globals);
        m_ended = std::make_unique<ui::EndRecorder>();
        m_frame = std::make_unique<w_frame>();
        m_frame->show();
        m_reports.clear();
        m_onReport = nullptr;
    }
    void cleanup()
    {
        ui::cancelPendingModals();
        m_frame.reset();
        m_ended.reset();
        m_globals.sqlca.reset();
        m_db.reset();
        rt::setPointer(rt::Pointer::Normal);
    }

    // The grid's own ways to the hidden Insert and Delete: its context menu and Ctrl+Insert /
    // Ctrl+Delete, raising the frame's events on the sheet; the rows they make are saved.
    void insertAndDeleteRowsFromTheGrid_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("menu");
        for (const QString& backend : testdb::backends()) {
            QTest::newRow(qPrintable(backend + QStringLiteral(" keys"))) << backend << false;
            QTest::newRow(qPrintable(backend + QStringLiteral(" menu"))) << backend << true;
        }
    }
    void insertAndDeleteRowsFromTheGrid()
    {
        QFETCH(QString, backend);
        QFETCH(bool, menu);
        VT_REQUIRE_BACKEND(backend);
        w_sqlpad* pad = workspaceOnEmp(backend);
        QVERIFY(pad);
        grid::DataWindow* dw = pad->dw_1;
        dw->setFocus();
        auto command = [dw, menu](const QString& item, Qt::Key key) {
            if (menu)
                chooseFromGridMenu(dw, item);
            else
                QTest::keyClick(dw, key, Qt::ControlModifier);
        };
        command(QStringLiteral("Insert Row"), Qt::Key_Insert);
        QCOMPARE(dw->rowCount(), 3L);
        const long added = dw->getRow();
        QVERIFY(added > 0);
        QVERIFY(dw->setItem(added, QStringLiteral("name"), QStringLiteral("Newcomer")));
        dw->setCurrentIndex(dw->model()->index(0, 0));  // King
        command(QStringLiteral("Delete Row"), Qt::Key_Delete);
        QCOMPARE(dw->rowCount(), 3L);  // struck through until saved
        QVERIFY(dw->isDeleted(1));
        m_frame->ue_save();
        ui::waitForSave(dw);
        QCOMPARE(dw->rowCount(), 2L);
        QCOMPARE(m_reports.size(), size_t(0));
        QCOMPARE(seen(QStringLiteral("select count(*) from emp where name = 'King'")), QStringLiteral("0"));
        QCOMPARE(seen(QStringLiteral("select count(*) from emp where name = 'Newcomer'")), QStringLiteral("1"));
        // Save says what it did.
        QCOMPARE(rt::statusText(), QStringLiteral("2 rows saved."));
        m_frame->ue_save();
        QCOMPARE(rt::statusText(), QStringLiteral("Nothing to save."));
        QVERIFY(dw->setItem(1, QStringLiteral("name"), QStringLiteral("Renamed")));
        m_frame->ue_save();
        ui::waitForSave(dw);
        QCOMPARE(rt::statusText(), QStringLiteral("1 row saved."));
    }

    // SQLite: a reader holds the file; PostgreSQL: a deferred constraint fails.
    void failedCommitRollsBackAndSavingAgainWritesOnce_data() { testdb::addBackendRows(); }
    void failedCommitRollsBackAndSavingAgainWritesOnce()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        w_sqlpad* pad = workspaceOnEmp(backend);
        QVERIFY(pad);
        db::Connection* slot = m_slot;

        const bool sqlite = backend == QLatin1String("sqlite");
        // PostgreSQL: the same name twice fails the deferred unique check, at COMMIT only.
        QVERIFY(
            pad->dw_1->setItem(1, QStringLiteral("name"), sqlite ? QStringLiteral("Queen") : QStringLiteral("Blake")));
        m_frame->ue_insert();
        const long added = pad->dw_1->rowCount();
        QVERIFY(pad->dw_1->setItem(added, QStringLiteral("name"), QStringLiteral("Newcomer")));
        {
            std::unique_ptr<SqliteReader> reader;
            if (sqlite)
                reader = std::make_unique<SqliteReader>(m_db->server().mid(int(qstrlen("sqlite:"))));
            m_frame->ue_save();
            ui::waitForSave(pad->dw_1);
        }
        QCOMPARE(m_reports.size(), size_t(1));
        QVERIFY(!slot->inTransaction());
        QVERIFY2(pad->dw_1->getItem(added, QStringLiteral("id")).isNull(), "a key the database never kept");
        QVERIFY(pad->dw_1->hasChanges());
        QCOMPARE(seen(QStringLiteral("select count(*) from emp")), QStringLiteral("2"));

        if (!sqlite)
            QVERIFY(pad->dw_1->setItem(1, QStringLiteral("name"), QStringLiteral("Queen")));
        m_frame->ue_save();
        ui::waitForSave(pad->dw_1);
        QCOMPARE(m_reports.size(), size_t(1));
        QVERIFY(!pad->dw_1->hasChanges());
        QCOMPARE(seen(QStringLiteral("select name from emp where id = 1")), QStringLiteral("Queen"));
        QCOMPARE(seen(QStringLiteral("select count(*) from emp where name = 'Newcomer'")), QStringLiteral("1"));
        QCOMPARE(seen(QStringLiteral("select count(*) from emp")), QStringLiteral("3"));
    }

    void failedApplyRollsBackBeforeItsBox_data() { testdb::addBackendRows(); }
    void failedApplyRollsBackBeforeItsBox()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        w_sqlpad* pad = workspaceOnEmp(backend);
        QVERIFY(pad);
        db::Connection* slot = m_slot;
        // The first update succeeds and locks its row; the second finds its row changed.
        QVERIFY(pad->dw_1->setItem(1, QStringLiteral("n"), 11));
        QVERIFY(pad->dw_1->setItem(2, QStringLiteral("n"), 21));
        QVERIFY(m_db->run(QStringLiteral("update emp set n = 99 where id = 2")));
        bool transactionOpenAtTheBox = true;
        m_onReport = [&] { transactionOpenAtTheBox = slot->inTransaction(); };
        m_frame->ue_save();
        ui::waitForSave(pad->dw_1);
        QCOMPARE(m_reports.size(), size_t(1));
        QVERIFY(m_reports.front().text.contains(QStringLiteral("changed since it was retrieved")));
        QVERIFY(!transactionOpenAtTheBox);
        QCOMPARE(seen(QStringLiteral("select n from emp where id = 1")), QStringLiteral("10"));
        QCOMPARE(pad->dw_1->getItem(1, QStringLiteral("n")).toLongLong(), 11LL);
        QCOMPARE(pad->dw_1->getItem(2, QStringLiteral("n")).toLongLong(), 21LL);
    }

    void stopCancelsAStatementWaitingForALock()
    {
        VT_REQUIRE_PG();
        w_sqlpad* pad = workspaceOn(testdb::kPostgres);
        QVERIFY(pad);
        const std::unique_ptr<db::Connection> holder = m_db->connect();
        QVERIFY(holder);
        QVERIFY(waiting::execute(*holder, QStringLiteral("lock table emp in access exclusive mode")).ok());

        QTimer::singleShot(300, pad->cb_stop, [pad] { QTest::mouseClick(pad->cb_stop, Qt::LeftButton); });
        auto box = ui::answerBox(1);
        run(pad, QStringLiteral("select id, name from emp"));
        QVERIFY(box->shown);
        QVERIFY2(box->text.contains(QStringLiteral("cancel")), qPrintable(box->text));
        QCOMPARE(rt::pointer(), rt::Pointer::Normal);
        QCOMPARE(rt::statusText(), QStringLiteral("Ready."));

        QCOMPARE(waiting::rollback(*holder).code, 0L);
        run(pad, QStringLiteral("select id, name from emp"));
        QCOMPARE(pad->dw_1->rowCount(), 2L);
    }

    // Save pressed again while the first save waits for another session's lock: the second is
    // refused in the status line (no box that would hold the first one up), and once the lock is
    // gone the first save ends and the edit is stored once.
    void saveAgainDuringLockWaitIsRefusedInWords_data() { testdb::addBackendRows(); }
    void saveAgainDuringLockWaitIsRefusedInWords()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        testdb::LockHolder holder;
        w_sqlpad* pad = saveWaitingOnALock(backend, holder);
        QVERIFY(pad);
        QTest::qWait(200);  // the first save waits on the lock
        m_frame->ue_save();
        QCOMPARE(rt::statusText(), query_grid::kConnectionBusy);
        QVERIFY(pad->dw_1->isSaving());
        holder.release();
        ui::waitForSave(pad->dw_1);
        QVERIFY(m_reports.empty());
        QVERIFY(!pad->dw_1->hasChanges());
        QCOMPARE(seen(QStringLiteral("select n from emp where id = 1")), QStringLiteral("11"));
        QCOMPARE(seen(QStringLiteral("select count(*) from emp")), QStringLiteral("2"));
    }

    // A save waiting for another session's lock says so on the status line until it ends.
    void statusLineTellsOfASaveWaitingForALock_data() { testdb::addBackendRows(); }
    void statusLineTellsOfASaveWaitingForALock()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        testdb::LockHolder holder;
        w_sqlpad* pad = saveWaitingOnALock(backend, holder);
        QVERIFY(pad);
        const QString waiting = QStringLiteral("Saving changes, waiting for the database...");
        QCOMPARE(rt::statusText(), waiting);
        QTest::qWait(300);  // the save waits on the lock
        QVERIFY(pad->dw_1->isSaving());
        QCOMPARE(rt::statusText(), waiting);
        holder.release();
        ui::waitForSave(pad->dw_1);
        QVERIFY(m_reports.empty());
        QCOMPARE(rt::statusText(), QStringLiteral("1 row saved."));
    }

    // Window A reads a large result on the slot while window B saves an edit on it. A's retrieval
    // is never ended by B's save: SQLite saves beside it, and where the save would end it
    // (PostgreSQL streams one statement at a time) B asks, naming A: stop A's retrieval and save,
    // or cancel the save and keep the edit, A reading on to its last row.
    void saveBesideAnotherWindowsRetrieval_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("answer");  // 0: no question; 1: stop it and save; 2: cancel the save
        QTest::newRow("sqlite") << testdb::kSqlite << 0;
        QTest::newRow("postgresql stop it and save") << testdb::kPostgres << 1;
        QTest::newRow("postgresql cancel the save") << testdb::kPostgres << 2;
    }
    void saveBesideAnotherWindowsRetrieval()
    {
        QFETCH(QString, backend);
        QFETCH(int, answer);
        VT_REQUIRE_BACKEND(backend);
        const bool postgres = backend == testdb::kPostgres;
        w_sqlpad* b = workspaceOnEmp(backend);
        QVERIFY(b);
        QVERIFY(b->dw_1->setItem(1, QStringLiteral("n"), 11));
        w_sqlpad* a = openPad();
        // Rows that keep coming for seconds, many batches after the first.
        const QString large = postgres
            ? QStringLiteral("select i from generate_series(1, 1500) i where i < 700 or pg_sleep(0.004) is not null")
            : QStringLiteral("select a.id, a.v from big a cross join (select 1 from big limit 20) b");
        const long total = postgres ? 1500 : 400000;
        a->mle_1->setPlainText(large);
        QTest::mouseClick(a->cb_retrieve, Qt::LeftButton);
        QTRY_VERIFY(a->dw_1->rowCount() > 0);
        QVERIFY(a->dw_1->isRetrieving());

        m_frame->mdi_1->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(b->parentWidget()));
        auto box = ui::answerBox(answer);
        b->ue_save();
        QCOMPARE(box->shown, answer != 0);
        if (answer == 2) {
            QVERIFY2(rt::statusText().contains(QStringLiteral("\"%1\"").arg(a->windowTitle())),
                qPrintable(rt::statusText()));
        }
        if (answer != 0) {
            QVERIFY2(box->text.contains(QStringLiteral("\"%1\"").arg(a->windowTitle())), qPrintable(box->text));
            QVERIFY2(box->text.contains(QStringLiteral("Stop its retrieval and save, or cancel the save?")),
                qPrintable(box->text));
            QCOMPARE(
                box->buttons, QStringList({ QStringLiteral("&Stop It and Save"), QStringLiteral("&Cancel the Save") }));
        }
        ui::waitForSave(b->dw_1);
        workspace::waitForRetrieval(a);
        QVERIFY2(m_reports.empty(), qPrintable(m_reports.empty() ? QString() : m_reports.front().text));
        if (answer == 1) {
            const long kept = a->dw_1->rowCount();
            QVERIFY2(kept > 0 && kept < total, qPrintable(QString::number(kept)));
            QCOMPARE(a->st_retrieved->text(), QString::number(kept));
        } else {
            QCOMPARE(a->dw_1->rowCount(), total);
        }
        const bool saved = answer != 2;
        QCOMPARE(b->dw_1->hasChanges(), !saved);
        QCOMPARE(seen(QStringLiteral("select n from emp where id = 1")),
            saved ? QStringLiteral("11") : QStringLiteral("10"));
        if (!saved) {
            // Once A has its rows, the save goes through.
            b->ue_save();
            ui::waitForSave(b->dw_1);
            QCOMPARE(seen(QStringLiteral("select n from emp where id = 1")), QStringLiteral("11"));
        }
    }

    // Stop, or closing the window, while the connection waits on another session: in the describe
    // of a retrieval, in a save's update, in a save's commit. The wait ends at once, the connection
    // is left idle with no transaction, nothing was written, and the window (if it stays) keeps its
    // edit; nothing it used is freed under the wait (the AddressSanitizer build would say).
    void stopOrCloseDuringAWait_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("wait");
        QTest::addColumn<QString>("lock");
        QTest::addColumn<bool>("close");
        const QString pgLock = lockHoldingOffSaves(testdb::kPostgres);
        for (const bool close : { false, true }) {
            const char* how = close ? "close" : "stop";
            QTest::addRow("postgresql describe %s", how) << testdb::kPostgres << "describe" << pgLock << close;
            QTest::addRow("postgresql update %s", how) << testdb::kPostgres << "save" << pgLock << close;
            QTest::addRow("sqlite update %s", how)
                << testdb::kSqlite << "save" << lockHoldingOffSaves(testdb::kSqlite) << close;
            // A reader's shared lock lets the update through and holds off the commit.
            QTest::addRow("sqlite commit %s", how)
                << testdb::kSqlite << "save" << QStringLiteral("BEGIN; SELECT count(*) FROM emp") << close;
        }
    }
    void stopOrCloseDuringAWait()
    {
        QFETCH(QString, backend);
        QFETCH(QString, wait);
        QFETCH(QString, lock);
        QFETCH(bool, close);
        VT_REQUIRE_BACKEND(backend);
        QPointer<w_sqlpad> pad = workspaceOnEmp(backend);
        QVERIFY(pad);
        QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(pad->parentWidget());
        const bool saving = wait == QLatin1String("save");
        if (saving)
            QVERIFY(pad->dw_1->setItem(1, QStringLiteral("n"), 11));
        testdb::LockHolder holder;
        QVERIFY(holder.take(*m_db, lock));

        bool busyMeanwhile = false;
        QElapsedTimer sinceAction;
        QTimer::singleShot(300, pad, [&] {
            busyMeanwhile = m_slot->isBusy();
            sinceAction.start();
            if (!close)
                QTest::mouseClick(pad->cb_stop, Qt::LeftButton);
            else if (saving)
                QTimer::singleShot(0, sub, [&] { sub->close(); });  // "Save changes?": Discard
            else
                sub->close();
        });
        auto box = ui::answerBox(2);
        if (saving)
            m_frame->ue_save();
        else
            run(pad, QStringLiteral("select id, name from emp"));
        QTRY_VERIFY(!m_slot->isBusy());
        QVERIFY(busyMeanwhile);
        QVERIFY2(sinceAction.elapsed() < 2000, qPrintable(QString::number(sinceAction.elapsed())));
        QVERIFY(!m_slot->inTransaction());
        QCOMPARE(rt::pointer(), rt::Pointer::Normal);
        if (close) {
            QTRY_VERIFY(sub.isNull());
        } else {
            QVERIFY(pad);
            QCOMPARE(pad->dw_1->hasChanges(), saving);
        }
        holder.release();
        QCOMPARE(seen(QStringLiteral("select n from emp where id = 1")), QStringLiteral("10"));
        // The connection serves the next window as before.
        w_sqlpad* next = openPad();
        run(next, QStringLiteral("select id, name, n from emp order by id"));
        QCOMPARE(next->dw_1->rowCount(), 2L);
    }

    // The elapsed time is the whole wait the user saw, including a describe that waits for a lock.
    void elapsedTimeCoversTheWaitForALock()
    {
        VT_REQUIRE_PG();
        w_sqlpad* pad = workspaceOn(testdb::kPostgres);
        QVERIFY(pad);
        const std::unique_ptr<db::Connection> holder = m_db->connect();
        QVERIFY(holder);
        QVERIFY(waiting::execute(*holder, QStringLiteral("lock table emp in access exclusive mode")).ok());
        QTimer::singleShot(2100, pad, [&holder, pad] { (void)holder->rollbackAsync(pad); });
        run(pad, QStringLiteral("select id, name from emp"));
        QCOMPARE(pad->dw_1->rowCount(), 2L);
        const QString elapsed = pad->st_time->text();
        QVERIFY2(elapsed.endsWith(QStringLiteral(" seconds elapsed")), qPrintable(elapsed));
        QVERIFY2(elapsed.section(u' ', 0, 0).toInt() >= 2, qPrintable(elapsed));
    }

    // A fetch that fails after many rows keeps them on screen, and the count says so.
    void failedFetchShowsTheRowsKept_data() { testdb::addBackendRows(); }
    void failedFetchShowsTheRowsKept()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        w_sqlpad* pad = workspaceOn(backend);
        QVERIFY(pad);
        // Fails at row 15,000: division by zero on PostgreSQL, integer overflow on SQLite.
        const QString failing = backend == testdb::kPostgres
            ? QStringLiteral(
                "select case when i < 15000 then i else 1 / (i - i) end as v from generate_series(1, 20000) i")
            : QStringLiteral(
                "select case when id < 15000 then id else abs(-9223372036854775807 - 1) end as v from big");
        run(pad, failing);
        QCOMPARE(m_reports.size(), size_t(1));
        const long kept = pad->dw_1->rowCount();
        QVERIFY2(kept > 0 && kept < 15000, qPrintable(QString::number(kept)));
        QCOMPARE(pad->st_retrieved->text(), QString::number(kept));
        QCOMPARE(pad->st_1->text(), QStringLiteral("rows kept; the fetch failed"));
        QVERIFY(pad->st_1->isVisible());

        run(pad, QStringLiteral("select id from emp"));
        QCOMPARE(pad->st_retrieved->text(), QStringLiteral("2"));
        QCOMPARE(pad->st_1->text(), QStringLiteral("rows retrieved"));
    }

    void typedValueThatDoesNotFitIsRefusedAloud()
    {
        w_sqlpad* pad = workspaceOnEmp(testdb::kSqlite);
        QVERIFY(pad);

        // Enter keeps the editor open with the text, and says why.
        QLineEdit* editor = typeInto(pad, 1, 3, QStringLiteral("twelve"));
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(m_reports.size(), size_t(1));
        QCOMPARE(m_reports.front().title, QStringLiteral("Value Not Stored"));
        QVERIFY2(m_reports.front().text.contains(QStringLiteral("\"twelve\"")), qPrintable(m_reports.front().text));
        QVERIFY(isEditing(pad));
        QCOMPARE(editor->text(), QStringLiteral("twelve"));

        // Save while the editor holds it: refused too, and nothing is written.
        m_frame->ue_save();
        QCOMPARE(m_reports.size(), size_t(2));
        QVERIFY(isEditing(pad));
        QCOMPARE(seen(QStringLiteral("select n from emp where id = 1")), QStringLiteral("10"));

        // Esc gives up the edit only: the sheet stays, and the cell keeps its value.
        QTest::keyClick(editor, Qt::Key_Escape);
        QTRY_VERIFY(!isEditing(pad));
        QVERIFY(pad->isVisible());
        QCOMPARE(pad->dw_1->getItem(1, QStringLiteral("n")).toLongLong(), 10LL);

        // A value that fits goes in with Enter, and Esc right after it asks before closing.
        editor = typeInto(pad, 1, 3, QStringLiteral("12"));
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(pad->dw_1->getItem(1, QStringLiteral("n")).toLongLong(), 12LL);
        auto box = ui::answerBox(3);
        QTest::keyClick(pad->dw_1, Qt::Key_Escape);
        QVERIFY(box->shown);
        QVERIFY(pad->isVisible());
    }

    void unsavedEditsAreNeverDroppedWithoutAsking_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("answer");  // 1 Save, 2 Discard, 3 Cancel
        for (const char* action : { "close", "close box", "exit", "retrieve" }) {
            QTest::addRow("%s, save", action) << action << 1;
            QTest::addRow("%s, discard", action) << action << 2;
            QTest::addRow("%s, cancel", action) << action << 3;
        }
    }
    void unsavedEditsAreNeverDroppedWithoutAsking()
    {
        QFETCH(QString, action);
        QFETCH(int, answer);
        w_sqlpad* pad = workspaceOnEmp(testdb::kSqlite);
        QVERIFY(pad);
        const QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(pad->parentWidget());
        QVERIFY(pad->dw_1->setItem(1, QStringLiteral("name"), QStringLiteral("Queen")));

        auto box = ui::answerBox(answer);
        closeBy(action, pad, sub);
        if (action == QLatin1String("retrieve"))
            workspace::waitForRetrieval(pad);
        QVERIFY(box->shown);
        QCOMPARE(box->title, QStringLiteral("SQL Workspace"));
        QCOMPARE(box->text, QStringLiteral("Save changes?"));
        QCoreApplication::processEvents();

        const bool retrieving = action == QLatin1String("retrieve");
        const bool stays = answer == 3 || retrieving;
        QCOMPARE(!sub.isNull() && sub->isVisible(), stays);
        QCOMPARE(m_ended->count(), action == QLatin1String("exit") && answer != 3 ? 1 : 0);
        QCOMPARE(seen(QStringLiteral("select name from emp where id = 1")),
            answer == 1 ? QStringLiteral("Queen") : QStringLiteral("King"));
        if (stays)
            QCOMPARE(pad->dw_1->getItem(1, QStringLiteral("name")).toString(),
                answer == 2 ? QStringLiteral("King") : QStringLiteral("Queen"));
    }

    // Closing the workspace, or Exit, while its grid's Save As or printout runs asks first. Wait keeps the
    // window, and the program, until the file is written, then closes as asked; Cancel It closes
    // at once and leaves no file; Keep Open goes on with both.
    void closingWhileASaveAsOrPrintRuns_data()
    {
        QTest::addColumn<bool>("exit");
        QTest::addColumn<int>("answer");  // 1 Wait, 2 Cancel It, 3 Keep Open
        QTest::addColumn<bool>("printing");
        for (const bool exit : { false, true }) {
            const char* how = exit ? "exit" : "close";
            QTest::addRow("%s wait", how) << exit << 1 << false;
            QTest::addRow("%s cancel it", how) << exit << 2 << false;
            QTest::addRow("%s keep open", how) << exit << 3 << false;
        }
        QTest::addRow("close printing wait") << false << 1 << true;
        QTest::addRow("exit printing cancel it") << true << 2 << true;
    }
    void closingWhileASaveAsOrPrintRuns()
    {
        QFETCH(bool, exit);
        QFETCH(int, answer);
        QFETCH(bool, printing);
        const QPointer<w_sqlpad> pad = workspaceOn(testdb::kSqlite);
        QVERIFY(pad);
        const QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(pad->parentWidget());
        run(pad, QStringLiteral("select id, v from big order by id"));
        QCOMPARE(pad->dw_1->rowCount(), 20000L);
        const QString path = m_dir.filePath(QStringLiteral("rows.pdf"));
        QFile::remove(path);
        if (printing) {
            print::Job::setOutputOverride(path);
            QVERIFY(pad->dw_1->printThen({}));
            print::Job::setOutputOverride(QString());
        } else {
            ui::saveAsTo(path);
            QVERIFY(pad->dw_1->saveAs());
        }
        QVERIFY(pad->dw_1->isWriting());

        auto box = ui::answerBox(answer);
        if (exit)
            m_frame->close();
        else
            sub->close();
        QVERIFY(box->shown);
        const QString count = QLocale().toString(20000);
        QCOMPARE(box->text,
            printing ? QStringLiteral("Still printing %1 rows: wait, or cancel it?").arg(count)
                     : QStringLiteral("Still saving %1 rows to %2: wait, or cancel it?")
                           .arg(count, QDir::toNativeSeparators(path)));
        QCOMPARE(box->buttons,
            QStringList({ QStringLiteral("&Wait"), QStringLiteral("Cancel &It"), QStringLiteral("&Keep Open") }));
        if (answer == 2) {
            QTRY_VERIFY(sub.isNull() || !sub->isVisible());
            QCOMPARE(m_ended->count(), exit ? 1 : 0);
            QTRY_VERIFY(!QFileInfo::exists(path));
            return;
        }
        // The window stays while the file is written.
        QVERIFY(sub && sub->isVisible());
        QVERIFY(pad->dw_1->isWriting());
        QCOMPARE(m_ended->count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!pad || !pad->dw_1->isWriting(), 60000);
        QVERIFY(QFileInfo(path).size() > 0);
        if (answer == 1) {
            QTRY_VERIFY(sub.isNull() || !sub->isVisible());
            QCOMPARE(m_ended->count(), exit ? 1 : 0);
        } else {
            QCoreApplication::processEvents();
            QVERIFY(sub && sub->isVisible());
            QCOMPARE(m_ended->count(), 0);
        }
    }

    void escClosesWhatIsOpenInsideFirst_data()
    {
        QTest::addColumn<QString>("open");
        for (const char* open : { "find bar", "find bar, focus in the statement", "filter", "cell editor" })
            QTest::newRow(open) << open;
    }
    void escClosesWhatIsOpenInsideFirst()
    {
        QFETCH(QString, open);
        w_sqlpad* pad = workspaceOnEmp(testdb::kSqlite);
        QVERIFY(pad);
        const QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(pad->parentWidget());
        QWidget* findBar = nullptr;
        if (open.startsWith(QLatin1String("find bar"))) {
            pad->dw_1->setFocus();
            QTest::keyClick(pad->dw_1, Qt::Key_F, Qt::ControlModifier);
            findBar = pad->findChild<QWidget*>(QStringLiteral("find_bar"));
            QVERIFY(findBar && findBar->isVisible());
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Ki"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(pad->dw_1->currentIndex().row(), 0);
            if (open.endsWith(QLatin1String("statement")))
                pad->mle_1->setFocus();
        } else if (open == QLatin1String("filter")) {
            QVERIFY(pad->dw_1->filterByValue(1, 2));
            QCOMPARE(pad->dw_1->rowCount(), 1L);
            pad->dw_1->setFocus();
        } else {
            QVERIFY(typeInto(pad, 1, 2, QStringLiteral("Queen")));
        }

        // The first Esc closes that only, and the workspace stays with its statement and rows.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(!sub.isNull() && sub->isVisible());
        QVERIFY(!findBar || findBar->isHidden());
        QVERIFY(!pad->dw_1->isFiltered());
        QVERIFY(!isEditing(pad));
        QCOMPARE(pad->dw_1->rowCount(), 2L);
        QCOMPARE(pad->dw_1->getItem(1, QStringLiteral("name")).toString(), QStringLiteral("King"));
        QVERIFY(!pad->mle_1->toPlainText().isEmpty());

        // Then Esc reaches the workspace: its statement was run, its rows unchanged, so it closes.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(sub.isNull() || !sub->isVisible());
    }

    void findAndFilterBarsAreReachableByAccessibility()
    {
        w_sqlpad* pad = workspaceOnEmp(testdb::kSqlite);
        QVERIFY(pad);
        QVERIFY(pad->dw_1->filterByValue(1, 2));
        pad->dw_1->setFocus();
        QTest::keyClick(pad->dw_1, Qt::Key_F, Qt::ControlModifier);
        auto* field = pad->findChild<QLineEdit*>(QStringLiteral("find_text"));
        QVERIFY(field && field->hasFocus());

        // Every control of both bars, named, found by walking down from the workspace.
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(pad);
        QVERIFY(root);
        QList<QPair<QAccessible::Role, QString>> reached;
        std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int depth) {
            for (int i = 0; node && depth < 12 && i < node->childCount(); ++i) {
                QAccessibleInterface* child = node->child(i);
                if (!child)
                    continue;
                reached.append({ child->role(), child->text(QAccessible::Name) });
                walk(child, depth + 1);
            }
        };
        walk(root, 0);
        const QString filtered = QStringLiteral("Filtered on Name = \"King\": 1 of 2 rows shown.");
        for (const QPair<QAccessible::Role, QString>& wanted :
            QList<QPair<QAccessible::Role, QString>> { { QAccessible::EditableText, QStringLiteral("Find") },
                { QAccessible::CheckBox, QStringLiteral("Match case") },
                { QAccessible::Button, QStringLiteral("Previous") }, { QAccessible::Button, QStringLiteral("Next") },
                { QAccessible::Button, QStringLiteral("Clear Filter") }, { QAccessible::StaticText, filtered } })
            QVERIFY2(reached.contains(wanted), qPrintable(wanted.second));

        // The field's way up is the same as the way down: each parent lists its child.
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(field);
        while (node && node->object() != pad) {
            QAccessibleInterface* parent = node->parent();
            QVERIFY(parent);
            QVERIFY2(parent->indexOfChild(node) >= 0, qPrintable(parent->object()->objectName()));
            node = parent;
        }
        QVERIFY(node);

        // They still sit in a strip at the grid's foot, below its rows.
        auto* findBar = pad->findChild<QWidget*>(QStringLiteral("find_bar"));
        auto* filterBar = pad->findChild<QWidget*>(QStringLiteral("filter_bar"));
        const QRect grid(pad->dw_1->mapToGlobal(QPoint()), pad->dw_1->size());
        const int rowsEnd = pad->dw_1->viewport()->mapToGlobal(QPoint(0, pad->dw_1->viewport()->height())).y();
        for (QWidget* bar : { findBar, filterBar }) {
            QVERIFY(bar && bar->isVisible());
            const QRect at(bar->mapToGlobal(QPoint()), bar->size());
            QVERIFY(grid.contains(at));
            QVERIFY(at.top() >= rowsEnd);
        }
    }

    void typedStatementAsksBeforeItIsDropped_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("answer");  // 2 Discard, 3 Cancel
        for (const char* action : { "esc", "close", "close box", "exit" }) {
            QTest::addRow("%s, discard", action) << action << 2;
            QTest::addRow("%s, cancel", action) << action << 3;
        }
    }
    void typedStatementAsksBeforeItIsDropped()
    {
        QFETCH(QString, action);
        QFETCH(int, answer);
        w_sqlpad* pad = workspaceOn(testdb::kSqlite);
        QVERIFY(pad);
        const QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(pad->parentWidget());
        pad->mle_1->setFocus();
        QTest::keyClicks(pad->mle_1, QStringLiteral("select name from emp where n > 10"));

        auto box = ui::answerBox(answer);
        closeBy(action, pad, sub);
        QVERIFY(box->shown);
        QCOMPARE(box->title, QStringLiteral("SQL Workspace"));
        QCOMPARE(box->text,
            QStringLiteral("The statement you typed was neither run nor saved. Save it to a file before closing?"));
        QCoreApplication::processEvents();
        const bool stays = answer == 3;
        QCOMPARE(!sub.isNull() && sub->isVisible(), stays);
        QCOMPARE(m_ended->count(), action == QLatin1String("exit") && !stays ? 1 : 0);
        if (stays)
            QCOMPARE(pad->mle_1->toPlainText(), QStringLiteral("select name from emp where n > 10"));
    }

    void statementRunClosesWithoutAskingUntilTypedAgain()
    {
        w_sqlpad* pad = workspaceOn(testdb::kSqlite);
        QVERIFY(pad);
        const QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(pad->parentWidget());
        pad->mle_1->setFocus();
        QTest::keyClicks(pad->mle_1, QStringLiteral("select id from emp"));
        QTest::keyClick(pad->mle_1, Qt::Key_Return, Qt::ControlModifier);
        workspace::waitForRetrieval(pad);
        QCOMPARE(pad->dw_1->rowCount(), 2L);
        QTest::keyClicks(pad->mle_1, QStringLiteral(" order by id"));
        auto typedAgain = ui::answerBox(3);
        QTest::mouseClick(pad->cb_close, Qt::LeftButton);
        QVERIFY(typedAgain->shown);
        QVERIFY(!sub.isNull() && sub->isVisible());

        QTest::mouseClick(pad->cb_retrieve, Qt::LeftButton);
        workspace::waitForRetrieval(pad);
        auto none = ui::answerBox(3);
        QTest::mouseClick(pad->cb_close, Qt::LeftButton);
        QTRY_VERIFY(sub.isNull() || !sub->isVisible());
        QVERIFY(!none->shown);
    }

    void cleanSheetClosesWithoutAsking()
    {
        w_sqlpad* pad = workspaceOn(testdb::kSqlite);
        QVERIFY(pad);
        const QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(pad->parentWidget());
        run(pad, QStringLiteral("select id, name from emp"));
        auto box = ui::answerBox(3);
        QTest::mouseClick(pad->cb_retrieve, Qt::LeftButton);
        QTest::mouseClick(pad->cb_close, Qt::LeftButton);
        QTRY_VERIFY(sub.isNull() || !sub->isVisible());
        QVERIFY(!box->shown);
    }

    void saveThatCannotRunNowSaysWhy()
    {
        w_sqlpad* pad = workspaceOn(testdb::kSqlite);
        QVERIFY(pad);

        m_frame->ue_insert();
        m_frame->ue_save();
        QCOMPARE(m_reports.size(), size_t(1));
        QVERIFY2(m_reports.back().text.contains(QStringLiteral("Retrieve them before saving")),
            qPrintable(m_reports.back().text));

        // While rows arrive the connection works for the window: Save and Retrieve are refused in
        // the status line, never with a database box.
        pad->mle_1->setPlainText(QStringLiteral("select id, v from big"));
        QString saying, sayingOnRetrieve;
        pad->dw_1->setRetrieveRowHandler([&](long row) {
            if (row == 10) {
                m_frame->ue_save();
                saying = rt::statusText();
                QTest::mouseClick(pad->cb_retrieve, Qt::LeftButton);
                sayingOnRetrieve = rt::statusText();
            }
            return row == 10 ? 1 : 0;
        });
        QTest::mouseClick(pad->cb_retrieve, Qt::LeftButton);
        workspace::waitForRetrieval(pad);
        QCOMPARE(m_reports.size(), size_t(1));
        QCOMPARE(saying, query_grid::kConnectionBusy);
        QCOMPARE(sayingOnRetrieve, query_grid::kConnectionBusy);
        QCOMPARE(pad->dw_1->rowCount(), 10L);
    }

    void closingWhileRowsArriveLeavesNothingBusy()
    {
        w_sqlpad* pad = workspaceOn(testdb::kSqlite);
        QVERIFY(pad);
        QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(pad->parentWidget());
        pad->mle_1->setPlainText(QStringLiteral("select id, v from big"));
        pad->dw_1->setRetrieveRowHandler([&sub](long row) {
            if (row == 100)
                delete sub.data();  // the sheet goes while the grid still fetches
            return 0;
        });
        QTest::mouseClick(pad->cb_retrieve, Qt::LeftButton);
        QTRY_VERIFY(sub.isNull());
        QCOMPARE(rt::pointer(), rt::Pointer::Normal);
        QCOMPARE(rt::statusText(), QStringLiteral("Ready."));
    }

    void whereAPrintoutWentStaysVisible()
    {
        w_sqlpad* pad = workspaceOn(testdb::kSqlite);
        QVERIFY(pad);
        run(pad, QStringLiteral("select id, name from emp order by id"));
        const QString pdf = m_dir.filePath(QStringLiteral("report.pdf"));
        print::Job::setOutputOverride(pdf);
        grid_printing::printMonitor(QStringLiteral("dw_2"), { pad->dw_1 }, { QStringLiteral("EMP.ID = '1'") });
        print::Job::setOutputOverride(QString());
        QTRY_VERIFY(!pad->dw_1->isWriting());
        QCOMPARE(rt::statusText(), QStringLiteral("Ready."));
        QVERIFY2(rt::statusNote().contains(QDir::toNativeSeparators(pdf)), qPrintable(rt::statusNote()));
        auto* note = m_frame->statusBar()->findChild<QLabel*>(QStringLiteral("status_note"));
        QVERIFY(note && note->isVisible());
        QVERIFY(note->text().contains(QDir::toNativeSeparators(pdf)));
    }
};

QTEST_MAIN(TestSqlpadEdits)
#include "test_sqlpad_edits.moc"
