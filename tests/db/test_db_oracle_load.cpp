// Where no Oracle client is installed: an Oracle server name fails at connect with -1 and a message
// that names the library looked for, and a library without the client's entry points is refused
// with the missing names. Nothing of Oracle is needed for this test.
#include "common/waiting.h"
#include "platform/db/connection.h"
#include "platform/db/program_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QtTest>

class TestDbOracleLoad : public QObject {
    Q_OBJECT

private:
    static void setClientLibrary(const QString& value)
    {
        QDir().mkpath(QFileInfo(db::programSettingsPath()).path());
        QSettings settings(db::programSettingsPath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("oracle/client_library"), value);
    }

private slots:
    void connectNamesTheLibrary_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("serverName");
        QTest::addColumn<QString>("named");
        QTest::newRow("no setting") << QString() << QStringLiteral("ORCL") << QStringLiteral("libclntsh.so");
        QTest::newRow("empty server name") << QString() << QString() << QStringLiteral("libclntsh.so.19.1");
        QTest::newRow("@TNS alias") << QString() << QStringLiteral("@TNS:ORCL") << QStringLiteral("libclntsh.so");
        QTest::newRow("missing file") << QStringLiteral("/nonexistent/libclntsh.so.21.1")
                                      << QStringLiteral("db:1521/XE")
                                      << QStringLiteral("/nonexistent/libclntsh.so.21.1");
        QTest::newRow("folder") << QStringLiteral("/nonexistent/instantclient") << QStringLiteral("ORCL")
                                << QStringLiteral("/nonexistent/instantclient/libclntsh.so");
    }
    void connectNamesTheLibrary()
    {
        QFETCH(QString, setting);
        QFETCH(QString, serverName);
        QFETCH(QString, named);
        setClientLibrary(setting);
        db::Connection conn;
        conn.setServerName(serverName);
        conn.setLogId(QStringLiteral("scott"));
        conn.setLogPass(QStringLiteral("tiger"));
        QCOMPARE(waiting::connect(conn).code, -1L);
        QVERIFY(!conn.isConnected());
        QVERIFY2(conn.lastError().message.contains(QStringLiteral("Oracle client interface not available")),
            qPrintable(conn.lastError().message));
        QVERIFY2(conn.lastError().message.contains(named), qPrintable(conn.lastError().message));
        QVERIFY(!conn.lastError().message.contains(QStringLiteral("tiger")));
    }

    // A library that is not Oracle's client: refused whole, the missing entry points named.
    void libraryWithoutEntryPoints()
    {
        const QString sqlite = QStringLiteral(SQLITE_LIBRARY);
        setClientLibrary(sqlite);
        db::Connection conn;
        conn.setServerName(QStringLiteral("ORCL"));
        QCOMPARE(waiting::connect(conn).code, -1L);
        const QString message = conn.lastError().message;
        QVERIFY2(message.contains(sqlite) && message.contains(QStringLiteral("OCIEnvNlsCreate"))
                && message.contains(QStringLiteral("OCIBreak")),
            qPrintable(message));
    }

    // The program goes on: other backends connect as before after the failed Oracle logon.
    void otherBackendsStillWork()
    {
        setClientLibrary(QString());
        db::Connection conn;
        conn.setServerName(QStringLiteral("ORCL"));
        QCOMPARE(waiting::connect(conn).code, -1L);
        conn.setServerName(QStringLiteral("sqlite:") + QDir::temp().filePath(QStringLiteral("vt_oracle_load.db")));
        QFile(QDir::temp().filePath(QStringLiteral("vt_oracle_load.db"))).open(QIODevice::WriteOnly);
        QCOMPARE(waiting::connect(conn).code, 0L);
        QCOMPARE(conn.backendName(), QStringLiteral("sqlite"));
    }
};

QTEST_GUILESS_MAIN(TestDbOracleLoad)
#include "test_db_oracle_load.moc"
