// Generating descriptions and retrieving rows on SQLite and PostgreSQL: the per-row stop (the
// five-row preview), stopping mid-stream, rows reaching the view in batches, database errors shown
// by the facility, and deleting the control or retrieving again while a retrieval runs.
#include "common/grid_test.h"
#include "common/lock_holder.h"
#include "common/retrieve_waiting.h"
#include "common/test_database.h"
#include "platform/grid/cell_delegate.h"
#include "platform/grid/data_window.h"
#include "platform/grid/row_store.h"

#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <chrono>

using gridtest::ErrorBoxes;
using testdb::TestDatabase;

namespace {

// Each test creates a scratch database from one of these scripts, or from its own, makes a
// DataWindow on its connection and runs the retrieval through retrieveWaiting, which returns the
// row count, or -1 when the retrieval failed or could not run. Handlers and zero-delay timers set
// beforehand act while that call is still processing events, which is how stops, deletions and
// nested retrievals happen in mid-stream. Afterwards the tests compare the return value, the rows
// held and the reports caught by ErrorBoxes, and several run another statement to show that the
// connection is free again.
const QString kSqliteSchema = QStringLiteral(
    "create table t100 (id integer primary key, name text);"
    "insert into t100 with recursive n(i) as (select 1 union all select i + 1 from n where i < 100)"
    " select i, 'row ' || i from n;"
    "create table t3 (id integer primary key, name text);"
    "insert into t3 values (1, 'a'), (2, 'b'), (3, 'c');"
    "create table t0 (id integer primary key, name text);"
    "create table typed (id integer primary key, name text, price numeric, ratio real, born date,"
    " ok boolean, \"Quoted Col\" text);"
    "insert into typed values (1, '', 12.5, 0.25, '2024-02-29', 1, 'q'), (2, null, null, null, null, null, null);"
    "create table numerics (id integer primary key, amount numeric(20,2));"
    "insert into numerics values (1, null), (2, 1234.50), (3, '5.00'), (4, -0.01), (5, 9007199254740993), (6, 'n/a');");

// The tables shared with the SQLite script have the same names and rows, so one test body serves
// both backends; numerics is for SQLite only.
const QString kPostgresSchema = QStringLiteral(
    "create table t100 (id integer primary key, name text);"
    "insert into t100 select i, 'row ' || i from generate_series(1, 100) i;"
    "create table t3 (id integer primary key, name text);"
    "insert into t3 values (1, 'a'), (2, 'b'), (3, 'c');"
    "create table t0 (id integer primary key, name text);"
    "create table typed (id integer primary key, name text, price numeric(8,2), ratio double precision,"
    " born date, ok boolean, \"Quoted Col\" text);"
    "insert into typed values (1, '', 12.5, 0.25, '2024-02-29', true, 'q'), (2, null, null, null, null, null, null);");

// The connection belongs to the TestDatabase, so conn is valid only as long as db. Holding db by
// unique_ptr keeps its address fixed when the Fixture is returned or moved.
struct Fixture {
    std::unique_ptr<TestDatabase> db;
    db::Connection* conn = nullptr;

    // The caller owns the returned grid and must destroy it before the Fixture, which declaring it
    // after the Fixture does.
    grid::DataWindow* grid(const QString& statement) const { return gridtest::makeGrid(conn, statement); }
};

// When the database cannot be created the reason goes to the log and an empty Fixture comes back,
// so callers must check conn before using anything else.
Fixture open(const QString& backend)
{
    Fixture f;
    f.db = std::make_unique<TestDatabase>();
    if (!f.db->create(backend, backend == testdb::kPostgres ? kPostgresSchema : kSqliteSchema)) {
        qWarning("%s", qPrintable(f.db->error()));
        return {};
    }
    f.conn = &f.db->conn();
    return f;
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    // Returning false lets the watched widget handle the event as usual; the counter only looks
    // on.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A SQLite file with one big table, for retrievals long enough to process events on the way.
struct BigTable {
    static constexpr int kRows = 200000;
    TestDatabase db;
    // Members are initialised in the order they are declared: db has to come first because conn
    // refers into it, and ok holds the result of creating the table.
    db::Connection& conn = db.conn();
    bool ok = db.create(testdb::kSqlite,
        QStringLiteral("create table big (id integer primary key, name text);"
                       "insert into big with recursive n(i) as (select 1 union all select i + 1 from n where i < %1)"
                       " select i, 'name ' || i from n;")
            .arg(kRows));

    grid::DataWindow* grid() { return gridtest::makeGrid(&conn, QStringLiteral("select * from big")); }
};

}  // namespace

// Declares f in the calling test's own scope, so it cannot be wrapped in a block. The test's data
// function must have a "backend" column, and a failing QVERIFY returns from the test itself.
#define OPEN_FIXTURE(f)                                                                                                \
    QFETCH(QString, backend);                                                                                          \
    VT_REQUIRE_BACKEND(backend);                                                                                       \
    Fixture f = open(backend);                                                                                         \
    QVERIFY(f.conn)

class TestGridRetrieve : public QObject {
    Q_OBJECT
private slots:
    // Tests that vary only by backend share backends() for their rows; those with further columns
    // have a data function of their own, which adds the backend names itself where it needs them.
    void describesWithoutRunning_data() { backends(); }
    void describesWithoutRunning();
    void generationErrors_data() { backends(); }
    void generationErrors();
    void typedValuesAndNull_data() { backends(); }
    void typedValuesAndNull();
    void rowsStoredAlikeOneByOneOrAtOnce_data() { backends(); }
    void rowsStoredAlikeOneByOneOrAtOnce();
    void sqliteNumericsKeepTheirValues();
    void postgresNumericsKeepTheirText_data();
    void postgresNumericsKeepTheirText();
    void perRowStop_data();
    void perRowStop();
    void stopMidStreamShowsBatches_data();
    void stopMidStreamShowsBatches();
    void stopWhileTheStatementWaitsToOpen();
    void firstRowsShowOnceIn();
    void rowsArrivingOutOfSightLeaveTheViewUnpainted();
    void databaseErrorIsShownByTheGrid_data() { backends(); }
    void databaseErrorIsShownByTheGrid();
    void unboundOrDisconnected();
    void deletingTheControlDuringRetrieval_data();
    void deletingTheControlDuringRetrieval();
    void retrievingAgainDuringRetrieval_data();
    void retrievingAgainDuringRetrieval();
    void storedQueryRewrite_data() { backends(); }
    void storedQueryRewrite();

private:
    static void backends() { testdb::addBackendRows(); }
};

// Checks the generated syntax both as text and after Description::parse, so what the generator
// writes must also be readable by the parser, including a column name with a space in it.
void TestGridRetrieve::describesWithoutRunning()
{
    OPEN_FIXTURE(f);
    const rt::ResultOf<QString> described
        = ui::syntaxFromSql(f.conn, (QStringLiteral("select * from typed")), QStringLiteral("style(type=grid)"));
    QCOMPARE(described.error(), QString());
    const QString& syntax = described.value();
    QVERIFY(syntax.contains(QLatin1String("table(update=\"typed\" key=\"id\")")));
    QVERIFY(syntax.contains(QLatin1String("column(name=id band=detail type=integer heading=\"Id\"")));
    QVERIFY(syntax.contains(QLatin1String("column(name=Quoted Col band=detail type=text heading=\"Quoted Col\"")));
    const rt::ResultOf<grid::Description> parsed = grid::Description::parse(syntax);
    QCOMPARE(parsed.error(), QString());
    const grid::Description& d = parsed.value();
    QCOMPARE(d.columns.size(), size_t(7));
    // The primary key column is marked as key and also as updatable; name is updatable only.
    QVERIFY(d.columns[0].key && d.columns[0].update);
    QVERIFY(!d.columns[1].key && d.columns[1].update);

    // A statement that fails when run (an overflow or a division by zero on the rows) describes fine.
    const QString failing = f.db->isPostgres()
        ? QStringLiteral("select 1 / (id - id) as boom from t100")
        : QStringLiteral("select abs(-9223372036854775807 - id) as boom from t100");
    // Evaluating either statement would fail at once: id - id is 0 on PostgreSQL, and on SQLite id
    // 1 gives -9223372036854775808, whose absolute value does not fit in 64 bits. An empty error
    // therefore shows that no row was computed.
    QCOMPARE(ui::syntaxFromSql(f.conn, (failing), QStringLiteral("style(type=grid)")).error(), QString());
    QVERIFY(!f.conn->inTransaction());
}

void TestGridRetrieve::generationErrors()
{
    OPEN_FIXTURE(f);
    // A null connection and one that was never connected must give the same message, and the value
    // must stay empty.
    const rt::ResultOf<QString> none = ui::syntaxFromSql(nullptr, QStringLiteral("select 1"), {});
    QCOMPARE(none.value(), QString());
    QCOMPARE(none.error(), QStringLiteral("Not connected to a database."));
    db::Connection unconnected;
    QCOMPARE(ui::syntaxFromSql(&unconnected, QStringLiteral("select 1"), {}).error(),
        QStringLiteral("Not connected to a database."));

    // Four ways to be refused: an unknown table, a syntax error, two statements in one string, and
    // no statement at all.
    for (const QString& bad : { QStringLiteral("select * from no_such_table"), QStringLiteral("select from where"),
             QStringLiteral("select * from t3; select 1"), QStringLiteral("") }) {
        db::ResultDescription ignored;
        // The expected text comes from describing the same statement directly on the connection,
        // so the test does not depend on how either database words its errors.
        const QString expected = waiting::describe(*f.conn, bad, ignored).message;
        // Every string starts with the empty string, so without this check the comparison below
        // would pass on an empty message.
        QVERIFY(!expected.isEmpty());
        const rt::ResultOf<QString> refused = ui::syntaxFromSql(f.conn, (bad), QStringLiteral("style(type=grid)"));
        QCOMPARE(refused.value(), QString());
        // The database's message, then where it places the error when it says.
        QVERIFY2(refused.error().startsWith(expected), qPrintable(refused.error()));
    }
}

// Row 1 holds a value in every column and row 2 holds NULL in all but id, so the same columns show
// both how values are typed and how NULL is told from empty text.
void TestGridRetrieve::typedValuesAndNull()
{
    OPEN_FIXTURE(f);
    std::unique_ptr<grid::DataWindow> dw(f.grid(QStringLiteral("select * from typed order by id")));
    QVERIFY(dw);
    QCOMPARE(ui::retrieveWaiting(*dw), 2L);
    QCOMPARE(dw->getItem(1, QStringLiteral("id")), QVariant(qint64(1)));
    QCOMPARE(dw->getItem(1, QStringLiteral("name")), QVariant(QString(QLatin1String(""))));
    QVERIFY(!dw->getItem(1, QStringLiteral("name")).isNull());
    // Compared as a number because the text differs by backend: numeric(8,2) on PostgreSQL gives
    // 12.50, while SQLite holds 12.5.
    QCOMPARE(dw->getItem(1, QStringLiteral("price")).toDouble(), 12.5);
    QCOMPARE(dw->getItem(1, QStringLiteral("ratio")), QVariant(0.25));
    QCOMPARE(dw->getItem(1, QStringLiteral("born")), QVariant(QDate(2024, 2, 29)));
    // SQLite stores the boolean as the integer 1, so both backends are brought to bool before
    // comparing.
    QCOMPARE(dw->getItem(1, QStringLiteral("ok")).toBool(), true);
    QCOMPARE(dw->getItem(1, QStringLiteral("Quoted Col")), QVariant(QStringLiteral("q")));
    // Columns count from 1 here; the loop starts at 2 because id is never NULL.
    for (int c = 2; c <= 7; ++c)
        QVERIFY2(!dw->getItem(2, c).isValid(), qPrintable(QString::number(c)));

    // On screen the empty text is empty and NULL is the grey italic marker.
    struct Probe : grid::CellDelegate {
        using CellDelegate::initStyleOption;
    } probe;
    QStyleOptionViewItem empty, null;
    // Model indexes count from 0, so (0, 1) is the name in row 1 and (1, 1) the name in row 2. The
    // Probe makes initStyleOption callable from here, so text, font and colour can be checked
    // without painting.
    probe.initStyleOption(&empty, dw->model()->index(0, 1));
    probe.initStyleOption(&null, dw->model()->index(1, 1));
    QCOMPARE(empty.text, QString());
    QVERIFY(!empty.font.italic());
    QCOMPARE(null.text, grid::CellDelegate::nullMarker());
    QVERIFY(null.font.italic());
    QVERIFY(null.palette.color(QPalette::Text) != empty.palette.color(QPalette::Text));
}

// Retrieves the same 300 rows into two grids and compares their stores cell by cell, one grid
// having a row handler and the other none.
void TestGridRetrieve::rowsStoredAlikeOneByOneOrAtOnce()
{
    QFETCH(QString, backend);
    VT_REQUIRE_BACKEND(backend);
    // Values of every kind, with some halfway down that change how their column stores it (other
    // decimals, a date the storage cannot hold, a blob among texts): a row handler takes the rows
    // one at a time, without one they go in many at once, and the grid must hold the same.
    const QString script = backend == testdb::kPostgres
        ? QStringLiteral(
            "create table m (id integer primary key, n numeric, d date, b boolean, bl bytea, t text, r real);"
            "insert into m select i, case when i = 7 then null when i < 150 then (i / 4.0)::numeric(10,2)"
            " else i / 8.0 end,"
            " case when i = 170 then date '0001-01-01' when i = 171 then date '0044-03-15 BC'"
            " when i = 172 then 'infinity'::date when i % 9 = 0 then null else date '2000-01-01' + i * 37 end,"
            " case when i % 7 = 0 then null else i % 2 = 0 end,"
            " case when i % 5 = 0 then ''::bytea when i % 11 = 0 then null"
            " else decode(lpad(to_hex(i * 7919), 6, '0'), 'hex') end,"
            " case when i % 13 = 0 then null else 'row ' || i end, i / 3.0"
            " from generate_series(1, 300) i;")
        : QStringLiteral(
            "create table m (id integer primary key, n numeric(10,2), d date, b boolean, bl blob, t text, r real);"
            "insert into m with recursive s(i) as (select 1 union all select i + 1 from s where i < 300)"
            " select i, case when i = 7 then null when i = 200 then 'n/a' else i / 4.0 end,"
            " case when i = 170 then '2024-13-01' when i = 171 then '0000-01-01' when i % 9 = 0 then null"
            " else date('2000-01-01', '+' || (i * 37) || ' days') end,"
            " case when i % 7 = 0 then null when i = 180 then 'yes' else i % 2 end,"
            " case when i % 5 = 0 then x'' when i % 11 = 0 then null when i = 190 then 'text among blobs'"
            " else cast(printf('%06x', i * 7919) as blob) end,"
            " case when i % 13 = 0 then null when i = 210 then x'41ff' else 'row ' || i end, i / 3.0 from s;");
    TestDatabase db;
    QVERIFY2(db.create(backend, script), qPrintable(db.error()));
    const QString sql = QStringLiteral("select * from m order by id");
    std::unique_ptr<grid::DataWindow> atOnce(gridtest::makeGrid(&db.conn(), sql));
    std::unique_ptr<grid::DataWindow> oneByOne(gridtest::makeGrid(&db.conn(), sql));
    QVERIFY(atOnce && oneByOne);
    // The handler never asks for a stop; merely being set is what makes the rows go in one at a
    // time.
    oneByOne->setRetrieveRowHandler([](long) { return 0; });
    QCOMPARE(ui::retrieveWaiting(*atOnce), 300L);
    QCOMPARE(ui::retrieveWaiting(*oneByOne), 300L);
    const grid::RowStore* a = atOnce->rowStore();
    const grid::RowStore* b = oneByOne->rowStore();
    QCOMPARE(a->columnCount(), 7);
    for (qint64 row = 0; row < 300; ++row) {
        for (int column = 0; column < a->columnCount(); ++column) {
            const QByteArray where = QStringLiteral("row %1, column %2").arg(row + 1).arg(column + 1).toUtf8();
            // NULL is compared on its own because its text is empty, the same as that of an empty
            // string.
            QVERIFY2(a->isNull(row, column) == b->isNull(row, column), where.constData());
            QVERIFY2(a->text(row, column) == b->text(row, column), where.constData());
            QVERIFY2(a->value(row, column) == b->value(row, column), where.constData());
            // QVariant can call two numbers equal although one is an integer and the other a
            // double, so the types are compared as well.
            QVERIFY2(a->value(row, column).typeId() == b->value(row, column).typeId(), where.constData());
        }
    }
    // The storage each column ended with is the same too.
    QCOMPARE(a->memoryBytes(), b->memoryBytes());
}

void TestGridRetrieve::sqliteNumericsKeepTheirValues()
{
    // SQLite holds numerics as reals or integers, and as text where they do not read as numbers:
    // every one shows as the database holds it, also past a double's exact integers.
    Fixture f = open(QStringLiteral("sqlite"));
    QVERIFY(f.conn);
    std::unique_ptr<grid::DataWindow> dw(f.grid(QStringLiteral("select amount from numerics order by id")));
    QVERIFY(dw);
    QCOMPARE(ui::retrieveWaiting(*dw), 6L);
    QStringList texts;
    for (qint64 row = 0; row < 6; ++row)
        texts.append(dw->rowStore()->text(row, 0));
    // SQLite's numeric affinity turns 1234.50 into 1234.5 and the text '5.00' into the integer 5,
    // but leaves 'n/a' as text. 9007199254740993 is 2^53 + 1, which a double would round to
    // ...992, so it must not pass through one.
    QCOMPARE(texts, QStringList({ "", "1234.5", "5", "-0.01", "9007199254740993", "n/a" }));
    // The first text is empty because the value is NULL, which the list above cannot show.
    QVERIFY(dw->rowStore()->isNull(0, 0));
}

void TestGridRetrieve::postgresNumericsKeepTheirText_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("values");
    // The grid keeps numerics compactly while they share the first value's decimals; these cover
    // the values that end that and those that must not be mistaken for one another.
    QTest::newRow("same decimals") << "numeric(12,2)" << QStringList { "0.10", "-0.50", "0.00", "-1234567890.12" };
    // 12.50, 12.5 and 12.500 are equal as numbers but must each keep their own decimals. In
    // sorting they tie, so they also test that equal values keep their order.
    QTest::newRow("decimals change") << "numeric" << QStringList { "12.50", "7", "-0.001", "12.5", "12.500" };
    // Written without its point, the second value is 99999999999999999999, beyond the
    // 9223372036854775807 a signed 64-bit integer can hold; the third needs 18 decimals.
    QTest::newRow("too many digits") << "numeric"
                                     << QStringList { "1.5", "9999999999999999999.9", "-0.000000000000000001" };
    // These have no digits at all, so a form made for decimals cannot hold them, and they come
    // after an ordinary number has set the column's form.
    QTest::newRow("not a number") << "numeric" << QStringList { "42", "NaN", "Infinity", "-Infinity" };
    QTest::newRow("integers") << "numeric" << QStringList { "0", "-9", "123456789012345678" };
}

// Compares the texts held, then the order after a sort inside the store, then an edit, each time
// against what the database itself answers or what was typed.
void TestGridRetrieve::postgresNumericsKeepTheirText()
{
    QFETCH(QString, type);
    QFETCH(QStringList, values);
    VT_REQUIRE_BACKEND(testdb::kPostgres);
    // The NULL gets id 0 and the listed values ids from 1, so the NULL is store row 0 and the
    // first value store row 1.
    QString script = QStringLiteral("create table n (id integer primary key, v %1);").arg(type);
    script += QStringLiteral("insert into n values (0, null);");
    for (int i = 0; i < values.size(); ++i)
        script += QStringLiteral("insert into n values (%1, '%2');").arg(i + 1).arg(values[i]);
    TestDatabase db;
    QVERIFY2(db.create(testdb::kPostgres, script), qPrintable(db.error()));
    std::unique_ptr<grid::DataWindow> dw(gridtest::makeGrid(&db.conn(), QStringLiteral("select v from n order by id")));
    QVERIFY(dw);
    QCOMPARE(ui::retrieveWaiting(*dw), long(values.size() + 1));
    grid::RowStore* store = dw->rowStore();
    QStringList texts;
    for (qint64 row = 1; row <= values.size(); ++row)
        texts.append(store->text(row, 0));
    // The database's own text is the expectation, not the literals, since the column type may
    // rewrite what was inserted.
    QCOMPARE(texts, testdb::query(db.conn(), QStringLiteral("select v::text from n where id > 0 order by id")));
    QVERIFY(store->isNull(0, 0));

    // Sorted by value as the database sorts them (NULL first), without asking it.
    store->sort(0, Qt::AscendingOrder);
    // NULL sorts first and so stays in store row 0; the values are read from row 1 again.
    QStringList sorted;
    for (qint64 row = 1; row <= values.size(); ++row)
        sorted.append(store->text(row, 0));
    // The qualified n.v matters: a bare v would mean the output column v::text and sort as text,
    // putting "12.5" before "7". Adding n.id settles ties by insertion order, which the store's
    // sort has to match.
    const QStringList expected
        = testdb::query(db.conn(), QStringLiteral("select v::text from n where id > 0 order by n.v, n.id"));
    // PostgreSQL places NaN above every other number, Infinity included; for the list with NaN the
    // order is not compared, only the texts.
    if (!values.contains(QStringLiteral("NaN")))
        QCOMPARE(sorted, expected);

    // An edit with other decimals is kept as typed, and the others keep theirs.
    QVERIFY(store->setValue(1, 0, QStringLiteral("3.14159")));
    QCOMPARE(store->text(1, 0), QStringLiteral("3.14159"));
    // After the sort, store row 1 is sorted[0], the value just edited, so its neighbour in store
    // row 2 must still read sorted[1].
    QCOMPARE(store->text(2, 0), sorted.value(1));
}

void TestGridRetrieve::perRowStop_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("table");
    QTest::addColumn<long>("expected");
    // The limit of five cuts only the first table short: 100 rows give 5, while 3 and 0 rows end
    // on their own.
    for (const char* b : { "sqlite", "postgresql" }) {
        QTest::addRow("%s: 100 rows", b) << QString::fromLatin1(b) << "t100" << 5L;
        QTest::addRow("%s: 3 rows", b) << QString::fromLatin1(b) << "t3" << 3L;
        QTest::addRow("%s: 0 rows", b) << QString::fromLatin1(b) << "t0" << 0L;
    }
}

// Records each handler call in one list, so the test checks the order of calls as well as their
// number.
void TestGridRetrieve::perRowStop()
{
    QFETCH(QString, table);
    QFETCH(long, expected);
    OPEN_FIXTURE(f);
    std::unique_ptr<grid::DataWindow> dw(f.grid(QStringLiteral("select * from %1 order by id").arg(table)));
    QVERIFY(dw);
    QStringList events;
    dw->setRetrieveStartHandler([&] { events.append(QStringLiteral("start")); });
    // Rows count from 1, and the row for which the handler answers 1 is kept: stopping at row 5
    // leaves five rows, not four.
    dw->setRetrieveRowHandler([&](long row) {
        events.append(QString::number(row));
        return row >= 5 ? 1 : 0;  // the preview: stop after the fifth row
    });
    dw->setRetrieveEndHandler([&](long rows) { events.append(QStringLiteral("end %1").arg(rows)); });
    QCOMPARE(ui::retrieveWaiting(*dw), expected);
    QStringList wanted { QStringLiteral("start") };
    for (long r = 1; r <= expected; ++r)
        wanted.append(QString::number(r));
    wanted.append(QStringLiteral("end %1").arg(expected));
    // For t3 the list is start, 1, 2, 3, end 3; for t0 it is start, end 0, so both outer handlers
    // run even without rows.
    QCOMPARE(events, wanted);
    QCOMPARE(dw->rowCount(), expected);
    QCOMPARE(dw->model()->rowCount(), int(expected));
    if (expected > 0)
        QCOMPARE(dw->getItem(expected, QStringLiteral("id")), QVariant(qint64(expected)));
    QVERIFY(!f.conn->inTransaction());

    // The stopped cursor left the connection free: the next retrieval reads everything.
    dw->setRetrieveRowHandler({});
    // Only t100 has rows left beyond the stop; for the smaller tables the expected count is
    // already everything.
    const long all = table == QLatin1String("t100") ? 100 : expected;
    QCOMPARE(ui::retrieveWaiting(*dw), all);
}

void TestGridRetrieve::stopMidStreamShowsBatches_data()
{
    QTest::addColumn<bool>("throughHandler");
    QTest::newRow("row handler answers 1") << true;
    QTest::newRow("stopRetrieve()") << false;
}

// Stops a retrieval of 200000 rows only after the view has grown twice, then checks that the count
// returned, the grid and the model agree on the rows kept.
void TestGridRetrieve::stopMidStreamShowsBatches()
{
    QFETCH(bool, throughHandler);
    BigTable big;
    QVERIFY(big.ok);
    std::unique_ptr<grid::DataWindow> dw(big.grid());
    QSignalSpy batches(dw->model(), &QAbstractItemModel::rowsInserted);
    bool stop = false;
    int firstBatch = -1, rowsShownAtStop = -1;
    // Runs from the event processing between rows, like a click on Stop; it waits until a first,
    // then a second batch has reached the view.
    std::function<void()> tick = [&] {
        // The first non-zero count is remembered as the first batch, and the stop waits until the
        // model shows more than that. Until then the function queues itself again, so it looks
        // once per turn of the event loop.
        const int shown = dw->model()->rowCount();
        if (firstBatch < 0 && shown > 0)
            firstBatch = shown;
        if (firstBatch < 0 || shown <= firstBatch) {
            QTimer::singleShot(0, dw.get(), tick);
            return;
        }
        rowsShownAtStop = shown;
        if (throughHandler)
            stop = true;
        else
            dw->stopRetrieve();
    };
    // The first look is queued from the start handler, so it runs only once the retrieval is
    // processing events.
    dw->setRetrieveStartHandler([&] { QTimer::singleShot(0, dw.get(), tick); });
    dw->setRetrieveRowHandler([&](long) {
        // Each row costs a little, as a window's row event may: on any machine the fetch then
        // spans many slices, and the stop comes long before the last row.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(5);
        while (std::chrono::steady_clock::now() < until) { }
        return stop ? 1 : 0;
    });
    const long fetched = ui::retrieveWaiting(*dw);
    QVERIFY2(fetched > 0 && fetched < BigTable::kRows, qPrintable(QString::number(fetched)));
    QVERIFY2(firstBatch > 0 && rowsShownAtStop > firstBatch, "rows reach the view while the fetch goes on");
    QCOMPARE(dw->rowCount(), fetched);
    QCOMPARE(dw->model()->rowCount(), int(fetched));
    QVERIFY(batches.size() >= 2);
    // Fewer insert signals than rows shows that rows are handed to the view in groups and not
    // singly.
    QVERIFY(batches.size() < fetched);
    // Ids run from 1 in the order of insertion, so the last row's id equals the number fetched: no
    // row was lost or doubled at the stop.
    QCOMPARE(dw->getItem(fetched, QStringLiteral("id")), QVariant(qint64(fetched)));
}

// A statement naming a table another session has locked waits before its first row can even be
// asked for; Stop ends that wait, quietly, while the other session still holds its lock.
void TestGridRetrieve::stopWhileTheStatementWaitsToOpen()
{
    VT_REQUIRE_BACKEND(testdb::kPostgres);
    Fixture f = open(testdb::kPostgres);
    QVERIFY(f.conn);
    std::unique_ptr<grid::DataWindow> dw(f.grid(QStringLiteral("select * from t100")));
    QVERIFY(dw);
    testdb::LockHolder holder;
    // Taken after the grid is made, because describing the statement needs the table too. ACCESS
    // EXCLUSIVE conflicts even with a plain select, and NOWAIT makes the lock fail at once instead
    // of waiting if it cannot be had.
    QVERIFY(holder.take(*f.db, QStringLiteral("LOCK TABLE t100 IN ACCESS EXCLUSIVE MODE NOWAIT")));
    ErrorBoxes boxes;
    // The timer fires while retrieveWaiting processes events; 200 ms give the statement time to
    // reach the lock and wait there.
    QTimer::singleShot(200, dw.get(), [&dw] { dw->stopRetrieve(); });
    // A stop counts as a normal end with no rows, so the result is 0 and not the -1 of a failure.
    QCOMPARE(ui::retrieveWaiting(*dw), 0L);
    QCOMPARE(boxes.texts(), QStringList());
    // Had the lock gone by itself, the select could have ended for that reason; still holding it
    // shows that the stop ended the wait.
    QVERIFY(holder.holds());
    holder.release();
    QCOMPARE(ui::retrieveWaiting(*dw), 100L);
}

// The first rows reach the view the moment a screen's worth is in, and the columns fit them, also
// when the statement is open before its first row exists (the server works first).
void TestGridRetrieve::firstRowsShowOnceIn()
{
    VT_REQUIRE_BACKEND(testdb::kPostgres);
    Fixture f = open(testdb::kPostgres);
    QVERIFY(f.conn);
    // The subquery sleeps 0.3 seconds before the join can give a row, so the statement is open for
    // a while with nothing to fetch.
    std::unique_ptr<grid::DataWindow> dw(f.grid(QStringLiteral(
        "select g, repeat('x', 60) as wide from generate_series(1, 200000) g, (select pg_sleep(0.3)) s")));
    QVERIFY(dw);
    dw->resize(900, 400);
    dw->show();
    int shownFirst = 0;
    // Only the first insertion is recorded, and the model's count at that moment is the size of
    // the first batch shown.
    connect(dw->model(), &QAbstractItemModel::rowsInserted, dw.get(), [&] {
        if (shownFirst == 0)
            shownFirst = dw->model()->rowCount();
    });
    QCOMPARE(ui::retrieveWaiting(*dw), 200000L);
    // A grid 400 pixels high shows far fewer than 100 rows, so a larger number would mean that the
    // first screen had waited for more than it needed.
    QVERIFY2(shownFirst > 0 && shownFirst <= 100, qPrintable(QString::number(shownFirst)));
    // Fitted to the first rows, not to an empty grid: far wider than the heading.
    const int twentyChars = dw->fontMetrics().horizontalAdvance(QString(20, u'x'));
    QVERIFY2(dw->columnWidth(1) >= twentyChars, qPrintable(QString::number(dw->columnWidth(1))));
}

void TestGridRetrieve::rowsArrivingOutOfSightLeaveTheViewUnpainted()
{
    BigTable big;
    QVERIFY(big.ok);
    std::unique_ptr<grid::DataWindow> dw(big.grid());
    QVERIFY(dw);
    dw->resize(600, 300);
    dw->show();
    QVERIFY(QTest::qWaitForWindowExposed(dw.get()));
    // Installed after the window is exposed, so that paints from showing it are not counted, and
    // on the viewport because that is where an item view draws its cells.
    PaintCounter counter(dw->viewport());
    QCOMPARE(ui::retrieveWaiting(*dw), long(BigTable::kRows));
    // Paints are delivered by the event loop, so any still pending must run before they are
    // counted.
    QTest::qWait(50);
    // The first screen, and the scroll bar taking its place beside it: not a paint for each batch.
    QVERIFY2(counter.paints <= 3, qPrintable(QString::number(counter.paints)));
    // The scroll bar reaches every row all the same.
    dw->verticalScrollBar()->setValue(dw->verticalScrollBar()->maximum());
    QTest::qWait(50);
    // rowAt counts from 0, so the row at the viewport's lowest pixel must be 199999 once scrolled
    // to the end.
    QCOMPARE(dw->rowAt(dw->viewport()->height() - 1), BigTable::kRows - 1);

    // Rows coming into sight are shown.
    std::unique_ptr<grid::DataWindow> few(
        gridtest::makeGrid(&big.conn, QStringLiteral("select * from big where id <= 3")));
    QVERIFY(few);
    few->resize(600, 300);
    few->show();
    QVERIFY(QTest::qWaitForWindowExposed(few.get()));
    QCOMPARE(ui::retrieveWaiting(*few), 3L);
    QTest::qWait(50);
    PaintCounter fewCounter(few->viewport());
    // The three rows leave most of the 300 pixels empty, so an added row is in sight at once.
    // Inserting at -1 puts it last; the store counts from 0, so the fourth row is 3.
    QCOMPARE(few->rowStore()->insertRow(-1), qint64(3));
    QTest::qWait(50);
    QVERIFY(fewCounter.paints > 0);
}

void TestGridRetrieve::databaseErrorIsShownByTheGrid()
{
    OPEN_FIXTURE(f);
    ErrorBoxes boxes;
    // The statement opens and gives good rows until id 50, where 50 - 50 divides by zero, or
    // -9223372036854775758 - 50 reaches -9223372036854775808, whose absolute value overflows. The
    // error thus comes in the middle of fetching.
    const QString sql = f.db->isPostgres()
        ? QStringLiteral("select id, 10 / (id - 50) as q from t100 order by id")
        : QStringLiteral("select id, abs(-9223372036854775758 - id) as q from t100 order by id");
    std::unique_ptr<grid::DataWindow> dw(f.grid(sql));
    QVERIFY(dw);
    long ended = 0;
    dw->setRetrieveEndHandler([&](long rows) { ended = rows; });
    QCOMPARE(ui::retrieveWaiting(*dw), -1L);
    // The end handler still runs after a failure, with the same -1 the caller gets.
    QCOMPARE(ended, -1L);
    QCOMPARE(boxes.reports.size(), 1);
    const QString text = boxes.reports.first().text.toLower();
    QVERIFY2(
        text.contains(QLatin1String("overflow")) || text.contains(QLatin1String("division by zero")), qPrintable(text));
    QCOMPARE(boxes.reports.first().title, QStringLiteral("Database Error"));
    // The failed statement must not leave its transaction open, or later work on the connection
    // would be caught up in it.
    QVERIFY(!f.conn->inTransaction());
}

void TestGridRetrieve::unboundOrDisconnected()
{
    Fixture f = open(QStringLiteral("sqlite"));
    QVERIFY(f.conn);
    ErrorBoxes boxes;
    std::unique_ptr<grid::DataWindow> dw(f.grid(QStringLiteral("select * from t3")));
    // Taking the connection away makes retrieving fail silently with -1, while the save that
    // follows reports one error; the count of reports tells the two apart.
    dw->setTransObject(nullptr);
    QCOMPARE(ui::retrieveWaiting(*dw), -1L);
    QCOMPARE(boxes.reports.size(), 0);
    // A save that cannot run says why.
    QVERIFY(!ui::saveWaiting(*dw));
    QCOMPARE(boxes.reports.size(), 1);
    QVERIFY(boxes.reports.first().text.contains(QStringLiteral("not bound to a database connection")));

    // An empty description (no slot, no columns): retrieving does nothing and does not fail.
    grid::DataWindow empty;
    QCOMPARE(empty.create(QString()).error(), QString());
    QCOMPARE(empty.model()->columnCount(), 0);
    empty.setTransObject(f.conn);
    QCOMPARE(ui::retrieveWaiting(empty), -1L);
    QCOMPARE(empty.rowCount(), 0L);

    // A connection that is bound but not open is reported, unlike none at all: the count goes from
    // 1 to 2, and the text is the connection's own last error.
    db::Connection closed;
    dw->setTransObject(&closed);
    QCOMPARE(ui::retrieveWaiting(*dw), -1L);
    QCOMPARE(boxes.reports.size(), 2);
    QCOMPARE(boxes.reports.last().text, closed.lastError().message);
}

void TestGridRetrieve::deletingTheControlDuringRetrieval_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("row handler deletes") << "handler";
    QTest::newRow("timer deletes") << "timer";
    QTest::newRow("window closed") << "close";
}

// The grid disappears while its own retrieveWaiting call is still running. The call has to return
// without touching it, and the cursor has to let go of the connection.
void TestGridRetrieve::deletingTheControlDuringRetrieval()
{
    QFETCH(QString, how);
    BigTable big;
    QVERIFY(big.ok);
    // Not held by a smart pointer, because the window is deleted by the handler, by closing, or at
    // the end of the test, depending on the case.
    auto* window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    // A QPointer becomes null when the grid is destroyed, whoever does it, which is how the test
    // sees that it is gone.
    QPointer<grid::DataWindow> dw = big.grid();
    dw->setParent(window);
    window->show();
    bool ended = false;
    dw->setRetrieveEndHandler([&](long) { ended = true; });
    if (how == QLatin1String("handler")) {
        dw->setRetrieveRowHandler([&](long row) {
            // Deleting the window deletes the grid, its child, from inside the grid's own row
            // handler. The lambda only returns 0 after that and uses nothing of either object.
            if (row == 10)
                delete window;
            return 0;
        });
    } else {
        dw->setRetrieveStartHandler([&] {
            // The window is the timer's context, so the call is dropped should the window be gone
            // before it fires.
            QTimer::singleShot(0, window, [&] {
                if (how == QLatin1String("timer"))
                    delete dw.data();
                else
                    window->close();
            });
        });
    }
    const long result = ui::retrieveWaiting(*dw);
    // Closing with WA_DeleteOnClose deletes the window later from the event loop, so the grid may
    // outlive the call by a few turns.
    QTRY_VERIFY(dw.isNull());
    // After an outright deletion the result is -1 and the end handler is not called. For a closed
    // window neither is checked.
    if (how != QLatin1String("close")) {
        QCOMPARE(result, -1L);
        QVERIFY(!ended);
    }
    // The timer deleted only the grid, so its parent window is still there to be freed.
    if (how == QLatin1String("timer"))
        delete window;
    // The connection is free again.
    auto cursor = waiting::openCursor(big.conn, QStringLiteral("select count(*) from big"));
    QVERIFY(cursor);
    QCOMPARE(waiting::next(*cursor), db::Cursor::Step::Row);
    QCOMPARE(cursor->intValue(0), qint64(BigTable::kRows));
}

void TestGridRetrieve::retrievingAgainDuringRetrieval_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("how");
    for (const char* b : { "sqlite", "postgresql" }) {
        QTest::addRow("%s: retrieve from the row handler", b) << QString::fromLatin1(b) << "retrieve";
        QTest::addRow("%s: create from the row handler", b) << QString::fromLatin1(b) << "create";
    }
}

void TestGridRetrieve::retrievingAgainDuringRetrieval()
{
    QFETCH(QString, how);
    OPEN_FIXTURE(f);
    std::unique_ptr<grid::DataWindow> dw(f.grid(QStringLiteral("select * from t100 order by id")));
    QVERIFY(dw);
    int starts = 0, ends = 0;
    // Neither a row count nor -1, so an inner retrieval that never ran cannot be taken for one
    // that did.
    long inner = -2;
    dw->setRetrieveStartHandler([&] { ++starts; });
    dw->setRetrieveEndHandler([&](long) { ++ends; });
    dw->setRetrieveRowHandler([&](long row) {
        // The inner retrieval calls this same handler and reaches its own row 10, but starts is 2
        // by then, so no third one begins.
        if (row == 10 && starts == 1) {
            if (how == QLatin1String("retrieve"))
                inner = ui::retrieveWaiting(*dw);
            else
                (void)dw->create(QStringLiteral("column(name=x band=detail type=text)"));
        }
        return 0;
    });
    const long outer = ui::retrieveWaiting(*dw);
    if (how == QLatin1String("retrieve")) {
        QCOMPARE(inner, 100L);
        // The outer call was overtaken at row 10, yet it returns the 100 rows the grid now holds.
        // There were two starts but one end: the overtaken retrieval does not call the end
        // handler.
        QCOMPARE(outer, 100L);
        QCOMPARE(starts, 2);
        QCOMPARE(ends, 1);
        QCOMPARE(dw->rowCount(), 100L);
        // Ids 1 to 100 in their places show that the ten rows of the first attempt are neither
        // kept nor mixed with the second's.
        for (long r = 1; r <= 100; ++r)
            QCOMPARE(dw->getItem(r, 1), QVariant(qint64(r)));
    } else {
        // Creating a new description ends the retrieval and drops its rows, so the outer call
        // returns 0 and only the new column x remains.
        QCOMPARE(outer, 0L);
        QCOMPARE(dw->rowCount(), 0L);
        QCOMPARE(dw->description().columns.size(), size_t(1));
    }
    QVERIFY(!f.conn->inTransaction());
    dw->setRetrieveRowHandler({});
    QCOMPARE(testdb::query(*f.conn, (QStringLiteral("select count(*) from t3"))), QStringList { QStringLiteral("3") });
}

// Follows a query from a file on disk through reading, changing and writing back to a retrieval,
// with attention to the ~ escapes at each step.
void TestGridRetrieve::storedQueryRewrite()
{
    OPEN_FIXTURE(f);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d_rows.vdw"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("release 1;\n"
               "style(type=grid)\n"
               "query(sql=\"  SELECT count(*) as ~\"tbl_rows~\"  ~r~n    FROM cms.stock\")\n"
               "column(name=tbl_rows band=detail type=integer heading=\"\" bold=yes)\n");
    file.close();
    grid::DataWindow dw;
    QCOMPARE(dw.createFromStored(path).error(), QString());
    // The two escapes are treated differently: ~r~n comes back as a real line break, while ~"
    // stays as written, so code that edits the query must expect the tilde.
    QCOMPARE(dw.storedQuery(), QStringLiteral("  SELECT count(*) as ~\"tbl_rows~\"  \r\n    FROM cms.stock"));
    // A load that fails names the file and leaves the description already there in place: the
    // query read next is still that of d_rows.vdw.
    QVERIFY(dw.createFromStored(dir.filePath(QStringLiteral("missing.vdw")))
                .error()
                .contains(QLatin1String("missing.vdw")));

    // The count step of the table views: quotes dropped, the table name replaced, written back.
    QString sql = dw.storedQuery();
    sql.remove(QStringLiteral("~\""));
    sql.replace(QStringLiteral("cms.stock"), QStringLiteral("t100"));
    // Changing the query keeps the columns, so the count can still be read below under the name
    // tbl_rows, without creating the grid again.
    dw.setStoredQuery(sql);
    dw.setTransObject(f.conn);
    QCOMPARE(ui::retrieveWaiting(dw), 1L);
    QCOMPARE(dw.getItem(1, QStringLiteral("tbl_rows")), QVariant(qint64(100)));

    // Written with ~" the quotes come back as quotes.
    dw.setStoredQuery(QStringLiteral("select count(*) as ~\"tbl_rows~\" from t3"));
    QVERIFY(dw.description().query.contains(QLatin1String("\"tbl_rows\"")));
    QCOMPARE(ui::retrieveWaiting(dw), 1L);
    QCOMPARE(dw.getItem(1, 1), QVariant(qint64(3)));
}

QTEST_MAIN(TestGridRetrieve)
#include "test_grid_retrieve.moc"
