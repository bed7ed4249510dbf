// Bind variables: found by each database's own lexer, bound for real (PostgreSQL as $n in order,
// SQLite by name), so that a value can never change what the statement does; describing works with
// them present, and a name without a value is refused before anything runs.
#include "common/test_database.h"

#include <QtTest>

namespace {
// Row 2's name is stored as ' or 1=1 --, since the doubled quote in the literal stands for one.
// Row 1 alone has a NULL note, and each amount and date occurs once, so a condition on one of them
// picks out a single row.
const QString kSchema = QStringLiteral(
    "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(40), amount NUMERIC(10,2), born DATE, seen TIMESTAMP, "
    "note VARCHAR(10));"
    "INSERT INTO t VALUES (1, 'plain', 12.50, '2024-01-05', '2024-01-05 10:30:00', NULL);"
    "INSERT INTO t VALUES (2, ''' or 1=1 --', 3, '1999-12-31', '2000-01-01 00:00:00', 'x');"
    "INSERT INTO t VALUES (3, 'other', 7, '2010-06-01', '2010-06-01 08:00:00', 'y');");

// Turns the callback of openCursorAsync into a plain return value by waiting for its answer. On
// failure the cursor is null and the error that came with it is dropped, so callers read
// conn.lastError() instead.
std::unique_ptr<db::Cursor> openBound(db::Connection& conn, const QString& sql, std::vector<db::BindValue> values)
{
    auto [cursor, error] = waiting::forAnswer<std::unique_ptr<db::Cursor>, const db::Error&>(
        [&](QObject* context, auto answer) { (void)conn.openCursorAsync(context, sql, values, std::move(answer)); });
    // The move has to be written out: a structured binding is not moved implicitly on return, and
    // a unique_ptr cannot be copied.
    return std::move(cursor);
}

// Takes no values, as describing needs only the statement. The description is copied to out even
// when an error comes back, so check the returned error first.
db::Error describeBound(db::Connection& conn, const QString& sql, db::ResultDescription& out)
{
    auto [error, description] = waiting::forAnswer<const db::Error&, const db::ResultDescription&>(
        [&](QObject* context, auto answer) { (void)conn.describeAsync(context, sql, std::move(answer)); });
    out = description;
    return error;
}

// Keeps the error and discards the number answered beside it. The values are moved into the call,
// so the lambda is good for one run only.
db::Error executeBound(db::Transaction& transaction, const QString& sql, std::vector<db::BindValue> values)
{
    return std::get<0>(waiting::forAnswer<const db::Error&, qint64>([&](QObject*, auto answer) {
        (void)transaction.executeBindsAsync(sql, std::move(values), std::move(answer));
    }));
}

// Joins the names with commas so that a test row can hold them as one string; a statement without
// markers gives an empty string.
QString namesOf(const db::Connection& conn, const QString& sql)
{
    return db::distinctNames(conn.bindMarkers(sql)).join(QLatin1Char(','));
}
}  // namespace

// Lets the test tables carry a BindType through addColumn and QFETCH. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(db::BindType)

class TestDbBinds : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
    // row that one adds. A slot without such a partner runs once.
    void markersFoundByTheLexer_data();
    void markersFoundByTheLexer();
    void valueOfEachTypeBound_data();
    void valueOfEachTypeBound();
    void describeWithBindsPresent_data() { testdb::addBackendRows(); }
    void describeWithBindsPresent();
    void errorPositionInTheStatementAsTyped();
    void missingOrUnreadableValueRefused_data() { testdb::addBackendRows(); }
    void missingOrUnreadableValueRefused();
    void changeWithBindsReadBackExactly_data() { testdb::addBackendRows(); }
    void changeWithBindsReadBackExactly();
};

// The first rows hold for all three servers; those after the loop use syntax of one database,
// where a lexer for another could read the colon differently.
void TestDbBinds::markersFoundByTheLexer_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("names");
    const QString sqlite = QStringLiteral("sqlite:/nowhere.db");
    const QString pg = QStringLiteral("postgresql://localhost/none");
    const QString oracle = QStringLiteral("orcl");
    for (const QString& server : { sqlite, pg, oracle }) {
        const QByteArray kind = server == sqlite ? "sqlite" : server == pg ? "postgresql" : "oracle";
        // The marker :b occurs twice but is listed once, at its first place, hence b,a,c and not
        // alphabetical order. The :c follows its equals sign without a space.
        QTest::newRow(kind + " names in order, once each")
            << server << QStringLiteral("select :b, :a from t where x = :b and y=:c") << "b,a,c";
        QTest::newRow(kind + " numbered")
            << server << QStringLiteral("select * from t where a = :1 or b = :2") << "1,2";
        QTest::newRow(kind + " in quotes")
            << server << QStringLiteral("select ':x', \":y\" from t where z = :z") << "z";
        // The line comment ends at the newline and the block comment at its closing mark, so :z
        // after both must still be found.
        QTest::newRow(kind + " in comments")
            << server << QStringLiteral("select 1 -- :x\n/* :y */ from t where z = :z") << "z";
        // Read without regard for the quotes, this time would yield the markers 30 and 00.
        QTest::newRow(kind + " a time in a literal") << server << QStringLiteral("select '10:30:00' from t") << "";
        QTest::newRow(kind + " after a name") << server << QStringLiteral("select a:b from t") << "";
    }
    // Both casts use a double colon, which starts no marker, yet :v directly before one is still
    // found under its own name.
    QTest::newRow("postgresql cast") << pg << QStringLiteral("select x::int, :v::text from t") << "v";
    QTest::newRow("postgresql dollar body") << pg << QStringLiteral("select $$ :x $$, $q$:y$q$, :z") << "z";
    // The SQL reads E'\' :x', where the backslash escapes the second quote. The string therefore
    // runs on past :x, and only :y lies outside it.
    QTest::newRow("postgresql escape string") << pg << QStringLiteral("select E'\\' :x', :y") << "y";
    // Inside a subscript the colon separates slice bounds, so neither 2 nor n counts as a marker.
    QTest::newRow("postgresql array bounds") << pg << QStringLiteral("select a[1:2], a[:n] from t where b = :b") << "b";
    QTest::newRow("oracle alternative quote")
        << oracle << QStringLiteral("select q'[:x]' from dual where a = :a") << "a";
    // The := is an assignment, not a marker; r comes before a because names follow their order in
    // the text.
    QTest::newRow("oracle block") << oracle << QStringLiteral("begin :r := f(:a); end;") << "r,a";
    // In a trigger body :new and :old refer to the row being changed, so no value may be asked for
    // them.
    QTest::newRow("oracle trigger rows") << oracle
                                         << QStringLiteral("CREATE OR REPLACE TRIGGER tr BEFORE INSERT ON t FOR EACH "
                                                           "ROW BEGIN :new.a := :old.a; END;")
                                         << "";
    QTest::newRow("sqlite bracket name") << sqlite << QStringLiteral("select [a:b] from t where c = :c") << "c";
}

void TestDbBinds::markersFoundByTheLexer()
{
    QFETCH(QString, server);
    QFETCH(QString, sql);
    QFETCH(QString, names);
    // The connection is never opened: the server name alone settles which lexer reads the
    // statement, so no database is needed here.
    db::Connection conn;
    conn.setServerName(server);
    QCOMPARE(namesOf(conn, sql), names);
    // Goes through every marker, repeats included, and checks that begin and end span the colon
    // and the name, end excluded. In "select :b, ..." the first marker has begin 7 and end 9.
    for (const db::BindMarker& m : conn.bindMarkers(sql))
        QCOMPARE(sql.mid(m.begin, m.end - m.begin), QLatin1Char(':') + m.name);
}

// Expected rows are written as id|name, the two columns that the test selects.
void TestDbBinds::valueOfEachTypeBound_data()
{
    testdb::addBackendColumn();
    QTest::addColumn<QString>("condition");
    QTest::addColumn<db::BindType>("type");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("rows");
    using T = db::BindType;
    for (const QString& backend : testdb::backends()) {
        const QByteArray b = backend.toUtf8() + ": ";
        // Pasted between quotes, this value would make the condition true for all three rows.
        // Bound, it equals the name of row 2 and nothing else.
        QTest::newRow(b + "text that would end the quote")
            << backend << "name = :v" << T::Text << QStringLiteral("' or 1=1 --") << QStringList { "2|' or 1=1 --" };
        // Pasted in, this would read name = 'x' or '1'='1' and return the whole table, so an empty
        // result shows that it stayed a value.
        QTest::newRow(b + "text matching nothing")
            << backend << "name = :v" << T::Text << QStringLiteral("x' or '1'='1") << QStringList {};
        QTest::newRow(b + "decimal number")
            << backend << "amount = :v" << T::Number << QStringLiteral("12.50") << QStringList { "1|plain" };
        QTest::newRow(b + "whole number")
            << backend << "amount = :v" << T::Number << QStringLiteral("7") << QStringList { "3|other" };
        QTest::newRow(b + "date") << backend << "born = :v" << T::Date << QStringLiteral("1999-12-31")
                                  << QStringList { "2|' or 1=1 --" };
        QTest::newRow(b + "timestamp") << backend << "seen = :v" << T::Timestamp
                                       << QStringLiteral("2024-01-05 10:30:00") << QStringList { "1|plain" };
        // A plain comparison with NULL is never true, so the test puts the backend's own null-safe
        // comparison in place of this token.
        QTest::newRow(b + "NULL") << backend << "%NULLSAFE%" << T::Null << QString() << QStringList { "1|plain" };
        // A single value serves both markers: with 2 the condition becomes id = 2 OR id = 3.
        QTest::newRow(b + "one name twice") << backend << "id = :v OR id = :v + 1" << T::Number << QStringLiteral("2")
                                            << QStringList { "2|' or 1=1 --", "3|other" };
    }
}

void TestDbBinds::valueOfEachTypeBound()
{
    QFETCH(QString, backend);
    QFETCH(QString, condition);
    QFETCH(db::BindType, type);
    QFETCH(QString, value);
    QFETCH(QStringList, rows);
    VT_OPEN_DB(test, backend, kSchema);
    // Changes only the NULL row's condition; the others don't contain the token. It needs the open
    // connection, because the comparison's wording comes from it.
    condition.replace(QLatin1String("%NULLSAFE%"), test.conn().nullSafeEquals(QStringLiteral("note"), ":v"));
    // The result is compared as a list, so ORDER BY is needed to fix the order of the rows.
    const QString sql = QStringLiteral("SELECT id, name FROM t WHERE %1 ORDER BY id").arg(condition);
    const std::unique_ptr<db::Cursor> cursor = openBound(test.conn(), sql, { { QStringLiteral("v"), type, value } });
    QVERIFY2(cursor, qPrintable(test.conn().lastError().message));
    QCOMPARE(testdb::readAll(*cursor), rows);
}

void TestDbBinds::describeWithBindsPresent()
{
    QFETCH(QString, backend);
    VT_OPEN_DB(test, backend, kSchema);
    db::ResultDescription d;
    const QString sql = QStringLiteral("SELECT id, name FROM t WHERE id = :id AND name <> :n");
    const db::Error e = describeBound(test.conn(), sql, d);
    QVERIFY2(e.ok(), qPrintable(e.message));
    // The description must carry the statement with its names as typed, not a form rewritten for
    // the server.
    QCOMPARE(d.statement, sql);
    QCOMPARE(int(d.columns.size()), 2);
    QCOMPARE(d.columns[1].name, QStringLiteral("name"));
    QCOMPARE(d.updateTable, QStringLiteral("t"));
}

// PostgreSQL reads $1 where the user wrote :a_long_name: where it says the error lies is given back
// in the statement as typed, which the workspace puts the cursor at.
void TestDbBinds::errorPositionInTheStatementAsTyped()
{
    VT_OPEN_DB(test, testdb::kPostgres, kSchema);
    // Markers of different lengths stand before the bad column, so an untranslated position would
    // be wrong. The column starts at offset 25 here, but at 15 once the two markers before it have
    // become $1 and $2.
    const QString sql = QStringLiteral("SELECT :a_long_name, :b, no_such_column FROM t WHERE id = :a_long_name");
    db::ResultDescription d;
    const db::Error e = describeBound(test.conn(), sql, d);
    QVERIFY(!e.ok());
    QCOMPARE(e.statement, sql);
    QCOMPARE(e.position, sql.indexOf(QLatin1String("no_such_column")));
}

// Covers three refusals on one connection: no value for the name, a value that doesn't read as its
// type, and a call that cannot pass values at all.
void TestDbBinds::missingOrUnreadableValueRefused()
{
    QFETCH(QString, backend);
    VT_OPEN_DB(test, backend, kSchema);
    const QString sql = QStringLiteral("SELECT id FROM t WHERE id = :id");
    QVERIFY(!openBound(test.conn(), sql, {}));
    QCOMPARE(test.conn().lastError().sqlstate, QStringLiteral("07001"));
    QVERIFY2(
        test.conn().lastError().message.contains(QLatin1String(":id")), qPrintable(test.conn().lastError().message));
    // The text starts with a valid number, so reading only its leading digits would wrongly accept
    // it; the whole text has to be a number.
    QVERIFY(!openBound(test.conn(), sql, { { QStringLiteral("id"), db::BindType::Number, QStringLiteral("1 or 1") } }));
    QCOMPARE(test.conn().lastError().sqlstate, QStringLiteral("22018"));
    // Without a value, the old call is refused as well: nothing goes with the ':' in it.
    QVERIFY(!waiting::openCursor(test.conn(), sql));
    QCOMPARE(test.conn().lastError().sqlstate, QStringLiteral("07001"));
}

void TestDbBinds::changeWithBindsReadBackExactly()
{
    QFETCH(QString, backend);
    VT_OPEN_DB(test, backend, kSchema);
    // Declared before the transaction, so it is destroyed after it and outlives what was begun
    // with it.
    QObject owner;
    db::Transaction transaction = test.conn().begin(&owner, QStringLiteral("the test"));
    QVERIFY(transaction.isOpen());
    using T = db::BindType;
    // Values are matched to markers by name without the colon, and :1 counts as a name like the
    // others. The name's text would end the INSERT and empty the table if it were pasted into the
    // statement.
    const db::Error e = executeBound(transaction,
        QStringLiteral("INSERT INTO t (id, name, amount, born, seen, note) VALUES (:1, :name, :amount, :born, :seen, "
                       ":note)"),
        { { QStringLiteral("1"), T::Number, QStringLiteral("9") },
            { QStringLiteral("name"), T::Text, QStringLiteral("'); DELETE FROM t; --") },
            { QStringLiteral("amount"), T::Number, QStringLiteral("-0.25") },
            { QStringLiteral("born"), T::Date, QStringLiteral("2001-02-03") },
            { QStringLiteral("seen"), T::Timestamp, QStringLiteral("2001-02-03 04:05:06") },
            { QStringLiteral("note"), T::Null, QStringLiteral("ignored") } });
    QVERIFY2(e.ok(), qPrintable(e.message));
    QVERIFY(waiting::commit(transaction).ok());
    const QStringList row = testdb::query(test.conn(), QStringLiteral("SELECT name FROM t WHERE id = 9"));
    QCOMPARE(row, QStringList { "'); DELETE FROM t; --" });
    // Three rows from the schema plus the new one: the DELETE inside the name did not run.
    QCOMPARE(testdb::query(test.conn(), QStringLiteral("SELECT count(*) FROM t")), QStringList { "4" });
    // Multiplying -0.25 by 4 gives exactly -1, so the sign and the fraction are checked without
    // depending on how a backend writes decimals.
    const QStringList typed = testdb::query(
        test.conn(), QStringLiteral("SELECT CAST(amount * 4 AS INTEGER), born, note IS NULL FROM t WHERE id = 9"));
    QCOMPARE(typed.size(), 1);
    QVERIFY2(typed.front().startsWith(QLatin1String("-1|2001-02-03|")), qPrintable(typed.front()));
}

// Runs the tests under a QCoreApplication, which provides an event loop without needing a display.
QTEST_GUILESS_MAIN(TestDbBinds)
#include "test_db_binds.moc"
