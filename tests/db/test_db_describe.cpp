// Describing a statement: column names and storage types, base tables and columns, and the one
// updatable table with its primary key.
#include "common/test_database.h"

#include <QtTest>

namespace {
// One script serves both backends: only the spellings of the time zone and binary column types
// differ, since PostgreSQL has neither DATETIME nor BLOB. The four tables cover a single-column
// key, a second table to join, a two-column key and no key at all; the queries and expected lists
// below depend on their names and column order.
QString schemaFor(const QString& backend)
{
    const bool pg = backend == QLatin1String("postgresql");
    return QStringLiteral(
        "CREATE TABLE typed (i INTEGER PRIMARY KEY, r DOUBLE PRECISION, n NUMERIC(10,2), v VARCHAR(20), "
        "tx TEXT, d DATE, ts TIMESTAMP, tz %1, b BOOLEAN, bl %2, nn VARCHAR(5) NOT NULL);"
        "CREATE TABLE other (i INTEGER PRIMARY KEY, w VARCHAR(10));"
        "CREATE TABLE pair (a INTEGER NOT NULL, b VARCHAR(5) NOT NULL, note TEXT, PRIMARY KEY (a, b));"
        "CREATE TABLE nokey (x INTEGER);")
        .arg(pg ? QStringLiteral("TIMESTAMPTZ") : QStringLiteral("DATETIME"),
            pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB"));
}
}  // namespace

class TestDbDescribe : public QObject {
    Q_OBJECT

private slots:
    void columnTypes_data();
    void columnTypes();
    void expressionColumns_data();
    void expressionColumns();
    void updateTableAndKey_data();
    void updateTableAndKey();
    void tableOutsideFirstSchemaIsQualified();
};

void TestDbDescribe::columnTypes_data() { testdb::addBackendRows(); }

// SELECT * returns the columns in the order schemaFor() declares them, so everything here is
// matched by position.
void TestDbDescribe::columnTypes()
{
    QFETCH(QString, backend);
    VT_OPEN_DB(test, backend, schemaFor(backend));
    db::ResultDescription d;
    const db::Error e = waiting::describe(test.conn(), QStringLiteral("SELECT * FROM typed"), d);
    QVERIFY2(e.ok(), qPrintable(e.message));
    QCOMPARE(d.statement, QStringLiteral("SELECT * FROM typed"));

    using T = db::ColumnType;
    // A column added to typed needs an entry at the same position here, or the size check fails.
    const QList<QPair<QString, T>> expected { { "i", T::Integer }, { "r", T::Real }, { "n", T::Numeric },
        { "v", T::Text }, { "tx", T::Text }, { "d", T::Date }, { "ts", T::DateTime }, { "tz", T::DateTime },
        { "b", T::Boolean }, { "bl", T::Blob }, { "nn", T::Text } };
    // QCOMPARE leaves the test on a mismatch, so the loop never indexes past the described
    // columns.
    QCOMPARE(int(d.columns.size()), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const db::ColumnInfo& c = d.columns.at(size_t(i));
        QCOMPARE(c.name, expected.at(i).first);
        // Comparing the names rather than the enum values makes a failure print both types as
        // readable text.
        QCOMPARE(db::columnTypeName(c.type), db::columnTypeName(expected.at(i).second));
        QCOMPARE(c.baseTable, QStringLiteral("typed"));
        QCOMPARE(c.baseColumn, expected.at(i).first);
    }
    // Column 2 is n. Lower case lets one expectation serve both backends, whichever case the type
    // is reported in.
    QCOMPARE(d.columns.at(2).declaredType.toLower(), QStringLiteral("numeric(10,2)"));
    // The last column is nn, declared NOT NULL; column 3 is v, which carries no constraint.
    QVERIFY(!d.columns.back().nullable);
    QVERIFY(d.columns.at(3).nullable);
}

// The same sum is "any" on SQLite, where an expression has no declared type, and "integer" on
// PostgreSQL, which types each result column before running the statement.
void TestDbDescribe::expressionColumns_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("type");
    QTest::newRow("sqlite sum") << QStringLiteral("sqlite") << QStringLiteral("SELECT i + 1 AS e FROM typed") << "any";
    QTest::newRow("sqlite literal") << QStringLiteral("sqlite") << QStringLiteral("SELECT 'x' AS e") << "any";
    QTest::newRow("postgresql sum") << QStringLiteral("postgresql") << QStringLiteral("SELECT i + 1 AS e FROM typed")
                                    << "integer";
    QTest::newRow("postgresql count") << QStringLiteral("postgresql")
                                      << QStringLiteral("SELECT count(*) AS e FROM typed") << "integer";
    QTest::newRow("postgresql interval") << QStringLiteral("postgresql")
                                         << QStringLiteral("SELECT interval '1 day' AS e") << "text";
}

// Reading FROM typed is not enough to give a base table: a computed value comes from no single
// stored column, so nothing is updatable either.
void TestDbDescribe::expressionColumns()
{
    QFETCH(QString, backend);
    QFETCH(QString, sql);
    QFETCH(QString, type);
    VT_OPEN_DB(test, backend, schemaFor(backend));
    db::ResultDescription d;
    QVERIFY(waiting::describe(test.conn(), sql, d).ok());
    QCOMPARE(d.columns.size(), size_t(1));
    QCOMPARE(d.columns.at(0).name, QStringLiteral("e"));
    QCOMPARE(db::columnTypeName(d.columns.at(0).type), type);
    QCOMPARE(d.columns.at(0).baseTable, QString());
    QCOMPARE(d.updateTable, QString());
}

void TestDbDescribe::updateTableAndKey_data()
{
    testdb::addBackendColumn();
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("key");
    // Eight cases on two backends give 16 rows. A table is expected only when the result shows its
    // whole primary key and draws on no other table.
    for (const char* backend : { "sqlite", "postgresql" }) {
        const QString b = QString::fromLatin1(backend);
        QTest::addRow("%s key and column", backend)
            << b << QStringLiteral("SELECT i, v FROM typed") << QStringLiteral("typed") << QStringList { "i" };
        // Aliases must be seen through: ident is reported as i, and t as typed.
        QTest::addRow("%s renamed key", backend) << b << QStringLiteral("SELECT v, i AS ident FROM typed t")
                                                 << QStringLiteral("typed") << QStringList { "i" };
        // The key is expected in its declared order, a then b, although the query selects b first.
        QTest::addRow("%s composite key", backend)
            << b << QStringLiteral("SELECT note, b, a FROM pair") << QStringLiteral("pair") << QStringList { "a", "b" };
        QTest::addRow("%s key not shown", backend)
            << b << QStringLiteral("SELECT v FROM typed") << QString() << QStringList {};
        // Column a alone could match several rows, such as (1, 'x') and (1, 'y'), so part of a key
        // counts as none.
        QTest::addRow("%s part of key", backend)
            << b << QStringLiteral("SELECT a, note FROM pair") << QString() << QStringList {};
        // The whole key of typed is shown, yet the second table rules out an update.
        QTest::addRow("%s two tables", backend)
            << b << QStringLiteral("SELECT typed.i, other.w FROM typed JOIN other ON other.i = typed.i") << QString()
            << QStringList {};
        QTest::addRow("%s aggregate", backend)
            << b << QStringLiteral("SELECT count(*) FROM typed") << QString() << QStringList {};
        QTest::addRow("%s no primary key", backend)
            << b << QStringLiteral("SELECT x FROM nokey") << QString() << QStringList {};
    }
}

// Five of the eight cases expect an empty answer, so success is checked first; otherwise a failed
// describe could pass for "not updatable".
void TestDbDescribe::updateTableAndKey()
{
    QFETCH(QString, backend);
    QFETCH(QString, sql);
    QFETCH(QString, table);
    QFETCH(QStringList, key);
    VT_OPEN_DB(test, backend, schemaFor(backend));
    db::ResultDescription d;
    const db::Error e = waiting::describe(test.conn(), sql, d);
    QVERIFY2(e.ok(), qPrintable(e.message));
    QCOMPARE(d.updateTable, table);
    QCOMPARE(d.keyColumns, key);
}

// Runs on PostgreSQL alone, using a system catalog as a table that lives outside the schema the
// script creates its tables in. The query leaves out the primary key of pg_class, hence no update
// table.
void TestDbDescribe::tableOutsideFirstSchemaIsQualified()
{
    VT_OPEN_DB(test, testdb::kPostgres, schemaFor(testdb::kPostgres));
    db::ResultDescription d;
    QVERIFY(waiting::describe(test.conn(), QStringLiteral("SELECT relname, relkind FROM pg_catalog.pg_class"), d).ok());
    QCOMPARE(d.columns.at(0).baseSchema, QStringLiteral("pg_catalog"));
    QCOMPARE(d.columns.at(0).baseTable, QStringLiteral("pg_class"));
    QCOMPARE(d.columns.at(0).baseColumn, QStringLiteral("relname"));
    QCOMPARE(d.columns.at(0).declaredType, QStringLiteral("name"));
    QCOMPARE(d.updateTable, QString());
}

QTEST_GUILESS_MAIN(TestDbDescribe)
#include "test_db_describe.moc"
