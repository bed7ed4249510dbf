// The connection object: which backend a server name picks and what it tells of it, logging on,
// transactions, and what happens to a cursor when its connection goes away.
#include "common/test_database.h"
#include "platform/db/catalog.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Starting point of most tests below: one row, already committed, so it survives their rollbacks
// and other connections can see it.
const QString kTable = QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v VARCHAR(20));"
                                      "INSERT INTO t VALUES (1, 'one');");
}

// Most tests follow one pattern: open a database with a setup script, act through db::Connection,
// then check both the result code and the state left behind, often through a second connection
// that sees just what was committed. Tests about server names or a closed connection build their
// own db::Connection instead.
class TestDbConnection : public QObject {
    Q_OBJECT

private slots:
    void backendChoice_data();
    void backendChoice();
    void targetOfServerName_data();
    void targetOfServerName();
    void sqlitePathTakenLiterally_data();
    void sqlitePathTakenLiterally();
    void wrongPasswordGivesServerText();
    void commitAndRollback_data();
    void commitAndRollback();
    void failedFirstStatementLeavesNoTransaction_data();
    void failedFirstStatementLeavesNoTransaction();
    void failedCommitLeavesNoTransaction_data();
    void failedCommitLeavesNoTransaction();
    void nullSafeEquals_data();
    void nullSafeEquals();
    void transactionStatementsTyped_data();
    void transactionStatementsTyped();
    void copyIsRefused();
    void readsLeaveNoTransaction_data();
    void readsLeaveNoTransaction();
    void disconnectWithOpenCursor_data();
    void disconnectWithOpenCursor();
    void operationsWithoutConnection();
};

void TestDbConnection::backendChoice_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<long>("code");
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("message");

    // A name with neither a SQLite nor a PostgreSQL form falls to Oracle, the empty name included,
    // and the logon then fails with this text.
    const QString oracle = QStringLiteral("Oracle client interface not available");
    QTest::newRow("empty name") << QString() << -1L << QString() << oracle;
    QTest::newRow("TNS alias") << QStringLiteral("@TNS:orcl") << -1L << QString() << oracle;
    QTest::newRow("service name") << QStringLiteral("ORCL72") << -1L << QString() << oracle;
    QTest::newRow("sqlite missing file") << QStringLiteral("sqlite:/nonexistent/nowhere.db") << -1L << QString()
                                         << QStringLiteral("SQLite database file not found: /nonexistent/nowhere.db");
    // Names with @garbage, @empty or @pg: are markers. The test swaps them for a real file or
    // server, which is not known while the rows are built.
    QTest::newRow("sqlite not a database")
        << QStringLiteral("sqlite:@garbage") << -1L << QString() << QStringLiteral("file is not a database");
    QTest::newRow("sqlite file") << QStringLiteral("sqlite:@empty") << 0L << QStringLiteral("sqlite") << QString();
    QTest::newRow("postgresql URI") << QStringLiteral("@pg:postgresql") << 0L << QStringLiteral("postgresql")
                                    << QString();
    QTest::newRow("postgres URI") << QStringLiteral("@pg:postgres") << 0L << QStringLiteral("postgresql") << QString();
}

void TestDbConnection::backendChoice()
{
    QFETCH(QString, server);
    QFETCH(long, code);
    QFETCH(QString, backend);
    QFETCH(QString, message);

    // Declared before the connection, so the connection is destroyed first and the folder is
    // removed after it.
    QTemporaryDir dir;
    db::Connection conn;
    conn.setLogId(QStringLiteral("scott"));
    conn.setLogPass(QStringLiteral("tiger"));
    if (server == QLatin1String("sqlite:@garbage")) {
        QFile file(dir.filePath(QStringLiteral("garbage.db")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The bytes lack the header SQLite looks for, which gives "file is not a database". The
        // file object closes at the end of this branch, so the content is on disk before the
        // logon.
        file.write(QByteArray(4096, 'x'));
        server = QStringLiteral("sqlite:") + file.fileName();
    } else if (server == QLatin1String("sqlite:@empty")) {
        QFile file(dir.filePath(QStringLiteral("empty.db")));
        // Opening for writing is enough to create the file. SQLite accepts a file of zero length
        // as an empty database, so this logon succeeds.
        QVERIFY(file.open(QIODevice::WriteOnly));
        server = QStringLiteral("sqlite:") + file.fileName();
    } else if (server.startsWith(QLatin1String("@pg:"))) {
        // Asked for in this branch alone, so the other rows also run where no PostgreSQL server is
        // at hand.
        VT_REQUIRE_PG();
        const pgfixture::Target target = pgfixture::target();
        // Same server, written with the scheme the row names.
        const QString scheme = server.mid(4);
        server = target.server;
        server.replace(QRegularExpression(QStringLiteral("^postgres(ql)?")), scheme);
        conn.setLogId(target.user);
        conn.setLogPass(target.password);
    }
    conn.setServerName(server);

    QCOMPARE(waiting::connect(conn).code, code);
    // The connection keeps the code of its last operation, so it must agree with the one just
    // returned, for success and failure alike.
    QCOMPARE(conn.sqlCode(), code);
    QCOMPARE(conn.isConnected(), code == 0);
    QCOMPARE(conn.backendName(), backend);
    // The catalog is the connected backend's; a connection not open reads none.
    QCOMPARE(conn.catalog().schemas().isEmpty(), code != 0);
    QVERIFY(!conn.catalog().listsOwnersApart());
    // Success must leave no message behind. A failure is matched by part of its text, as the
    // database may add words of its own.
    if (message.isEmpty())
        QCOMPARE(conn.lastError().message, QString());
    else
        QVERIFY2(conn.lastError().message.contains(message), qPrintable(conn.lastError().message));
    if (code == 0) {
        QCOMPARE(conn.disconnect().code, 0L);
        QVERIFY(!conn.isConnected());
    }
}

void TestDbConnection::targetOfServerName_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("interfaceName");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("titleName");
    QTest::addColumn<bool>("oracleLike");  // listed by the logon's data source, tries the fallbacks

    // For names taken as Oracle's, the interface name is the DBMS text set on the connection,
    // unchanged. The SQLite and PostgreSQL rows expect fixed names in spite of it.
    const QString dbms = QStringLiteral("O72 Oracle v7.2");
    QTest::newRow("sample") << QStringLiteral("sample") << QStringLiteral("SQLite") << QStringLiteral("sample")
                            << QStringLiteral("sample") << false;
    // The database and title come back as "sample", not in the case typed.
    QTest::newRow("sample, any case") << QStringLiteral("SAMPLE") << QStringLiteral("SQLite")
                                      << QStringLiteral("sample") << QStringLiteral("sample") << false;
    // The prefix is matched in any case. The database keeps the full path, while the title shows
    // the file name alone.
    QTest::newRow("sqlite file") << QStringLiteral("SQLite:/data/shop.db") << QStringLiteral("SQLite")
                                 << QStringLiteral("/data/shop.db") << QStringLiteral("shop.db") << false;
    // The options after the question mark are dropped from both names; the port stays, since it is
    // part of which server is meant.
    QTest::newRow("postgresql with port and options")
        << QStringLiteral("postgresql://db.example:5433/shop?sslmode=require") << QStringLiteral("PostgreSQL")
        << QStringLiteral("db.example:5433/shop") << QStringLiteral("db.example:5433/shop") << false;
    QTest::newRow("postgres scheme") << QStringLiteral("postgres://db.example/shop") << QStringLiteral("PostgreSQL")
                                     << QStringLiteral("db.example/shop") << QStringLiteral("db.example/shop") << false;
    QTest::newRow("oracle connect string")
        << QStringLiteral("host:1521/ORCL") << dbms << QStringLiteral("host:1521/ORCL")
        << QStringLiteral("host:1521/ORCL") << true;
    QTest::newRow("oracle TNS alias") << QStringLiteral("@TNS:orcl") << dbms << QStringLiteral("@TNS:orcl")
                                      << QStringLiteral("@TNS:orcl") << true;
    // An empty server name still needs something to show, hence the words in place of a name.
    QTest::newRow("oracle default") << QString() << dbms << QStringLiteral("the default database")
                                    << QStringLiteral("the default database") << true;
}

void TestDbConnection::targetOfServerName()
{
    QFETCH(QString, server);
    QFETCH(QString, interfaceName);
    QFETCH(QString, database);
    QFETCH(QString, titleName);
    QFETCH(bool, oracleLike);

    db::Connection conn;
    conn.setDbms(QStringLiteral("O72 Oracle v7.2"));
    conn.setServerName(server);
    // The target is worked out from the DBMS and server name alone; no logon is made, so the hosts
    // and files in the rows need not exist.
    const db::Target target = conn.target();
    QCOMPARE(target.interfaceName, interfaceName);
    QCOMPARE(target.database, database);
    QCOMPARE(target.titleName, titleName);
    QCOMPARE(target.listedByLogonDataSource, oracleLike);
    QCOMPARE(target.triesFallbacks, oracleLike);
}

void TestDbConnection::sqlitePathTakenLiterally_data()
{
    QTest::addColumn<QString>("name");  // a file in the current folder, as typed after "sqlite:"
    QTest::addColumn<QString>("misread");  // the file SQLite would take the name for, when any
    // With URI names in force, SQLite would strip "file:" and open s.db. The row names that file
    // so the test can check that it was not created.
    QTest::newRow("URI form") << QStringLiteral("file:s.db") << QStringLiteral("s.db");
    // Read as a URI, this would open a database in memory and lose what is written, besides not
    // being the file on disk.
    QTest::newRow("URI form with query") << QStringLiteral("file:s.db?mode=memory") << QStringLiteral("s.db");
    // A misreading here leaves no stray file to look for, so the name is empty. The queries reveal
    // it instead: table t would be missing.
    QTest::newRow("in-memory name") << QStringLiteral(":memory:") << QString();
}

void TestDbConnection::sqlitePathTakenLiterally()
{
    QFETCH(QString, name);
    QFETCH(QString, misread);
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // The names are relative, so the current folder decides which file they mean.
    QVERIFY(QDir::setCurrent(dir.path()));
    // A failed check returns from the test early, and this still puts the folder back. Being
    // declared after dir, it runs before the temporary folder is removed.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    // Qt takes a name beginning with ':' for a resource: the folder is joined by hand.
    const QString file = dir.path() + QLatin1Char('/') + name;
    // The helper returns an error text, so an empty string means the file was made.
    QCOMPARE(testdb::makeSqliteFile(file, QStringLiteral("CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('literal');")),
        QString());

    db::Connection conn;
    conn.setServerName(QStringLiteral("sqlite:") + name);
    QVERIFY2(waiting::connect(conn).ok(), qPrintable(conn.lastError().message));
    // The row is in the prepared file alone, so reading it proves that this file was opened under
    // its literal name.
    QCOMPARE(testdb::query(conn, QStringLiteral("SELECT v FROM t")), QStringList { "literal" });
    QVERIFY(waiting::execute(conn, QStringLiteral("INSERT INTO t VALUES ('written')"), {}).ok());
    QCOMPARE(waiting::commit(conn).code, 0L);
    QCOMPARE(conn.disconnect().code, 0L);
    if (!misread.isEmpty())
        QVERIFY(!QFile::exists(dir.filePath(misread)));
    // Opening the same file by its full path shows that the committed row went to disk there.
    conn.setServerName(QStringLiteral("sqlite:") + file);
    QCOMPARE(waiting::connect(conn).code, 0L);
    QCOMPARE(testdb::query(conn, QStringLiteral("SELECT v FROM t ORDER BY v")), (QStringList { "literal", "written" }));
}

void TestDbConnection::wrongPasswordGivesServerText()
{
    VT_REQUIRE_PG();
    const pgfixture::Target target = pgfixture::target();
    db::Connection conn;
    conn.setServerName(target.server);
    conn.setLogId(target.user);
    // The suffix makes the password differ from the real one whatever that is.
    conn.setLogPass(target.password + QStringLiteral("-wrong"));

    QVERIFY(waiting::connect(conn).code < 0);
    QVERIFY(!conn.isConnected());
    QVERIFY2(conn.lastError().message.contains(QLatin1String("password authentication failed")),
        qPrintable(conn.lastError().message));
    // The message is text a user may be shown, so the password typed must not appear in it.
    QVERIFY(!conn.lastError().message.contains(conn.logPass()));
}

void TestDbConnection::commitAndRollback_data() { testdb::addBackendRows(); }

void TestDbConnection::commitAndRollback()
{
    QFETCH(QString, backend);
    VT_OPEN_DB(test, backend, kTable);
    db::Connection& conn = test.conn();
    // Placeholders are written differently by each backend, so the connection supplies them and
    // the statement fits both.
    const QString insert
        = QStringLiteral("INSERT INTO t VALUES (%1, %2)").arg(conn.placeholder(1), conn.placeholder(2));

    // Starts at -1, so a count that was never filled in cannot pass for a result.
    qint64 affected = -1;
    QVERIFY(waiting::execute(conn, insert, { 2, QStringLiteral("two") }, &affected).ok());
    QCOMPARE(affected, 1);
    // The first change opens the transaction by itself; no BEGIN was sent.
    QVERIFY(conn.inTransaction());
    QCOMPARE(waiting::rollback(conn).code, 0L);
    QVERIFY(!conn.inTransaction());
    QCOMPARE(testdb::query(conn, QStringLiteral("SELECT id FROM t ORDER BY id")), QStringList { "1" });

    QVERIFY(waiting::execute(conn, insert, { 3, QStringLiteral("three") }).ok());
    QCOMPARE(waiting::commit(conn).code, 0L);
    QCOMPARE(conn.sqlCode(), 0L);
    QVERIFY(!conn.inTransaction());
    // A second connection sees committed rows alone. Row 3 must be there, and row 2, which was
    // rolled back, must not.
    db::Connection other;
    QVERIFY2(test.connect(other), qPrintable(test.error()));
    QCOMPARE(
        testdb::query(other, QStringLiteral("SELECT id, v FROM t ORDER BY id")), (QStringList { "1|one", "3|three" }));

    // Ending no transaction is no error.
    QCOMPARE(waiting::commit(conn).code, 0L);
    QCOMPARE(waiting::rollback(conn).code, 0L);
}

void TestDbConnection::failedFirstStatementLeavesNoTransaction_data() { commitAndRollback_data(); }

void TestDbConnection::failedFirstStatementLeavesNoTransaction()
{
    QFETCH(QString, backend);
    VT_OPEN_DB(test, backend, kTable);
    db::Connection& conn = test.conn();

    // Id 1 is taken by the setup row, so this breaks the primary key. Both backends must report
    // 23505, the standard state for a unique violation, though SQLite has no such states of its
    // own.
    const db::Error duplicate = waiting::execute(conn, QStringLiteral("INSERT INTO t VALUES (1, 'again')"), {});
    QVERIFY(!duplicate.ok());
    QVERIFY(duplicate.code < 0);
    QCOMPARE(duplicate.sqlstate, QStringLiteral("23505"));
    QCOMPARE(duplicate.statement, QStringLiteral("INSERT INTO t VALUES (1, 'again')"));
    QCOMPARE(conn.sqlCode(), duplicate.code);
    // The failed statement was the first, so the transaction begun for it has nothing to keep and
    // must not stay open.
    QVERIFY(!conn.inTransaction());

    // Inside a transaction a failed statement undoes only itself, as on Oracle.
    QVERIFY(waiting::execute(conn, QStringLiteral("INSERT INTO t VALUES (2, 'two')"), {}).ok());
    // PostgreSQL by itself refuses further statements after an error until the transaction is
    // rolled back. Row 3 going in and row 2 still being there at the commit show that the
    // connection prevents this.
    QVERIFY(!waiting::execute(conn, QStringLiteral("INSERT INTO t VALUES (2, 'twice')"), {}).ok());
    QVERIFY(conn.inTransaction());
    QVERIFY(waiting::execute(conn, QStringLiteral("INSERT INTO t VALUES (3, 'three')"), {}).ok());
    QCOMPARE(waiting::commit(conn).code, 0L);
    QCOMPARE(testdb::query(conn, QStringLiteral("SELECT id, v FROM t ORDER BY id")),
        (QStringList { "1|one", "2|two", "3|three" }));
}

void TestDbConnection::failedCommitLeavesNoTransaction_data()
{
    testdb::addBackendColumn();
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("message");  // part of the database's own message about the commit
    // The lock case is for SQLite alone, where a reader of the file can hold up a commit by
    // another connection.
    QTest::newRow("sqlite locked") << QStringLiteral("sqlite") << QStringLiteral("lock")
                                   << QStringLiteral("database is locked");
    QTest::newRow("sqlite deferred constraint")
        << QStringLiteral("sqlite") << QStringLiteral("constraint") << QStringLiteral("FOREIGN KEY constraint failed");
    QTest::newRow("postgresql deferred constraint")
        << QStringLiteral("postgresql") << QStringLiteral("constraint") << QStringLiteral("foreign key constraint");
}

void TestDbConnection::failedCommitLeavesNoTransaction()
{
    QFETCH(QString, backend);
    QFETCH(QString, cause);
    QFETCH(QString, message);
    // The deferred foreign key is checked at COMMIT, not at the INSERT. A row with a missing
    // parent therefore goes in without complaint, and the commit is what fails.
    VT_OPEN_DB(test, backend,
        QStringLiteral("CREATE TABLE parent (id INTEGER PRIMARY KEY);"
                       "INSERT INTO parent VALUES (1);"
                       "CREATE TABLE t (id INTEGER PRIMARY KEY, v VARCHAR(20), "
                       "p INTEGER REFERENCES parent (id) DEFERRABLE INITIALLY DEFERRED);"
                       "INSERT INTO t VALUES (1, 'one', 1);"));
    db::Connection& conn = test.conn();
    // The lock is held for good below: SQLite gives up after its patience, shortened here.
    conn.setBusyPatience(std::chrono::milliseconds(200));
    QVERIFY(test.connect(conn));
    const bool lock = cause == QLatin1String("lock");
    // The parent row the new row needs is there only in the lock case, before the fix below.
    const int parent = lock ? 1 : 7;

    // What a save runs: an update keyed by the old value, an insert.
    const auto save = [&] {
        // Returns either the first error's text or both counts, so a single comparison in the
        // caller covers success and shows the cause of a failure.
        qint64 updated = -1;
        qint64 inserted = -1;
        const db::Error e
            = waiting::execute(conn, QStringLiteral("UPDATE t SET v = 'uno' WHERE id = 1 AND v = 'one'"), {}, &updated);
        if (!e.ok())
            return e.message;
        const db::Error f
            = waiting::execute(conn, QStringLiteral("INSERT INTO t VALUES (2, 'two', %1)").arg(parent), {}, &inserted);
        if (!f.ok())
            return f.message;
        return QStringLiteral("%1 updated, %2 inserted").arg(updated).arg(inserted);
    };
    QCOMPARE(save(), QStringLiteral("1 updated, 1 inserted"));

    // Another connection reading inside its transaction keeps SQLite from writing the file.
    sqlite3* reader = nullptr;
    if (lock) {
        // Drops the 7 characters of "sqlite:" to get the plain file path. The reader uses the
        // SQLite library directly, so its lock does not depend on how db::Connection treats reads.
        sqlite3_open(test.server().mid(7).toUtf8().constData(), &reader);
        // BEGIN alone takes no lock in SQLite. The SELECT takes the shared one, and the open
        // transaction holds it until the ROLLBACK below.
        QCOMPARE(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM t;", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    QVERIFY(waiting::commit(conn).code < 0);
    QVERIFY(conn.sqlCode() < 0);
    // No COMMIT was typed, yet the error names it as the statement that failed.
    QCOMPARE(conn.lastError().statement, QStringLiteral("COMMIT"));
    QVERIFY2(conn.lastError().message.contains(message), qPrintable(conn.lastError().message));
    // Were the transaction left open, the second save would run on top of the first one's changes.
    QVERIFY(!conn.inTransaction());

    // Mend the cause and save again: every change is written once.
    if (lock) {
        // The reader must let go before the second save, or its commit would meet the same lock.
        sqlite3_exec(reader, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(reader);
    } else {
        db::Connection other;
        QVERIFY(test.connect(other));
        // The parent is added and committed elsewhere, so that conn's next commit finds it without
        // conn having done any work in between.
        QVERIFY(waiting::execute(other, QStringLiteral("INSERT INTO parent VALUES (7)"), {}).ok());
        QCOMPARE(waiting::commit(other).code, 0L);
    }
    // The same counts as before prove that the failed commit was undone. Had the first save
    // stayed, v would be 'uno', the update would match 0 rows and id 2 would be a duplicate.
    QCOMPARE(save(), QStringLiteral("1 updated, 1 inserted"));
    QCOMPARE(waiting::commit(conn).code, 0L);
    db::Connection other;
    QVERIFY(test.connect(other));
    // Read by a fresh connection, so these are the committed rows: "2|two|1" in the lock case and
    // "2|two|7" in the constraint case.
    QCOMPARE(testdb::query(other, QStringLiteral("SELECT id, v, p FROM t ORDER BY id")),
        (QStringList { "1|uno|1", QStringLiteral("2|two|%1").arg(parent) }));
}

void TestDbConnection::nullSafeEquals_data()
{
    testdb::addBackendColumn();
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<qint64>("rows");
    for (const char* backend : { "sqlite", "postgresql" }) {
        const bool pg = QLatin1String(backend) == QLatin1String("postgresql");
        // Both forms treat two nulls as equal, where a plain = with null matches no row. The
        // parameter is spelled as each backend numbers it.
        const QString sql = pg ? QStringLiteral("v IS NOT DISTINCT FROM $1") : QStringLiteral("v IS ?1");
        // The null row matches the one record whose v is null; "one" matches the setup row, and
        // "none" matches nothing.
        QTest::addRow("%s null", backend) << QString::fromLatin1(backend) << sql << QVariant() << qint64(1);
        QTest::addRow("%s value", backend)
            << QString::fromLatin1(backend) << sql << QVariant(QStringLiteral("one")) << qint64(1);
        QTest::addRow("%s other value", backend)
            << QString::fromLatin1(backend) << sql << QVariant(QStringLiteral("none")) << qint64(0);
    }
}

void TestDbConnection::nullSafeEquals()
{
    QFETCH(QString, backend);
    QFETCH(QString, sql);
    QFETCH(QVariant, value);
    QFETCH(qint64, rows);
    VT_OPEN_DB(test, backend, kTable + QStringLiteral("INSERT INTO t VALUES (2, NULL);"));
    db::Connection& conn = test.conn();
    const QString condition = conn.nullSafeEquals(QStringLiteral("v"), conn.placeholder(1));
    QCOMPARE(condition, sql);
    qint64 affected = -1;
    // Setting v to itself alters no data but still counts the rows that meet the condition, which
    // is what the test measures.
    const db::Error e
        = waiting::execute(conn, QStringLiteral("UPDATE t SET v = v WHERE ") + condition, { value }, &affected);
    QVERIFY2(e.ok(), qPrintable(e.message));
    QCOMPARE(affected, rows);
    QCOMPARE(waiting::rollback(conn).code, 0L);
}

void TestDbConnection::transactionStatementsTyped_data() { commitAndRollback_data(); }

void TestDbConnection::transactionStatementsTyped()
{
    QFETCH(QString, backend);
    VT_OPEN_DB(test, backend, kTable);
    db::Connection& conn = test.conn();
    QVERIFY(waiting::execute(conn, QStringLiteral("INSERT INTO t VALUES (2, 'two')"), {}).ok());
    // Typed as plain statements, COMMIT and ROLLBACK must end the transaction just as commit() and
    // rollback() do, or inTransaction() would no longer tell the truth.
    QVERIFY(waiting::execute(conn, QStringLiteral("COMMIT"), {}).ok());
    QVERIFY(!conn.inTransaction());
    QVERIFY(waiting::execute(conn, QStringLiteral("INSERT INTO t VALUES (3, 'three')"), {}).ok());
    QVERIFY(conn.inTransaction());
    QVERIFY(waiting::execute(conn, QStringLiteral("ROLLBACK"), {}).ok());
    QVERIFY(!conn.inTransaction());

    db::Connection other;
    QVERIFY(test.connect(other));
    // Row 2 was kept by the typed COMMIT and row 3 undone by the typed ROLLBACK.
    QCOMPARE(testdb::query(other, QStringLiteral("SELECT id FROM t ORDER BY id")), (QStringList { "1", "2" }));
}

void TestDbConnection::copyIsRefused()
{
    // COPY is a PostgreSQL statement, so this test has no rows per backend.
    VT_OPEN_DB(test, testdb::kPostgres, kTable);
    db::Connection& conn = test.conn();
    for (const char* copy : { "COPY t TO STDOUT", "COPY t FROM STDIN" }) {
        const db::Error e = waiting::execute(conn, QString::fromLatin1(copy), {});
        QVERIFY(!e.ok());
        QVERIFY2(e.message.contains(QLatin1String("COPY")), qPrintable(e.message));
        // COPY to or from the client puts a PostgreSQL connection into a transfer mode in which it
        // takes no ordinary statement. The query after each refusal shows that the connection is
        // usable again.
        QCOMPARE(testdb::query(conn, QStringLiteral("SELECT v FROM t")), QStringList { "one" });
    }
    QVERIFY(!conn.inTransaction());
}

void TestDbConnection::readsLeaveNoTransaction_data() { commitAndRollback_data(); }

void TestDbConnection::readsLeaveNoTransaction()
{
    QFETCH(QString, backend);
    VT_OPEN_DB(test, backend, kTable);
    db::Connection& conn = test.conn();
    QCOMPARE(testdb::query(conn, QStringLiteral("SELECT v FROM t")), QStringList { "one" });
    QVERIFY(!conn.inTransaction());

    // Another connection can take an exclusive lock at once: the read holds nothing.
    db::Connection other;
    QVERIFY2(test.connect(other), qPrintable(test.error()));
    // ACCESS EXCLUSIVE conflicts even with the lock a SELECT holds until its transaction ends, and
    // NOWAIT turns a wait into an error. SQLite has no such statement, so an insert stands in, and
    // its commit needs the file to itself.
    const QString lock = test.isPostgres() ? QStringLiteral("LOCK TABLE t IN ACCESS EXCLUSIVE MODE NOWAIT")
                                           : QStringLiteral("INSERT INTO t VALUES (2, 'two')");
    const db::Error e = waiting::execute(other, lock, {});
    QVERIFY2(e.ok(), qPrintable(e.message));
    // On SQLite this is the step a read still in progress would block, so its code matters as much
    // as the insert's.
    QCOMPARE(waiting::commit(other).code, 0L);
}

void TestDbConnection::disconnectWithOpenCursor_data() { commitAndRollback_data(); }

void TestDbConnection::disconnectWithOpenCursor()
{
    QFETCH(QString, backend);
    VT_OPEN_DB(test, backend, kTable);
    db::Connection& conn = test.conn();
    std::unique_ptr<db::Cursor> cursor = waiting::openCursor(conn, QStringLiteral("SELECT id, v FROM t"));
    QVERIFY(cursor);
    // The cursor is left on its one row with the end not yet reached, so it is still open when the
    // connection closes.
    QCOMPARE(waiting::next(*cursor), db::Cursor::Step::Row);

    QCOMPARE(conn.disconnect().code, 0L);
    // The step must be Failed and not an end of rows, or a caller would take a cut-off result for
    // a complete one.
    QCOMPARE(waiting::next(*cursor), db::Cursor::Step::Failed);
    QVERIFY(!cursor->error().ok());
    // The row's values went with the connection, so a column reads as null instead of as old data.
    QVERIFY(cursor->isNull(0));
    QCOMPARE(waiting::next(*cursor), db::Cursor::Step::Failed);
    // Destroying the cursor after its connection has closed must work too, and must not disturb
    // the logon that follows.
    cursor.reset();

    // The connection keeps its server name and logon, so it can connect again without being set up
    // anew.
    QCOMPARE(waiting::connect(conn).code, 0L);
    QCOMPARE(testdb::query(conn, QStringLiteral("SELECT v FROM t")), QStringList { "one" });

    // A cursor may also outlive the connection object itself.
    auto owner = std::make_unique<db::Connection>();
    QVERIFY(test.connect(*owner));
    cursor = waiting::openCursor(*owner, QStringLiteral("SELECT id FROM t"));
    QVERIFY(cursor);
    // Destroys the connection while the cursor is open. The cursor must notice without reaching
    // into the destroyed object.
    owner.reset();
    QCOMPARE(waiting::next(*cursor), db::Cursor::Step::Failed);
}

void TestDbConnection::operationsWithoutConnection()
{
    db::Connection conn;
    db::ResultDescription description;
    // Without a logon, the operations that need a database report an error and do not crash. A
    // cursor has no code to return, so a null pointer stands for the failure.
    QVERIFY(!waiting::describe(conn, QStringLiteral("SELECT 1"), description).ok());
    QVERIFY(conn.sqlCode() < 0);
    QVERIFY(!waiting::openCursor(conn, QStringLiteral("SELECT 1")));
    QVERIFY(!waiting::execute(conn, QStringLiteral("DELETE FROM t"), {}).ok());
    // With an open connection, a commit with nothing to end gives 0; with none it is an error.
    QVERIFY(waiting::commit(conn).code < 0);
    QVERIFY(conn.disconnect().code < 0);
    QCOMPARE(conn.backendName(), QString());
    QCOMPARE(conn.catalog().schemas(), QString());
    // The text helpers still work with no backend chosen and fall back to the standard SQL
    // spelling, the one PostgreSQL also gets.
    QCOMPARE(conn.nullSafeEquals(QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("a IS NOT DISTINCT FROM b"));
    // The quote inside the name is doubled, so a"b becomes "a""b".
    QCOMPARE(conn.quoteIdentifier(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    QCOMPARE(conn.quoteTableName(QStringLiteral("s"), QStringLiteral("t")), QStringLiteral("\"s\".\"t\""));
    // With no owner given, the dot belongs to the table's name and is not taken as a separator
    // between owner and table.
    QCOMPARE(conn.quoteTableName(QString(), QStringLiteral("my.t")), QStringLiteral("\"my.t\""));
}

QTEST_GUILESS_MAIN(TestDbConnection)
#include "test_db_connection.moc"
