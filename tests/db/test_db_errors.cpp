// What a failure says when the SQLite file itself is the trouble, or another session holds it: the
// file is gone, the file or its folder cannot be written, the file is locked. SQLite's own words
// ("attempt to write a readonly database", "disk I/O error") or a silent fallback mislead there.
#include "common/test_database.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
const QString kTable = QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v VARCHAR(20));"
                                      "INSERT INTO t VALUES (1, 'one');");
const QString kInsert = QStringLiteral("INSERT INTO t VALUES (2, 'two')");

QString filePath(const testdb::TestDatabase& test) { return test.server().mid(7); }

// Root writes whatever the permissions say. For the length of a scope, this thread meets file
// permissions as an ordinary user does: CAP_DAC_OVERRIDE leaves its effective capabilities.
class OrdinaryUserPermissions {
public:
    OrdinaryUserPermissions()
    {
        if (::geteuid() != 0 || ::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = { m_saved[0], m_saved[1] };
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~OrdinaryUserPermissions()
    {
        if (m_lowered)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    OrdinaryUserPermissions(const OrdinaryUserPermissions&) = delete;
    OrdinaryUserPermissions& operator=(const OrdinaryUserPermissions&) = delete;

private:
    __user_cap_header_struct m_header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct m_saved[2] {};
    bool m_lowered = false;
};

// Runs kInsert and commits it; the first failure.
db::Error insertAndCommit(db::Connection& conn)
{
    const db::Error e = waiting::execute(conn, kInsert, {});
    if (!e.ok())
        return e;
    (void)waiting::commit(conn);
    return conn.lastError();
}
}  // namespace

class TestDbErrors : public QObject {
    Q_OBJECT

private slots:
    void deletedFile_data();
    void deletedFile();
    void readOnlyFile_data();
    void readOnlyFile();
    void lockDuringDescribe_data();
    void lockDuringDescribe();
};

void TestDbErrors::deletedFile_data()
{
    QTest::addColumn<QString>("journal");
    QTest::newRow("rollback journal") << QStringLiteral("DELETE");
    QTest::newRow("write-ahead log") << QStringLiteral("WAL");
}

void TestDbErrors::deletedFile()
{
    QFETCH(QString, journal);
    VT_OPEN_DB(test, testdb::kSqlite, QStringLiteral("PRAGMA journal_mode = %1;").arg(journal) + kTable);
    db::Connection& conn = test.conn();
    QCOMPARE(testdb::query(conn, QStringLiteral("SELECT v FROM t")), QStringList { "one" });
    QVERIFY(QFile::remove(filePath(test)));

    const db::Error e = insertAndCommit(conn);
    QVERIFY(!e.ok());
    QVERIFY2(e.message.contains(QLatin1String("no longer exists")), qPrintable(e.message));
    QVERIFY2(e.message.contains(QFileInfo(filePath(test)).fileName()), qPrintable(e.message));
    QVERIFY(!conn.inTransaction());
    QVERIFY(!QFile::exists(filePath(test)));
}

void TestDbErrors::readOnlyFile_data()
{
    QTest::addColumn<QString>("what");  // what cannot be written: the file or its folder
    QTest::addColumn<QString>("message");
    QTest::newRow("file") << QStringLiteral("file") << QStringLiteral("is read-only");
    QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("folder");
}

void TestDbErrors::readOnlyFile()
{
    QFETCH(QString, what);
    QFETCH(QString, message);
    VT_OPEN_DB(test, testdb::kSqlite, kTable);
    QCOMPARE(test.conn().disconnect().code, 0L);
    const QString path = what == QLatin1String("file") ? filePath(test) : QFileInfo(filePath(test)).absolutePath();
    const QFile::Permissions permissions = QFile::permissions(path);
    QVERIFY(QFile::setPermissions(
        path, permissions & ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther)));
    const auto restore = qScopeGuard([&] { QFile::setPermissions(path, permissions); });

    const OrdinaryUserPermissions asUser;
    db::Connection conn;
    QVERIFY2(test.connect(conn), qPrintable(test.error()));
    QCOMPARE(testdb::query(conn, QStringLiteral("SELECT v FROM t")), QStringList { "one" });
    const db::Error e = insertAndCommit(conn);
    QVERIFY(!e.ok());
    QVERIFY2(e.message.contains(message), qPrintable(e.message));
    QVERIFY2(e.message.contains(QFileInfo(filePath(test)).fileName()), qPrintable(e.message));
    QVERIFY(!conn.inTransaction());
}

void TestDbErrors::lockDuringDescribe_data()
{
    QTest::addColumn<bool>("released");  // whether the other session lets go while the call waits
    QTest::newRow("held") << false;
    QTest::newRow("released during the wait") << true;
}

void TestDbErrors::lockDuringDescribe()
{
    QFETCH(bool, released);
    VT_OPEN_DB(test, testdb::kSqlite, kTable);
    db::Connection conn;
    // Held for good, the lock fails the call at the first refusal instead of after the patience.
    if (!released)
        conn.setBusyPatience(std::chrono::milliseconds(0));
    QVERIFY2(test.connect(conn), qPrintable(test.error()));

    sqlite3* other = nullptr;
    sqlite3_open(filePath(test).toUtf8().constData(), &other);
    const auto close = qScopeGuard([&] { sqlite3_close(other); });
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Fires only while a call waits for the lock and lets events run.
    QTimer release;
    release.setSingleShot(true);
    connect(&release, &QTimer::timeout, this, [other] { sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr); });
    if (released)
        release.start(100);

    const QString sql = QStringLiteral("SELECT id, v FROM t");
    db::ResultDescription description;
    const db::Error e = waiting::describe(conn, sql, description);
    if (released) {
        QVERIFY2(e.ok(), qPrintable(e.message));
        QCOMPARE(description.updateTable, QStringLiteral("t"));
        QCOMPARE(description.keyColumns, QStringList { "id" });
        return;
    }
    QVERIFY(!e.ok());
    QCOMPARE(e.sqlstate, QStringLiteral("55P03"));
    QVERIFY2(e.message.contains(QLatin1String("locked")), qPrintable(e.message));
    QVERIFY(!waiting::openCursor(conn, sql));
    QVERIFY2(conn.lastError().message.contains(QLatin1String("locked")), qPrintable(conn.lastError().message));
}

QTEST_GUILESS_MAIN(TestDbErrors)
#include "test_db_errors.moc"
