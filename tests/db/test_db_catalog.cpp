// The Oracle-style catalog views cat and SYSCATALOG on both backends, a user's own cat left alone,
// and the sample schema giving the same table list on SQLite and PostgreSQL.
#include "common/test_database.h"

#include "platform/db/sample_database.h"

#include <QtTest>

namespace {
// Setup SQL for two tables and a view, so a listing has both kinds to show. The comment on emp is
// added for PostgreSQL alone, since SQLite has no COMMENT ON statement; catalogViews expects a
// different remark per backend for that reason.
QString tables(const QString& backend)
{
    QString sql = QStringLiteral("CREATE TABLE emp (id INTEGER PRIMARY KEY, name VARCHAR(20));"
                                 "CREATE TABLE dept (id INTEGER PRIMARY KEY);"
                                 "CREATE VIEW emp_view AS SELECT name FROM emp;");
    if (backend == QLatin1String("postgresql"))
        sql += QStringLiteral("COMMENT ON TABLE emp IS 'Staff, one row each';");
    return sql;
}

// Describes the statement without fetching rows. A failed describe comes back as a single "ERROR:
// ..." entry, so the caller's QCOMPARE fails with the database's message in its output.
QStringList columnNames(db::Connection& conn, const QString& sql)
{
    db::ResultDescription d;
    if (!waiting::describe(conn, sql, d).ok())
        return { QStringLiteral("ERROR: ") + conn.lastError().message };
    QStringList names;
    for (const db::ColumnInfo& c : d.columns)
        names << c.name;
    return names;
}
}  // namespace

// Qt Test runs a slot once per row that its _data partner adds, and most rows here differ by
// backend. sampleListsTheSameOnBoth has no partner because it needs both databases open at once.
class TestDbCatalog : public QObject {
    Q_OBJECT

private slots:
    void catalogViews_data();
    void catalogViews();
    void ownCatIsNotShadowed_data();
    void ownCatIsNotShadowed();
    void catCreatedLaterIsNotShadowed_data();
    void catCreatedLaterIsNotShadowed();
    void sampleListsTheSameOnBoth();
    void namesInStatements_data();
    void namesInStatements();
};

void TestDbCatalog::catalogViews_data() { testdb::addBackendRows(); }

void TestDbCatalog::catalogViews()
{
    QFETCH(QString, backend);
    VT_OPEN_DB(test, backend, tables(backend));
    db::Connection& conn = test.conn();

    QCOMPARE(columnNames(conn, QStringLiteral("select * from cat")), (QStringList { "table_name", "table_type" }));
    // The statement asks for no order, yet the expected rows stand in name order: dept, emp,
    // emp_view.
    QCOMPARE(testdb::query(conn, QStringLiteral("select * from cat")),
        (QStringList { "dept|TABLE", "emp|TABLE", "emp_view|VIEW" }));

    QCOMPARE(columnNames(conn, QStringLiteral("select * from SYSCATALOG")),
        (QStringList { "creator", "tname", "tabletype", "remarks" }));
    // The creator is the test's schema on PostgreSQL and the fixed word MAIN on SQLite. Filtering
    // by it keeps tables of other schemas out of the comparison.
    const QString creator = test.isPostgres() ? test.schema() : QStringLiteral("MAIN");
    // A null column reads as <null> in the query helper's text. The remark is set just where
    // tables() ran COMMENT ON; dept and emp_view have none on either backend.
    const QString remark = test.isPostgres() ? QStringLiteral("Staff, one row each") : QStringLiteral("<null>");
    QCOMPARE(testdb::query(conn,
                 QStringLiteral("SELECT creator, tname, tabletype, remarks FROM SYSCATALOG "
                                "WHERE creator = '%1' ORDER BY tname")
                     .arg(creator)),
        (QStringList {
            creator + "|dept|TABLE|<null>", creator + "|emp|TABLE|" + remark, creator + "|emp_view|VIEW|<null>" }));
}

void TestDbCatalog::ownCatIsNotShadowed_data() { catalogViews_data(); }

void TestDbCatalog::ownCatIsNotShadowed()
{
    QFETCH(QString, backend);
    VT_OPEN_DB(test, backend, QStringLiteral("CREATE TABLE cat (x VARCHAR(10)); INSERT INTO cat VALUES ('mine');"));
    db::Connection& conn = test.conn();
    // The single column x shows that the name reached the user's table; the catalog view would
    // describe as table_name and table_type.
    QCOMPARE(columnNames(conn, QStringLiteral("SELECT * FROM CAT")), QStringList { "x" });
    QCOMPARE(testdb::query(conn, QStringLiteral("SELECT * FROM CAT")), QStringList { "mine" });
    // The other view is still provided, and lists the user's cat like any table.
    QCOMPARE(testdb::query(conn, QStringLiteral("SELECT tname, tabletype FROM syscatalog WHERE tname = 'cat'")),
        QStringList { "cat|TABLE" });
}

void TestDbCatalog::catCreatedLaterIsNotShadowed_data() { catalogViews_data(); }

void TestDbCatalog::catCreatedLaterIsNotShadowed()
{
    QFETCH(QString, backend);
    VT_OPEN_DB(test, backend, tables(backend));
    db::Connection& conn = test.conn();
    // Two tables and one view make 3. The count also puts the catalog view to use on this
    // connection before a table takes over its name.
    QCOMPARE(testdb::query(conn, QStringLiteral("SELECT count(*) FROM cat")), QStringList { "3" });

    // Created as Cat and used as cat: unquoted names that differ in case mean the same table on
    // both backends. Nothing is committed, so the rollback below takes back the table together
    // with its row.
    QVERIFY(waiting::execute(conn, QStringLiteral("CREATE TABLE Cat (x VARCHAR(10))"), {}).ok());
    QVERIFY(waiting::execute(conn, QStringLiteral("INSERT INTO cat VALUES ('mine')"), {}).ok());
    QCOMPARE(testdb::query(conn, QStringLiteral("SELECT * FROM cat")), QStringList { "mine" });
    // Rolled back, the user's table is gone and the catalog view is back.
    QCOMPARE(waiting::rollback(conn).code, 0L);
    QCOMPARE(testdb::query(conn, QStringLiteral("SELECT count(*) FROM cat")), QStringList { "3" });
}

void TestDbCatalog::sampleListsTheSameOnBoth()
{
    VT_REQUIRE_PG();
    testdb::TestDatabase lite, pg;
    QVERIFY2(lite.create(QStringLiteral("sqlite"), QString()), qPrintable(lite.error()));
    QVERIFY2(pg.create(QStringLiteral("postgresql"), QString()), qPrintable(pg.error()));
    constexpr int kOrders = 500;
    for (testdb::TestDatabase* test : { &lite, &pg }) {
        db::Error e;
        // The load is built as a list of changes for the connection it is given, then moved into
        // the save. Failure to build it is reported through e, so e is checked before the list is
        // used.
        std::vector<db::Change> load = db::SampleDatabase::loadChanges(test->conn(), kOrders, e);
        QVERIFY2(e.ok(), qPrintable(e.message));
        e = waiting::save(test->conn(), std::move(load));
        // The failing statement is cut to 200 characters to keep the test output readable.
        QVERIFY2(e.ok(), qPrintable(e.message + QLatin1Char(' ') + e.statement.left(200)));
        // The save has to end its own transaction; no commit is made here.
        QVERIFY(!test->conn().inTransaction());
    }

    const QStringList expected { "customers|TABLE", "departments|TABLE", "employee_directory|VIEW", "employees|TABLE",
        "order_lines|TABLE", "orders|TABLE", "products|TABLE", "salary_grades|TABLE" };
    // Both backends are held against the written list, not against each other, so the same wrong
    // listing on both cannot pass.
    QCOMPARE(testdb::query(lite.conn(), QStringLiteral("select * from cat")), expected);
    QCOMPARE(testdb::query(pg.conn(), QStringLiteral("select * from cat")), expected);

    // The two dialects' generated rows agree, and texts survive the load.
    const QStringList checks {
        QStringLiteral("SELECT count(*) FROM orders"),
        QStringLiteral("SELECT count(*), sum(quantity), sum(product_id * line_no) FROM order_lines"),
        QStringLiteral("SELECT count(*), sum(customer_id) FROM orders WHERE shipped_date IS NULL"),
        QStringLiteral("SELECT name, city FROM customers WHERE customer_id IN (1, 2, 4, 5) ORDER BY customer_id"),
        QStringLiteral("SELECT count(*), count(phone), count(city) FROM customers"),
        QStringLiteral("SELECT last_name FROM employees WHERE commission IS NULL AND manager_id = 103 ORDER BY 1"),
    };
    for (const QString& sql : checks)
        QCOMPARE(testdb::query(lite.conn(), sql), testdb::query(pg.conn(), sql));
    // Equal answers above could also be equally wrong. This pins one of them to the 500 orders
    // asked for.
    QCOMPARE(testdb::query(pg.conn(), checks.first()), QStringList { QString::number(kOrders) });
}

void TestDbCatalog::namesInStatements_data()
{
    testdb::addBackendColumn();
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sqliteWritten");
    QTest::addColumn<QString>("postgresWritten");
    // Adds one row per backend, labelled like "sqlite: plain". Each row carries both spellings,
    // and the test picks the one for its backend.
    const auto row = [](const char* label, const QString& name, const QString& lite, const QString& pg) {
        for (const QString& backend : testdb::backends())
            QTest::newRow(qPrintable(backend + QStringLiteral(": ") + QLatin1String(label)))
                << backend << name << lite << pg;
    };
    row("plain", "emp_2$", "emp_2$", "emp_2$");
    // PostgreSQL folds unquoted names to lower case, so Emp would become emp without quotes.
    // SQLite keeps the case as written and needs none.
    row("mixed case", "Emp", "Emp", R"("Emp")");
    row("blank", "order lines", R"("order lines")", R"("order lines")");
    // A double quote inside a quoted name is doubled, so say "hi" ends in three quotes: two for
    // the inner one and one that closes the name.
    row("quote", R"(say "hi")", R"("say ""hi""")", R"("say ""hi""")");
    row("reserved word", "order", R"("order")", R"("order")");
    row("leading digit", "2emp", R"("2emp")", R"("2emp")");
}

// Each written name reaches its own table.
void TestDbCatalog::namesInStatements()
{
    QFETCH(QString, backend);
    QFETCH(QString, name);
    QFETCH(QString, sqliteWritten);
    QFETCH(QString, postgresWritten);
    VT_OPEN_DB(test, backend, QString());
    db::Connection& conn = test.conn();
    const QString written = test.isPostgres() ? postgresWritten : sqliteWritten;
    QCOMPARE(conn.nameInStatement(name), written);
    QVERIFY(waiting::execute(conn, QStringLiteral("CREATE TABLE %1 (id INTEGER)").arg(written), {}).ok());
    // Here the name is a string value, not an identifier, so single quotes are the ones to double.
    // Finding the unquoted name, such as order lines, shows that the quotes did not become part of
    // it.
    QCOMPARE(testdb::query(conn,
                 QStringLiteral("SELECT count(*) FROM cat WHERE table_name = '%1'")
                     .arg(QString(name).replace(QLatin1Char('\''), QLatin1String("''")))),
        QStringList { "1" });
    QCOMPARE(waiting::rollback(conn).code, 0L);
}

QTEST_GUILESS_MAIN(TestDbCatalog)
#include "test_db_catalog.moc"
