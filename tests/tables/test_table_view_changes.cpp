// Changes in the Single Table View and the SQL Workspace on SQLite and PostgreSQL as a user makes
// them: undone and redone through the frame's Edit menu, deleted rows shown until saved, results
// that cannot be saved read-only with their sentence, and values chosen from a drop-down.
#include "common/frame_fixture.h"
#include "common/grid_test.h"
#include "common/grid_waits.h"
#include "common/test_database.h"
#include "common/ui_driver.h"
#include "common/workspace_driver.h"
#include "connect/connection_slots.h"
#include "platform/db/connection.h"
#include "platform/grid/cell_delegate.h"
#include "platform/grid/row_store.h"
#include "shell/w_frame.h"
#include "sqlpad/w_sqlpad.h"
#include "tables/table_view_driver.h"
#include "tables/w_oracle.h"

#include <QComboBox>
#include <QLabel>
#include <QtTest>

namespace {

QString schema(const QString& backend)
{
    QString sql = QStringLiteral("create table three(id integer primary key, name varchar(20));"
                                 "insert into three values (1, 'King'), (2, 'Blake'), (3, 'Clark');"
                                 "create table other(id integer primary key, three_id integer);"
                                 "insert into other values (10, 1);"
                                 "create view v_names as select name, count(*) as n from three group by name;"
                                 "create table flags(id integer primary key, done boolean);"
                                 "insert into flags values (1, false);");
    if (backend == testdb::kPostgres)
        sql += QStringLiteral("create type mpaa_rating as enum ('G', 'PG', 'PG-13', 'R', 'NC-17');"
                              "create table film(film_id integer primary key, title text, rating mpaa_rating);"
                              "insert into film values (1, 'Academy Dinosaur', 'PG');");
    return sql;
}

// Opens the cell's editor as F2 does.
QWidget* openEditor(grid::DataWindow* dw, long row, int column)
{
    dw->setFocus();
    dw->setCurrentIndex(dw->model()->index(int(row - 1), column - 1));
    QTest::keyClick(dw, Qt::Key_F2);
    return dw->indexWidget(dw->currentIndex());
}

}  // namespace

class TestTableViewChanges : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    ui::FrameFixture m_fx;
    std::unique_ptr<testdb::TestDatabase> m_db;

    bool connectSlot(const QString& backend)
    {
        m_db = std::make_unique<testdb::TestDatabase>();
        if (!m_db->create(backend, schema(backend))) {
            qWarning("%s", qPrintable(m_db->error()));
            return false;
        }
        return ui::connectSlotAsLogon(*m_db, QStringLiteral("SQLCA")) != nullptr;
    }

    w_tbl_view* viewOn(const QString& backend, const QString& table)
    {
        if (!connectSlot(backend))
            return nullptr;
        str_sqlca record;
        record.s_dsn = QStringLiteral("test");
        record.s_sqlca = QStringLiteral("SQLCA");
        w_tbl_view* view = tableview::open(m_fx.frame->mdi_1, QStringLiteral("w_oracle"), QVariant::fromValue(record));
        return view && tableview::clickTable(view, QStringLiteral("table_name"), table) ? view : nullptr;
    }

    QStringList seen(const QString& sql)
    {
        const std::unique_ptr<db::Connection> other = m_db->connect();
        return other ? testdb::query(*other, sql) : QStringList { m_db->error() };
    }

    void save(grid::DataWindow* dw)
    {
        m_fx.frame->ue_save();
        ui::waitForSave(dw);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_DOCUMENTS_DIR", m_dir.filePath(QStringLiteral("docs")).toUtf8());
    }
    void init() { m_fx.start(); }
    void cleanup()
    {
        m_fx.stop();
        m_db.reset();
    }

    // An insert, an edit and a delete, undone back to the edit and redone once: the save writes
    // exactly the insert and the edit, and a value typed back to its original writes nothing.
    void undoThenSaveWritesWhatIsLeft_data() { testdb::addBackendRows(); }
    void undoThenSaveWritesWhatIsLeft()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        w_tbl_view* view = viewOn(backend, QStringLiteral("three"));
        QVERIFY(view);
        grid::DataWindow* dw = view->dw_1;
        QVERIFY(dw->setSort(QStringLiteral("id A")).ok());
        dw->sort();

        m_fx.frame->ue_insert();
        const long added = dw->getRow();
        QCOMPARE(added, 4L);
        QVERIFY(dw->setItem(added, QStringLiteral("id"), 4));
        QVERIFY(dw->setItem(added, QStringLiteral("name"), QStringLiteral("Ford")));
        QVERIFY(dw->setItem(1, QStringLiteral("name"), QStringLiteral("Queen")));
        QVERIFY(dw->setItem(3, QStringLiteral("name"), QStringLiteral("Smith")));
        QVERIFY(dw->setItem(3, QStringLiteral("name"), QStringLiteral("Clark")));
        QCOMPARE(dw->modifiedCount(), 2L);
        dw->scrollToRow(2);
        m_fx.frame->ue_delete();
        QVERIFY(dw->isDeleted(2));

        m_fx.frame->ue_undo();  // the delete
        QVERIFY(!dw->isDeleted(2));
        m_fx.frame->ue_undo();  // Clark typed back
        m_fx.frame->ue_undo();  // Smith
        m_fx.frame->ue_undo();  // Queen
        QCOMPARE(dw->getItem(1, QStringLiteral("name")).toString(), QStringLiteral("King"));
        m_fx.frame->ue_undo();  // Ford
        QVERIFY(dw->getItem(added, QStringLiteral("name")).isNull());
        m_fx.frame->ue_redo();
        m_fx.frame->ue_redo();
        QCOMPARE(dw->getItem(1, QStringLiteral("name")).toString(), QStringLiteral("Queen"));
        QCOMPARE(dw->rowCount(), 4L);
        QCOMPARE(dw->deletedCount(), 0L);

        save(dw);
        QVERIFY2(m_fx.boxes->reports.isEmpty(), qPrintable(m_fx.boxes->texts().join('\n')));
        QCOMPARE(seen(QStringLiteral("select name from three order by id")),
            (QStringList { "Queen", "Blake", "Clark", "Ford" }));
        QVERIFY(!dw->hasChanges());
        QVERIFY(!dw->canUndo());
    }

    // Undo, then Revert Row and Revert All from the grid's menu give the rows back as retrieved.
    void revertGivesTheRowsBack_data() { testdb::addBackendRows(); }
    void revertGivesTheRowsBack()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        w_tbl_view* view = viewOn(backend, QStringLiteral("three"));
        QVERIFY(view);
        grid::DataWindow* dw = view->dw_1;
        const long king = tableview::rowOf(dw, "name", "King");
        const long blake = tableview::rowOf(dw, "name", "Blake");
        QVERIFY(dw->setItem(king, QStringLiteral("name"), QStringLiteral("Queen")));
        QVERIFY(dw->deleteRow(blake));
        QVERIFY(dw->insertRow(0) > 0);
        QVERIFY(dw->revertRow(king));
        QCOMPARE(dw->getItem(king, QStringLiteral("name")).toString(), QStringLiteral("King"));
        QVERIFY(dw->isDeleted(blake));
        QVERIFY(dw->revertAll());
        QCOMPARE(dw->rowCount(), 3L);
        QVERIFY(!dw->hasChanges());
        QVERIFY(dw->undo());  // the Revert All, as one step
        QVERIFY(dw->isDeleted(blake));
        QCOMPARE(dw->rowCount(), 4L);
        QVERIFY(dw->revertAll());
        save(dw);
        QVERIFY(m_fx.boxes->reports.isEmpty());
        QCOMPARE(seen(QStringLiteral("select count(*) from three")).value(0), QStringLiteral("3"));
    }

    // A deleted row stays, struck through and read out as deleted, until the save removes it.
    void aDeletedRowShowsUntilSaved_data() { testdb::addBackendRows(); }
    void aDeletedRowShowsUntilSaved()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        w_tbl_view* view = viewOn(backend, QStringLiteral("three"));
        QVERIFY(view);
        grid::DataWindow* dw = view->dw_1;
        const long blake = tableview::rowOf(dw, "name", "Blake");
        dw->scrollToRow(blake);
        dw->setFocus();
        QTest::keyClick(dw, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(dw->rowCount(), 3L);
        QVERIFY(dw->isDeleted(blake));
        QCOMPARE(dw->deletedCount(), 1L);
        const QModelIndex cell = dw->model()->index(int(blake - 1), 1);
        QVERIFY(cell.data(Qt::FontRole).value<QFont>().strikeOut());
        QCOMPARE(cell.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Blake, deleted"));
        QVERIFY(!(cell.flags() & Qt::ItemIsEditable));
        QCOMPARE(seen(QStringLiteral("select count(*) from three")).value(0), QStringLiteral("3"));

        save(dw);
        QVERIFY(m_fx.boxes->reports.isEmpty());
        QCOMPARE(dw->rowCount(), 2L);
        QCOMPARE(tableview::rowOf(dw, "name", "Blake"), 0L);
        QCOMPARE(seen(QStringLiteral("select name from three order by id")), (QStringList { "King", "Clark" }));
    }

    // A view, a join and a table whose key is not shown: read-only from the start, the sentence at
    // the grid's foot saying why; a table with its key shows none.
    void resultsThatCannotBeSavedAreReadOnly_data()
    {
        testdb::addBackendColumn();
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("sentence");
        for (const QString& backend : testdb::backends()) {
            const auto row = [&](const char* name, const char* sql, const char* sentence) {
                QTest::newRow(qPrintable(backend + QStringLiteral(": ") + QLatin1String(name)))
                    << backend << QString::fromLatin1(sql) << QString::fromLatin1(sentence);
            };
            row("view", "select name, n from v_names", "(a view has none)");
            row("join", "select t.id, t.name, o.id as other_id from three t join other o on o.three_id = t.id",
                "join several tables");
            row("no key", "select name from three", "the primary key of three among");
            row("table", "select id, name from three", "");
        }
    }
    void resultsThatCannotBeSavedAreReadOnly()
    {
        QFETCH(QString, backend);
        QFETCH(QString, sql);
        QFETCH(QString, sentence);
        VT_REQUIRE_BACKEND(backend);
        QVERIFY(connectSlot(backend));
        w_sqlpad* pad = workspace::open(m_fx.frame->mdi_1, QStringLiteral("SQLCA"));
        QVERIFY(pad);
        workspace::run(pad, sql);
        grid::DataWindow* dw = pad->dw_1;
        QVERIFY(dw->rowCount() > 0);
        auto* note = pad->findChild<QLabel*>(QStringLiteral("read_only_note"));
        const bool shown = note && note->isVisibleTo(pad);
        QCOMPARE(shown, !sentence.isEmpty());
        QCOMPARE(bool(dw->model()->index(0, 1).flags() & Qt::ItemIsEditable), sentence.isEmpty());
        if (sentence.isEmpty())
            return;
        QVERIFY2(note->text().contains(sentence), qPrintable(note->text()));
        QCOMPARE(note->accessibleName(), note->text());
        // Typing into a cell opens no editor, so nothing is taken that a save would refuse.
        dw->setFocus();
        dw->setCurrentIndex(dw->model()->index(0, 1));
        QTest::keyClicks(dw, QStringLiteral("x"));
        QVERIFY(!dw->indexWidget(dw->currentIndex()));
        QVERIFY(!dw->hasChanges());
    }

    // A boolean, and on PostgreSQL an enum (Pagila's mpaa_rating), chosen from its drop-down and saved.
    void aValueChosenFromItsListIsSaved_data()
    {
        testdb::addBackendColumn();
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("stored");
        for (const QString& backend : testdb::backends()) {
            const QString yes = backend == testdb::kPostgres ? QStringLiteral("true") : QStringLiteral("1");
            QTest::newRow(qPrintable(backend + QStringLiteral(": boolean")))
                << backend << "flags"
                << "done" << QStringList { grid::CellDelegate::nullMarker(), "true", "false" } << "true"
                << "select done from flags where id = 1" << yes;
        }
        QTest::newRow("postgresql: enum")
            << testdb::kPostgres << "film"
            << "rating" << QStringList { grid::CellDelegate::nullMarker(), "G", "PG", "PG-13", "R", "NC-17" } << "PG-13"
            << "select rating from film where film_id = 1"
            << "PG-13";
    }
    void aValueChosenFromItsListIsSaved()
    {
        QFETCH(QString, backend);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QStringList, choices);
        QFETCH(QString, chosen);
        QFETCH(QString, check);
        QFETCH(QString, stored);
        VT_REQUIRE_BACKEND(backend);
        w_tbl_view* view = viewOn(backend, table);
        QVERIFY(view);
        grid::DataWindow* dw = view->dw_1;
        const int at = dw->description().columnIndex(column) + 1;
        QVERIFY(at > 0);
        auto* combo = qobject_cast<QComboBox*>(openEditor(dw, 1, at));
        QVERIFY(combo);
        QStringList offered;
        for (int i = 0; i < combo->count(); ++i)
            offered << combo->itemText(i);
        QCOMPARE(offered, choices);
        combo->setCurrentIndex(combo->findText(chosen));
        QTest::keyClick(combo, Qt::Key_Return);
        QTRY_VERIFY(!dw->indexWidget(dw->currentIndex()));
        QVERIFY(dw->hasChanges());
        save(dw);
        QVERIFY2(m_fx.boxes->reports.isEmpty(), qPrintable(m_fx.boxes->texts().join('\n')));
        QCOMPARE(seen(check).value(0), stored);
    }
};

QTEST_MAIN(TestTableViewChanges)
#include "test_table_view_changes.moc"
