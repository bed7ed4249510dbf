// The Oracle backend's calls and their order, against a stand-in for Oracle's client library made
// for these tests (tests/db/oracle_standin): it answers from scripted results and logs every call.
// What it proves is the backend's side of the contract; Oracle's own behaviour is assumed as its
// reference documents it (scripts/oracle-check checks it against a real database).
#include "common/waiting.h"
#include "db/oracle_standin/standin_script.h"
#include "platform/db/connection.h"
#include "platform/db/sql_text.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <optional>

namespace {
// Column specs: NAME TYPE SIZE PRECISION SCALE NULLABLE (TYPE: 1 VARCHAR2, 2 NUMBER, 12 DATE,
// 23 RAW, 112 CLOB).
const char* const kEmpColumns = "EMPNO 2 22 4 0 0;ENAME 1 10 0 0 1;SAL 2 22 0 -127 1";
const QString kSelect = QStringLiteral("SELECT empno, ename, sal FROM emp");
const QString kUpdate = QStringLiteral("UPDATE emp SET ename = :1 WHERE empno = :2");
const QVariantList kUpdateValues { QStringLiteral("Ann"), 7369 };
// A slow call takes this long unless broken: far longer than any bound a test allows it.
constexpr int kSlowMilliseconds = 10000;
// A hang guard, not a measure: a broken call answers at once, an unbroken one in kSlowMilliseconds.
constexpr qint64 kPromptly = 2000;
}  // namespace

class TestDbOracle : public QObject {
    Q_OBJECT

private:
    standin::Script s;

    QString log() const { return QString::fromUtf8(s.log()); }
    void connect(db::Connection& conn, const QString& server = QStringLiteral("ORCL"))
    {
        conn.setServerName(server);
        conn.setLogId(QStringLiteral("scott"));
        conn.setLogPass(QStringLiteral("tiger"));
        QCOMPARE(waiting::connect(conn).code, 0L);
        QCOMPARE(conn.backendName(), QStringLiteral("oracle"));
    }
    // Rows of the cursor's first column as text, reading to the end.
    static QStringList readAll(db::Cursor& cursor)
    {
        QStringList values;
        while (waiting::next(cursor) == db::Cursor::Step::Row)
            values << QString::fromUtf8(cursor.textValue(0).data(), qsizetype(cursor.textValue(0).size()));
        return values;
    }
    // Runs act on this thread once the stand-in holds a call blocked, as a Stop button would while
    // the window waits for the worker.
    void whenBlocked(QTimer& timer, std::function<void()> act)
    {
        timer.setInterval(5);
        timer.callOnTimeout([this, &timer, act] {
            if (s.blocked() > 0) {
                timer.stop();
                act();
            }
        });
        timer.start();
    }
    void verifyNothingMisused(const QString& calls) { QVERIFY2(!standin::misused(calls), qPrintable(calls)); }

private slots:
    void initTestCase() { VT_LOAD_STANDIN(s); }

    void init()
    {
        s.reset();
        s.addResult("FROM EMP", kEmpColumns, "7369|SMITH|800\n7499|~|1600.5");
        s.addResult("ALL_TAB_COLUMNS", "COLUMN_NAME 1 128 0 0 0;NULLABLE 1 1 0 0 0", "EMPNO|N\nENAME|Y\nSAL|Y");
        s.addResult("ALL_CONSTRAINTS", "COLUMN_NAME 1 128 0 0 0", "EMPNO");
    }

    void connectPassesTheServerName_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("attached");
        QTest::newRow("alias") << QStringLiteral("ORCL") << QStringLiteral("attach ORCL\n");
        QTest::newRow("@TNS alias") << QStringLiteral("@TNS:PROD") << QStringLiteral("attach PROD\n");
        QTest::newRow("default database") << QString() << QStringLiteral("attach \n");
        QTest::newRow("EZConnect") << QStringLiteral("db.example:1521/XEPDB1")
                                   << QStringLiteral("attach db.example:1521/XEPDB1\n");
    }
    void connectPassesTheServerName()
    {
        QFETCH(QString, server);
        QFETCH(QString, attached);
        db::Connection conn;
        connect(conn, server);
        const QString calls = log();
        // UTF-8 both ways, then the logon, then the session's formats; the server handle keeps
        // OCI's blocking mode (no attribute set on it).
        QVERIFY2(calls.startsWith(QStringLiteral("env mode=1 charset=873/873\n") + attached
                     + QStringLiteral("user scott\nsession begin\nprepare ALTER SESSION SET NLS_DATE_FORMAT")),
            qPrintable(calls));
        QVERIFY(calls.contains(QStringLiteral("execute ALTER SESSION SET NLS_DATE_FORMAT")));
        QVERIFY2(!calls.contains(QStringLiteral("server attribute")), qPrintable(calls));
        QVERIFY(!calls.contains(QStringLiteral("tiger")));
    }

    void connectFailureGivesTheOraText_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<int>("ora");
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown alias") << QStringLiteral("OCIServerAttach") << 12154
                                       << QStringLiteral("ORA-12154: TNS:could not resolve the connect identifier");
        QTest::newRow("wrong password") << QStringLiteral("OCISessionBegin") << 1017
                                        << QStringLiteral("ORA-01017: invalid username/password; logon denied");
    }
    void connectFailureGivesTheOraText()
    {
        QFETCH(QString, function);
        QFETCH(int, ora);
        QFETCH(QString, text);
        s.fail(function.toLatin1().constData(), ora, text.toUtf8().constData());
        db::Connection conn;
        conn.setServerName(QStringLiteral("NOWHERE"));
        conn.setLogId(QStringLiteral("scott"));
        conn.setLogPass(QStringLiteral("tiger"));
        // -1 whatever Oracle's number: the logon's retries look for it.
        QCOMPARE(waiting::connect(conn).code, -1L);
        QCOMPARE(conn.lastError().message, text);
        QVERIFY(!conn.isConnected());
    }

    // A session that begins with a warning (OCI_SUCCESS_WITH_INFO, ORA-28002: the password expires
    // soon) is a logon that worked and has something to say.
    void logonWarningIsKept()
    {
        const char* const warning = "ORA-28002: the password will expire within 7 days";
        s.logonWarning(28002, warning);
        db::Connection conn;
        connect(conn);
        QCOMPARE(conn.sqlCode(), 0L);
        QCOMPARE(conn.lastError().message, QString::fromUtf8(warning));
        QCOMPARE(conn.lastError().sqlstate, db::kSqlstateLogonWarning);
    }

    // ORA-28001 refuses the logon until the password is changed; OCIPasswordChange in OCI_AUTH mode
    // changes it and begins the session in one call (OCI Programmer's Guide). The new password
    // then is the logon's, and no password reaches the log.
    void expiredPasswordIsChangedAtLogon()
    {
        s.fail("OCISessionBegin", 28001, "ORA-28001: the password has expired");
        db::Connection conn;
        conn.setServerName(QStringLiteral("ORCL"));
        conn.setLogId(QStringLiteral("scott"));
        conn.setLogPass(QStringLiteral("tiger"));
        QCOMPARE(waiting::connect(conn).code, -1L);
        QCOMPARE(conn.lastError().sqlstate, db::kSqlstatePasswordExpired);
        QCOMPARE(conn.lastError().message, QStringLiteral("ORA-28001: the password has expired"));
        s.clearLog();
        conn.setNewLogPass(QStringLiteral("lion"));
        QCOMPARE(waiting::connect(conn).code, 0L);
        QVERIFY2(log().contains(QStringLiteral("password change scott mode=8\n")), qPrintable(log()));
        QVERIFY2(!log().contains(QStringLiteral("session begin\n")), qPrintable(log()));
        QCOMPARE(QString::fromUtf8(s.newPassword()), QStringLiteral("lion"));
        QCOMPARE(conn.logPass(), QStringLiteral("lion"));
        QVERIFY(!log().contains(QStringLiteral("lion")) && !log().contains(QStringLiteral("tiger")));
        // Only that logon changes it: the next one logs on with the new password.
        s.clearLog();
        QCOMPARE(waiting::connect(conn).code, 0L);
        QVERIFY2(!log().contains(QStringLiteral("password change")), qPrintable(log()));
    }

    // The errors ODPI-C counts as a connection gone, ORA-02396 (idle time exceeded) among them,
    // make the connection lost, as ORA-03113 does: with no transaction open the statement runs
    // again on a connection made anew.
    void lostConnectionCodes_data()
    {
        QTest::addColumn<int>("ora");
        for (int code :
            { 22, 28, 31, 45, 603, 1012, 1089, 1092, 2396, 3113, 3114, 3122, 3135, 12153, 12537, 12583, 28511 })
            QTest::addRow("ORA-%05d", code) << code;
    }
    void lostConnectionCodes()
    {
        QFETCH(int, ora);
        db::Connection conn;
        connect(conn);
        s.clearLog();
        const QByteArray text = QStringLiteral("ORA-%1: gone").arg(ora, 5, 10, QLatin1Char('0')).toUtf8();
        s.fail("OCIStmtExecute", ora, text.constData());
        const db::Error e = waiting::execute(conn, kUpdate, kUpdateValues);
        QVERIFY2(e.ok(), qPrintable(e.message));
        const QString calls = log();
        const qsizetype failed = calls.indexOf(QStringLiteral("error %1\n").arg(ora));
        QVERIFY2(failed >= 0 && calls.indexOf(QStringLiteral("attach ORCL\n"), failed) > failed, qPrintable(calls));
    }

    void describeNeverExecutes()
    {
        db::Connection conn;
        connect(conn);
        s.clearLog();
        db::ResultDescription d;
        QVERIFY(waiting::describe(conn, QStringLiteral("SELECT empno, ename, sal FROM emp;"), d).ok());
        const QString calls = log();
        QVERIFY2(calls.contains(QStringLiteral("describe SELECT empno, ename, sal FROM emp\n")), qPrintable(calls));
        QVERIFY2(!calls.contains(QStringLiteral("execute SELECT empno")), qPrintable(calls));
        QCOMPARE(int(d.columns.size()), 3);
        QCOMPARE(d.columns[0].type, db::ColumnType::Integer);
        QCOMPARE(d.columns[1].type, db::ColumnType::Text);
        QCOMPARE(d.columns[2].type, db::ColumnType::Numeric);
        QCOMPARE(d.columns[0].declaredType, QStringLiteral("NUMBER(4)"));
        QVERIFY(!d.columns[0].nullable);
        QCOMPARE(d.updateTable, QStringLiteral("EMP"));
        QCOMPARE(d.keyColumns, QStringList { QStringLiteral("EMPNO") });
    }

    // A renamed column or an expression is not the table's column: no update table then.
    void describeKeepsRenamedColumnsApart()
    {
        db::Connection conn;
        connect(conn);
        s.addResult("FROM EMP E", "EMPNO 2 22 4 0 0;ENAME 1 10 0 0 1", "");
        db::ResultDescription d;
        QVERIFY(waiting::describe(conn, QStringLiteral("SELECT sal empno, ename FROM emp e"), d).ok());
        QVERIFY(d.updateTable.isEmpty());
    }

    void fetchStreamsInBatches()
    {
        s.addGenerated("FROM BIG", 250);
        db::Connection conn;
        connect(conn);
        s.clearLog();
        auto cursor = waiting::openCursor(conn, QStringLiteral("SELECT n FROM big"));
        QVERIFY(cursor);
        const QStringList values = readAll(*cursor);
        QCOMPARE(values.size(), 250);
        QCOMPARE(values.last(), QStringLiteral("250"));
        const QString calls = log();
        QVERIFY2(calls.contains(QStringLiteral("execute SET TRANSACTION READ ONLY\n")), qPrintable(calls));
        QVERIFY(calls.contains(QStringLiteral("prefetch 500\n")));
        QVERIFY2(
            calls.contains(QStringLiteral("fetch 100 -> 100\nfetch 100 -> 100\nfetch 100 -> 50\nrelease\nrollback\n")),
            qPrintable(calls));
        QVERIFY(!conn.inTransaction());
    }

    void valuesKeepTheirForm()
    {
        s.addResult("FROM VALS", "N 2 22 0 -127 1;D 12 7 0 0 1;R 23 4 0 0 1;C 112 4000 0 0 1;I 2 22 10 0 1",
            ("12345678901234567890.123456789|2024-01-05 10:30:00|0AFF|short|7\n"
             "-.5|~|~|"
                + std::string(40000, 'x') + "|~")
                .c_str());
        db::Connection conn;
        connect(conn);
        auto cursor = waiting::openCursor(conn, QStringLiteral("SELECT n, d, r, c, i FROM vals"));
        QVERIFY(cursor);
        QCOMPARE(cursor->description().columns[1].type, db::ColumnType::DateTime);
        QCOMPARE(cursor->description().columns[2].type, db::ColumnType::Blob);
        QCOMPARE(cursor->description().columns[4].type, db::ColumnType::Integer);
        QCOMPARE(waiting::next(*cursor), db::Cursor::Step::Row);
        QCOMPARE(cursor->textValue(0), std::string_view("12345678901234567890.123456789"));
        QCOMPARE(cursor->textValue(1), std::string_view("2024-01-05T10:30:00"));
        QCOMPARE(cursor->textValue(2), std::string_view("\\x0aff"));
        QCOMPARE(cursor->textValue(3), std::string_view("short"));
        QCOMPARE(cursor->intValue(4), 7);
        QCOMPARE(waiting::next(*cursor), db::Cursor::Step::Row);
        QCOMPARE(cursor->textValue(0), std::string_view("-0.5"));
        QVERIFY(cursor->isNull(1) && cursor->isNull(2) && cursor->isNull(4));
        QVERIFY(!cursor->isNull(3));
        QVERIFY(cursor->textValue(3).ends_with(" [...]"));
        QCOMPARE(cursor->textValue(3).size(), size_t(32000 + 6));
        QCOMPARE(waiting::next(*cursor), db::Cursor::Step::Done);
    }

    // Long text within the bounds Oracle allows: a VARCHAR2 of extended strings whole (32,767 bytes
    // with MAX_STRING_SIZE = EXTENDED, Database Reference), a UROWID whole (4,000 bytes), a CLOB cut
    // at the grid's bound on a whole UTF-8 character, then the marker. A CLOB is defined as LONG:
    // the LOB data interface (OCI Programmer's Guide) takes CHAR, VARCHAR2, LONG and VARCHAR for one.
    void longValuesKeepWholeCharacters()
    {
        const std::string wide(30000, 'v');
        const std::string rowid(300, 'A');
        std::string accented = "x";
        for (int i = 0; i < 20000; ++i)
            accented += "\xc3\xa9";
        s.addResult("FROM LONGS", "V 1 32767 0 0 1;R 104 4000 0 0 1;C 112 4000 0 0 1",
            (wide + "|" + rowid + "|" + accented).c_str());
        db::Connection conn;
        connect(conn);
        auto cursor = waiting::openCursor(conn, QStringLiteral("SELECT v, r, c FROM longs"));
        QVERIFY(cursor);
        QCOMPARE(waiting::next(*cursor), db::Cursor::Step::Row);
        QCOMPARE(cursor->textValue(0), std::string_view(wide));
        QCOMPARE(cursor->textValue(1), std::string_view(rowid));
        const std::string_view cut = cursor->textValue(2);
        QVERIFY(cut.ends_with(" [...]"));
        const std::string_view kept = cut.substr(0, cut.size() - 6);
        QCOMPARE(kept.size(), size_t(31999));
        QVERIFY(QString::fromUtf8(kept.data(), qsizetype(kept.size())).toUtf8()
            == QByteArray(kept.data(), qsizetype(kept.size())));
    }

    // Columns no text define can take: OCI's conversion table (OCI Programmer's Guide, data types)
    // has none from a named type, a REF, a BFILE or JSON to character data (ORA-00932). Each is
    // selected in a form that can be, around the user's query, and is never a base column the grid
    // would write.
    void typesWithoutATextFormShowAsText()
    {
        s.addResult("XMLSERIALIZE", "ID 2 22 4 0 0;X 112 4000 0 0 1;A 1 40 0 0 1;F 1 10 0 0 1;J 112 4000 0 0 1",
            "1|<a/>|(SCOTT.ADDRESS_T)|(BFILE)|{\"k\":1}");
        s.addResult("FROM DOCS",
            "ID 2 22 4 0 0;X 108 0 0 0 1 SYS.XMLTYPE;A 108 0 0 0 1 SCOTT.ADDRESS_T;F 114 0 0 0 1;J 119 0 0 0 1",
            "1|~|~|~|~");
        s.addResult("ALL_TAB_COLUMNS WHERE", "COLUMN_NAME 1 128 0 0 0;NULLABLE 1 1 0 0 0", "ID|N\nX|Y\nA|Y");
        db::Connection conn;
        connect(conn);
        s.clearLog();
        auto cursor = waiting::openCursor(conn, QStringLiteral("SELECT * FROM docs"));
        QVERIFY2(cursor, qPrintable(conn.lastError().message));
        QVERIFY2(log().contains(QStringLiteral(
                     "prepare SELECT \"ID\", XMLSERIALIZE(CONTENT \"X\" AS CLOB) \"X\", CASE WHEN \"A\" IS NULL THEN "
                     "NULL ELSE '(SCOTT.ADDRESS_T)' END \"A\", CASE WHEN \"F\" IS NULL THEN NULL ELSE '(BFILE)' END "
                     "\"F\", JSON_SERIALIZE(\"J\" RETURNING CLOB) \"J\" FROM (SELECT * FROM docs)\n")),
            qPrintable(log()));
        const std::vector<db::ColumnInfo>& columns = cursor->description().columns;
        QCOMPARE(columns[1].declaredType, QStringLiteral("SYS.XMLTYPE"));
        QCOMPARE(columns[2].declaredType, QStringLiteral("SCOTT.ADDRESS_T"));
        QCOMPARE(columns[4].declaredType, QStringLiteral("JSON"));
        QVERIFY(columns[1].baseColumn.isEmpty() && columns[2].baseColumn.isEmpty());
        QCOMPARE(waiting::next(*cursor), db::Cursor::Step::Row);
        QCOMPARE(cursor->textValue(1), std::string_view("<a/>"));
        QCOMPARE(cursor->textValue(2), std::string_view("(SCOTT.ADDRESS_T)"));
        QCOMPARE(cursor->textValue(3), std::string_view("(BFILE)"));
        QCOMPARE(cursor->textValue(4), std::string_view("{\"k\":1}"));
        QCOMPARE(waiting::next(*cursor), db::Cursor::Step::Done);
    }

    // A cursor column (CURSOR(...)) takes a statement handle a row as its define (SQLT_RSET: OCI
    // Programmer's Guide, defining nested cursors), and shows as a marker; the handles are freed
    // with the retrieval.
    void cursorColumnsShowAsAMarker()
    {
        s.addResult("FROM NESTED", "ID 2 22 4 0 0;C 116 8 0 0 1", "1|x\n2|~");
        db::Connection conn;
        connect(conn);
        auto cursor = waiting::openCursor(conn, QStringLiteral("SELECT id, CURSOR(SELECT 1 FROM dual) c FROM nested"));
        QVERIFY2(cursor, qPrintable(conn.lastError().message));
        QCOMPARE(cursor->description().columns[1].declaredType, QStringLiteral("CURSOR"));
        QCOMPARE(waiting::next(*cursor), db::Cursor::Step::Row);
        QCOMPARE(cursor->textValue(1), std::string_view("(CURSOR)"));
        QCOMPARE(waiting::next(*cursor), db::Cursor::Step::Row);
        QVERIFY(cursor->isNull(1));
        QCOMPARE(waiting::next(*cursor), db::Cursor::Step::Done);
        cursor.reset();
        verifyNothingMisused(log());
    }

    // A boolean goes into a NUMBER as 1 or 0 (as text Oracle reads 'true' as no number, ORA-01722),
    // and a row count past 32 bits comes whole (OCI_ATTR_UB8_ROW_COUNT, where OCI_ATTR_ROW_COUNT is a
    // ub4: OCI Programmer's Guide, statement handle attributes).
    void dmlValuesAndCountsAsOracleReadsThem()
    {
        db::Connection conn;
        connect(conn);
        s.clearLog();
        s.setDmlRows(5'000'000'000ULL);
        qint64 rows = 0;
        QVERIFY(
            waiting::execute(conn, QStringLiteral("UPDATE emp SET active = :1 WHERE empno = :2"), { true, 7369 }, &rows)
                .ok());
        QCOMPARE(rows, 5'000'000'000LL);
        QVERIFY2(log().contains(QStringLiteral("WHERE empno = :2 [1] [7369]\n")), qPrintable(log()));
    }

    // The user's own ALTER SESSION changes the formats Oracle writes numbers and dates in
    // (NLS_NUMERIC_CHARACTERS, NLS_DATE_FORMAT: Globalization Support Guide): the session's are set
    // again after it, and values read as before. ALTER SESSION is a session control statement, not
    // DDL: it commits nothing.
    void valuesSurviveTheUsersSessionFormats()
    {
        s.addResult("FROM PAY", "N 2 22 0 -127 1;D 12 7 0 0 1", "1600.5|2024-01-05 10:30:00");
        db::Connection conn;
        connect(conn);
        QVERIFY(waiting::execute(conn, kUpdate, kUpdateValues).ok());
        QVERIFY(waiting::execute(conn,
            QStringLiteral("ALTER SESSION SET NLS_NUMERIC_CHARACTERS = ',.' NLS_DATE_FORMAT = "
                           "'DD-MON-RR'"),
            {})
                    .ok());
        // ALTER SESSION commits nothing: the change is still there to roll back.
        QVERIFY(conn.inTransaction());
        auto cursor = waiting::openCursor(conn, QStringLiteral("SELECT n, d FROM pay"));
        QVERIFY(cursor);
        QCOMPARE(waiting::next(*cursor), db::Cursor::Step::Row);
        QCOMPARE(cursor->textValue(0), std::string_view("1600.5"));
        QCOMPARE(cursor->textValue(1), std::string_view("2024-01-05T10:30:00"));
    }

    // Date-times bound whatever the session's formats: with a fraction of seconds or a zone as
    // a TIMESTAMP, which a DATE column takes too; as text, a DATE reads it by NLS_DATE_FORMAT, which
    // has no element for fractions (ORA-01830). Without them, as text the session's date format
    // reads.
    void dateTimesBindAsOracleReadsThem_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("bound");
        QTest::newRow("fraction") << QVariant(QStringLiteral("2024-01-05T10:30:00.25"))
                                  << QStringLiteral("TIMESTAMP 2024-01-05 10:30:00.250000000");
        QTest::newRow("microseconds and zone") << QVariant(QStringLiteral("2024-01-05T10:30:00.123456+02:00"))
                                               << QStringLiteral("TIMESTAMP 2024-01-05 10:30:00.123456000 +02:00");
        QTest::newRow("zone as a TIMESTAMP WITH TIME ZONE shows it")
            << QVariant(QStringLiteral("2024-01-05T10:30:00.123456 +02:00"))
            << QStringLiteral("TIMESTAMP 2024-01-05 10:30:00.123456000 +02:00");
        QTest::newRow("UTC") << QVariant(QStringLiteral("2024-01-05T10:30:00Z"))
                             << QStringLiteral("TIMESTAMP 2024-01-05 10:30:00.000000000 +00:00");
        QTest::newRow("whole seconds") << QVariant(QStringLiteral("2024-01-05T10:30:00"))
                                       << QStringLiteral("2024-01-05 10:30:00");
        QTest::newRow("QDateTime with milliseconds") << QVariant(QDateTime(QDate(2024, 1, 5), QTime(10, 30, 0, 250)))
                                                     << QStringLiteral("TIMESTAMP 2024-01-05 10:30:00.250000000");
    }
    void dateTimesBindAsOracleReadsThem()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, bound);
        s.dateColumn("HIREDATE");
        db::Connection conn;
        connect(conn);
        s.clearLog();
        const db::Error e
            = waiting::execute(conn, QStringLiteral("UPDATE emp SET hiredate = :1 WHERE empno = :2"), { value, 7369 });
        QVERIFY2(e.ok(), qPrintable(e.message));
        QVERIFY2(log().contains(QStringLiteral("WHERE empno = :2 [%1] [7369]\n").arg(bound)), qPrintable(log()));
    }

    // In a database whose character set is not Unicode, text beyond ASCII goes in the national
    // form (OCI_ATTR_CHARSET_FORM = SQLCS_NCHAR: Globalization Support Guide, OCI programming), which
    // NCHAR and NVARCHAR2 columns keep whole (the replacement character otherwise); plain ASCII stays
    // as it is.
    void nationalTextKeepsEveryCharacter()
    {
        s.setCharset("WE8ISO8859P1");
        db::Connection conn;
        connect(conn);
        s.clearLog();
        QVERIFY(waiting::execute(conn, QStringLiteral("UPDATE emp SET ename = :1 WHERE empno = :2"),
            { QStringLiteral("Ωmega"), QStringLiteral("7369") })
                    .ok());
        QVERIFY2(log().contains(QStringLiteral("[Ωmega] [7369]\n")), qPrintable(log()));
    }

    // Oracle commits before and after every DDL statement, and COMMIT and ROLLBACK sent as
    // statements end the transaction (SQL Language Reference); ALTER SESSION and ALTER SYSTEM are
    // control statements and ROLLBACK TO SAVEPOINT undoes part of the transaction: those keep it.
    // The flag follows, whether or not a change was open before.
    void transactionFollowsOraclesRule_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("keeps");  // the transaction stays as it was (else: nothing open after)
        QTest::addColumn<QString>("ended");  // the stand-in's note when it ends an open transaction
        const QString ddl = QStringLiteral("commit by DDL\n");
        QTest::newRow("CREATE") << QStringLiteral("CREATE TABLE t (n NUMBER)") << false << ddl;
        QTest::newRow("DROP") << QStringLiteral("DROP TABLE t") << false << ddl;
        QTest::newRow("ALTER TABLE") << QStringLiteral("ALTER TABLE emp ADD (bonus NUMBER)") << false << ddl;
        QTest::newRow("TRUNCATE") << QStringLiteral("TRUNCATE TABLE emp") << false << ddl;
        QTest::newRow("GRANT") << QStringLiteral("GRANT SELECT ON emp TO alice") << false << ddl;
        QTest::newRow("REVOKE") << QStringLiteral("REVOKE SELECT ON emp FROM alice") << false << ddl;
        QTest::newRow("COMMENT") << QStringLiteral("COMMENT ON TABLE emp IS 'staff'") << false << ddl;
        QTest::newRow("RENAME") << QStringLiteral("RENAME emp TO staff") << false << ddl;
        QTest::newRow("ANALYZE") << QStringLiteral("ANALYZE TABLE emp COMPUTE STATISTICS") << false << ddl;
        QTest::newRow("FLASHBACK") << QStringLiteral("FLASHBACK TABLE emp TO BEFORE DROP") << false << ddl;
        QTest::newRow("PURGE") << QStringLiteral("PURGE RECYCLEBIN") << false << ddl;
        QTest::newRow("COMMIT") << QStringLiteral("COMMIT") << false << QStringLiteral("commit by statement\n");
        QTest::newRow("COMMIT WORK") << QStringLiteral("commit work") << false
                                     << QStringLiteral("commit by statement\n");
        QTest::newRow("ROLLBACK") << QStringLiteral("ROLLBACK") << false << QStringLiteral("rollback by statement\n");
        QTest::newRow("ROLLBACK WORK") << QStringLiteral("ROLLBACK WORK") << false
                                       << QStringLiteral("rollback by statement\n");
        QTest::newRow("ROLLBACK TO SAVEPOINT")
            << QStringLiteral("ROLLBACK TO SAVEPOINT before_raise") << true << QString();
        QTest::newRow("ALTER SESSION") << QStringLiteral("ALTER SESSION SET TIME_ZONE = '+02:00'") << true << QString();
        QTest::newRow("ALTER SYSTEM") << QStringLiteral("ALTER SYSTEM FLUSH SHARED_POOL") << true << QString();
    }
    void transactionFollowsOraclesRule()
    {
        QFETCH(QString, sql);
        QFETCH(bool, keeps);
        QFETCH(QString, ended);
        db::Connection conn;
        connect(conn);
        QVERIFY(waiting::execute(conn, sql, {}).ok());
        QVERIFY(!conn.inTransaction());
        QVERIFY(waiting::execute(conn, kUpdate, kUpdateValues).ok());
        QVERIFY(conn.inTransaction());
        s.clearLog();
        QVERIFY(waiting::execute(conn, sql, {}).ok());
        QCOMPARE(conn.inTransaction(), keeps);
        if (!keeps)
            QVERIFY2(log().contains(ended), qPrintable(log()));
        // Nothing left for the window to commit or roll back.
        if (!keeps)
            QVERIFY(!log().contains(QStringLiteral("\nrollback\n")));
    }

    // OCI_ATTR_UB8_ROW_COUNT came with the 12.1 client; an 11.2 client refuses it (ORA-24315) and
    // gives the count through the ub4 OCI_ATTR_ROW_COUNT. A save's one-row check reads it.
    void rowCountsOnAnOlderClient()
    {
        s.clientVersion(11, 2);
        db::Connection conn;
        connect(conn);
        QObject window;
        db::Transaction transaction = conn.begin(&window, QStringLiteral("the test"));
        QVERIFY2(transaction.isOpen(), qPrintable(transaction.error().message));
        qint64 rows = 0;
        QVERIFY(waiting::execute(transaction, kUpdate, kUpdateValues, &rows).ok());
        QCOMPARE(rows, 1LL);
        const db::Error e = waiting::executeChanges(transaction,
            { db::Change { kUpdate, kUpdateValues, QStringLiteral("The row changed since it was retrieved"), {} } });
        QVERIFY2(e.ok(), qPrintable(e.message));
        QCOMPARE(waiting::rollback(transaction).code, 0L);
    }

    // Where the client can bound a round trip (OCI_ATTR_CALL_TIMEOUT, 18 and later), the setting
    // oracle/call_timeout does so for every call, and a closing session's calls are bounded always;
    // an 11.2 client is asked for neither.
    void callTimeoutWhereTheClientHasIt_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::newRow("19c client") << 19 << 3;
        QTest::newRow("11.2 client") << 11 << 2;
    }
    void callTimeoutWhereTheClientHasIt()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        s.clientVersion(major, minor);
        QSettings settings(db::programSettingsPath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("oracle/call_timeout"), 30);
        settings.sync();
        auto conn = std::make_unique<db::Connection>();
        connect(*conn);
        settings.remove(QStringLiteral("oracle/call_timeout"));
        settings.sync();
        const bool bounded = major >= 18;
        QCOMPARE(log().contains(QStringLiteral("call timeout 30000\n")), bounded);
        QVERIFY(waiting::execute(*conn, kUpdate, kUpdateValues).ok());
        s.clearLog();
        conn.reset();
        QTRY_VERIFY2(log().contains(QStringLiteral("free env\n")), qPrintable(log()));
        const QString ended = log();
        const qsizetype timeout = ended.indexOf(QStringLiteral("call timeout 5000\n"));
        QCOMPARE(timeout >= 0, bounded);
        if (bounded)
            QVERIFY2(timeout < ended.indexOf(QStringLiteral("rollback\n")), qPrintable(ended));
        QVERIFY2(!ended.contains(QStringLiteral("ORA-24315")), qPrintable(ended));
    }

    // A break cannot wake a call whose network is gone. Closing then neither waits for the worker
    // nor misuses the handles: the connection goes at once, and its session ends on the worker once
    // the call returns. A logon on the disconnected connection goes ahead meanwhile, on a worker of
    // its own, and the call left behind answers "not connected".
    void closingNeverWaitsOnADeadNetwork_data()
    {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("disconnect") << false;
        QTest::newRow("connection destroyed") << true;
    }
    void closingNeverWaitsOnADeadNetwork()
    {
        QFETCH(bool, destroyed);
        auto conn = std::make_unique<db::Connection>();
        connect(*conn);
        s.clearLog();
        s.slow("execute UPDATE emp", kSlowMilliseconds);
        s.network(0);
        QElapsedTimer sinceClose;
        // The window's calls are asynchronous: this one answers only once the network is back.
        auto saved = std::make_shared<std::optional<db::Error>>();
        (void)conn->saveAsync(this, { db::Change { kUpdate, kUpdateValues, {}, {} } },
            [saved](const db::Error& e, const std::vector<db::RowBatch>&) { *saved = e; });
        QTRY_VERIFY(s.blocked() > 0);
        sinceClose.start();
        if (destroyed)
            conn.reset();
        else
            QCOMPARE(conn->disconnect().code, 0L);
        QVERIFY2(sinceClose.elapsed() < kPromptly, qPrintable(QString::number(sinceClose.elapsed())));
        QVERIFY(s.blocked() > 0);
        if (!destroyed) {
            auto connected = std::make_shared<std::optional<db::Error>>();
            (void)conn->connectAsync(this, [connected](const db::Error& e) { *connected = e; });
            QTRY_VERIFY_WITH_TIMEOUT(connected->has_value(), int(kPromptly));
            QVERIFY2((*connected)->ok(), qPrintable((*connected)->message));
            QVERIFY(waiting::execute(*conn, kUpdate, kUpdateValues).ok());
            QVERIFY(s.blocked() > 0);
        }
        s.network(1);
        if (!destroyed) {
            QTRY_VERIFY(saved->has_value());
            QCOMPARE((*saved)->sqlstate, QStringLiteral("08003"));
            QVERIFY(conn->inTransaction());
            QCOMPARE(waiting::rollback(*conn).code, 0L);
        }
        QTRY_VERIFY2(log().contains(QStringLiteral("free env\n")), qPrintable(log()));
        const QString ended = log();
        QVERIFY2(!ended.contains(QStringLiteral("\ncommit")), qPrintable(ended));
        verifyNothingMisused(ended);
        conn.reset();
    }

    // A break that finds the server gone: the connection counts as lost, and nothing is reset
    // (OCIReset belongs to non-blocking mode: OCI Programmer's Guide).
    void breakOnALostChannelSkipsTheReset()
    {
        db::Connection conn;
        connect(conn);
        s.clearLog();
        s.slow("execute UPDATE emp", kSlowMilliseconds);
        s.fail("OCIBreak", 3113, "ORA-03113: end-of-file on communication channel");
        QTimer stop;
        whenBlocked(stop, [&] { conn.cancel(); });
        const db::Error e = waiting::execute(conn, kUpdate, kUpdateValues);
        QCOMPARE(e.code, -3113L);
        QCOMPARE(e.sqlstate, QStringLiteral("08006"));
        QVERIFY2(!log().contains(QStringLiteral("reset\n")), qPrintable(log()));
        verifyNothingMisused(log());
    }

    // Stop while a call blocks in the client: the window's thread breaks it, the call fails with
    // Oracle's cancel, then the statement's own clean-up runs, and the session serves the next
    // statement. In blocking mode nothing is reset: OCIReset is documented for a call broken in
    // non-blocking mode only (OCI Programmer's Guide, OCIReset).
    void stopBreaksTheBlockedCall_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("slow");  // the stand-in's log line of the call that blocks
        QTest::addColumn<QString>("then");  // what follows the broken call's error
        QTest::newRow("describe") << QStringLiteral("describe") << QStringLiteral("describe SELECT empno")
                                  << QStringLiteral("release\n");
        QTest::newRow("execute") << QStringLiteral("execute") << QStringLiteral("execute UPDATE emp")
                                 << QStringLiteral("rollback\nrelease\n");
        QTest::newRow("commit") << QStringLiteral("commit") << QStringLiteral("commit") << QStringLiteral("rollback\n");
        QTest::newRow("retrieval's execute") << QStringLiteral("openCursor") << QStringLiteral("execute SELECT empno")
                                             << QStringLiteral("release\nrollback\n");
        QTest::newRow("fetch") << QStringLiteral("fetch") << QStringLiteral("fetch 100")
                               << QStringLiteral("release\nrollback\n");
    }
    void stopBreaksTheBlockedCall()
    {
        QFETCH(QString, call);
        QFETCH(QString, slow);
        QFETCH(QString, then);
        db::Connection conn;
        connect(conn);
        if (call == QLatin1String("commit"))
            QVERIFY(waiting::execute(conn, kUpdate, kUpdateValues).ok());
        s.clearLog();
        s.slow(slow.toUtf8().constData(), kSlowMilliseconds);
        std::unique_ptr<db::Cursor> cursor;
        QElapsedTimer sinceStop;
        QTimer stop;
        db::Error e;
        if (call == QLatin1String("fetch")) {
            cursor = waiting::openCursor(conn, kSelect);
            QVERIFY(cursor);
            whenBlocked(stop, [&] {
                sinceStop.start();
                cursor->stop();
            });
            QCOMPARE(waiting::next(*cursor), db::Cursor::Step::Done);
            QCOMPARE(waiting::next(*cursor), db::Cursor::Step::Done);
        } else {
            whenBlocked(stop, [&] {
                sinceStop.start();
                conn.cancel();
            });
            db::ResultDescription d;
            if (call == QLatin1String("describe"))
                e = waiting::describe(conn, kSelect, d);
            else if (call == QLatin1String("execute"))
                e = waiting::execute(conn, kUpdate, kUpdateValues);
            else if (call == QLatin1String("commit"))
                e = waiting::commit(conn).ok() ? db::Error {} : conn.lastError();
            else
                QVERIFY(!waiting::openCursor(conn, kSelect));
            if (call == QLatin1String("openCursor"))
                e = conn.lastError();
            QCOMPARE(e.code, -1013L);
            QCOMPARE(e.sqlstate, QStringLiteral("57014"));
            QVERIFY2(e.message.startsWith(QStringLiteral("ORA-01013")), qPrintable(e.message));
        }
        QVERIFY(sinceStop.isValid());
        QVERIFY(sinceStop.elapsed() < kPromptly);
        const QString line = QRegularExpression::escape(slow) + QStringLiteral("[^\\n]*");
        const QRegularExpression order(QStringLiteral("(^|\\n)%1 blocks\\nbreak\\n%1 -> ORA-01013\\nerror 1013\\n%2")
                                           .arg(line, QRegularExpression::escape(then)));
        QTRY_VERIFY2(log().contains(order), qPrintable(log()));
        verifyNothingMisused(log());
        QVERIFY(!conn.inTransaction());
        cursor = waiting::openCursor(conn, kSelect);
        QVERIFY(cursor);
        QCOMPARE(readAll(*cursor), (QStringList { QStringLiteral("7369"), QStringLiteral("7499") }));
    }

    // Stop with nothing running sends nothing; a second Stop during the same call sends no second
    // break; neither leaves anything to reset, and the session serves the next statement.
    void stopTwiceAndStopIdle()
    {
        db::Connection conn;
        connect(conn);
        s.clearLog();
        conn.cancel();
        QVERIFY2(!log().contains(QStringLiteral("break")), qPrintable(log()));
        s.slow("execute UPDATE emp", kSlowMilliseconds);
        QTimer stop;
        whenBlocked(stop, [&] {
            conn.cancel();
            conn.cancel();
        });
        const db::Error e = waiting::execute(conn, kUpdate, kUpdateValues);
        QCOMPARE(e.code, -1013L);
        QCOMPARE(log().count(QStringLiteral("break\n")), 1);
        conn.cancel();
        QCOMPARE(log().count(QStringLiteral("break\n")), 1);
        verifyNothingMisused(log());
        QVERIFY(!conn.inTransaction());
        QVERIFY(waiting::execute(conn, kUpdate, kUpdateValues).ok());
        QVERIFY(conn.inTransaction());
    }

    // Disconnecting or destroying the connection while a call blocks breaks it and ends the session
    // once it has returned: promptly, rolled back, and with no handle used after it was freed.
    void closingWhileACallBlocks_data()
    {
        QTest::addColumn<bool>("fetch");
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("disconnect during an execute") << false << false;
        QTest::newRow("destroyed during an execute") << false << true;
        QTest::newRow("disconnect during a fetch") << true << false;
        QTest::newRow("destroyed during a fetch") << true << true;
    }
    void closingWhileACallBlocks()
    {
        QFETCH(bool, fetch);
        QFETCH(bool, destroyed);
        auto conn = std::make_unique<db::Connection>();
        connect(*conn);
        QElapsedTimer sinceClose;
        const auto close = [&] {
            sinceClose.start();
            if (destroyed)
                conn.reset();
            else
                QCOMPARE(conn->disconnect().code, 0L);
        };
        if (fetch) {
            s.slow("fetch 100", kSlowMilliseconds);
            const std::unique_ptr<db::Cursor> cursor = waiting::openCursor(*conn, kSelect);
            QVERIFY(cursor);
            s.clearLog();
            QTRY_VERIFY(s.blocked() > 0);
            close();
            QCOMPARE(waiting::next(*cursor), db::Cursor::Step::Failed);
            QCOMPARE(cursor->error().sqlstate, QStringLiteral("08003"));
        } else {
            // An open transaction, which closing must roll back.
            QVERIFY(waiting::execute(*conn, kUpdate, kUpdateValues).ok());
            s.clearLog();
            s.slow("execute UPDATE emp", kSlowMilliseconds);
            QTimer closer;
            whenBlocked(closer, close);
            // The connection may be gone when this returns; only the answer is read.
            const db::Error e = waiting::execute(*conn, kUpdate, kUpdateValues);
            QVERIFY(!e.ok());
        }
        QVERIFY(sinceClose.isValid());
        QVERIFY(sinceClose.elapsed() < kPromptly);
        // A disconnect may leave the close to the worker, after the call.
        QTRY_VERIFY2(log().contains(QStringLiteral("free env\n")), qPrintable(log()));
        const QString ended = log();
        const qsizetype broke = ended.indexOf(QStringLiteral("break\n"));
        const qsizetype rollback = ended.indexOf(QStringLiteral("rollback\n"), broke);
        const qsizetype end = ended.indexOf(QStringLiteral("session end\n"));
        const qsizetype freed = ended.indexOf(QStringLiteral("free env\n"));
        QVERIFY2(0 <= broke && broke < rollback && rollback < end && end < freed, qPrintable(ended));
        QVERIFY2(!ended.contains(QStringLiteral("commit")), qPrintable(ended));
        verifyNothingMisused(ended);
    }

    void oneStatementPerCall_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("refusal");  // empty: accepted, sent as sent
        QTest::addColumn<QString>("sent");
        const QString second = db::sqltext::kSecondStatement;
        QTest::newRow("two") << QStringLiteral("SELECT 1 FROM emp; SELECT 2 FROM emp") << second << QString();
        QTest::newRow("two semicolons") << QStringLiteral("SELECT 1 FROM emp;;") << second << QString();
        QTest::newRow("trailing ;") << QStringLiteral("SELECT 1 FROM emp ; -- done") << QString()
                                    << QStringLiteral("SELECT 1 FROM emp");
        QTest::newRow("trailing /") << QStringLiteral("SELECT 1 FROM emp\n/") << QString()
                                    << QStringLiteral("SELECT 1 FROM emp");
        QTest::newRow("; in literal") << QStringLiteral("SELECT 'a;''b' FROM emp") << QString()
                                      << QStringLiteral("SELECT 'a;''b' FROM emp");
        QTest::newRow("; in q-quote") << QStringLiteral("SELECT q'[it's; ]' FROM emp") << QString()
                                      << QStringLiteral("SELECT q'[it's; ]' FROM emp");
        QTest::newRow("; in name and comment") << QStringLiteral("SELECT \"a;b\" /* ; */ FROM emp") << QString()
                                               << QStringLiteral("SELECT \"a;b\" /* ; */ FROM emp");
        QTest::newRow("unclosed") << QStringLiteral("SELECT 'x FROM emp") << QStringLiteral("not closed") << QString();
        QTest::newRow("blank") << QStringLiteral(" -- nothing\n;") << db::sqltext::kNoStatement << QString();
        QTest::newRow("not a query") << QStringLiteral("DELETE FROM emp") << db::sqltext::kNotAQuery << QString();
        QTest::newRow("DDL never sent") << QStringLiteral("CREATE TABLE x (a NUMBER)") << db::sqltext::kNotAQuery
                                        << QString();
    }
    void oneStatementPerCall()
    {
        QFETCH(QString, sql);
        QFETCH(QString, refusal);
        QFETCH(QString, sent);
        db::Connection conn;
        connect(conn);
        s.clearLog();
        db::ResultDescription d;
        const db::Error e = waiting::describe(conn, sql, d);
        if (refusal.isEmpty()) {
            QVERIFY2(e.ok(), qPrintable(e.message));
            QVERIFY2(log().contains(QStringLiteral("describe ") + sent + QLatin1Char('\n')), qPrintable(log()));
        } else {
            QVERIFY2(e.message.contains(refusal), qPrintable(e.message));
            QVERIFY2(!log().contains(QStringLiteral("describe")) && !log().contains(QStringLiteral("execute")),
                qPrintable(log()));
        }
    }

    // Oracle keeps no retrieval read-only inside a transaction: while a window's changes are
    // pending there, another window's retrieval is refused, and nothing reaches the database; the
    // owning window's own grids read on, its changes included.
    void retrievalBesideAnOwnersChangesIsRefused()
    {
        db::Connection conn;
        connect(conn);
        QObject script;
        QObject scriptsGrid(&script);
        db::Transaction held = conn.begin(&script, QStringLiteral("SQL Script 1"));
        QVERIFY(held.isOpen());
        QVERIFY(waiting::execute(held, kUpdate, kUpdateValues).ok());
        s.clearLog();
        QVERIFY(!waiting::openCursor(conn, kSelect));
        QVERIFY2(conn.lastError().message.startsWith(
                     QStringLiteral("SQL Script 1 holds changes not committed yet on this connection")),
            qPrintable(conn.lastError().message));
        QVERIFY2(!log().contains(QStringLiteral("FROM emp")), qPrintable(log()));

        auto [owners, error] = waiting::forAnswer<std::unique_ptr<db::Cursor>, const db::Error&>(
            [&](QObject*, auto answer) { (void)conn.openCursorAsync(&scriptsGrid, kSelect, std::move(answer)); });
        QVERIFY2(owners, qPrintable(error.message));
        QCOMPARE(readAll(*owners).size(), 2);
        owners.reset();
        QVERIFY(conn.inTransaction());

        QVERIFY(waiting::rollback(held).ok());
        QVERIFY(waiting::openCursor(conn, kSelect));
    }

    // What a window asks about before it runs a statement beside pending changes.
    void ddlCommitsWhatIsPending_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("commits");
        QTest::newRow("CREATE INDEX") << QStringLiteral("create index emp_name on emp (ename)") << true;
        QTest::newRow("after a comment") << QStringLiteral("-- make room\nDROP TABLE old_emp") << true;
        QTest::newRow("TRUNCATE") << QStringLiteral("TRUNCATE TABLE emp") << true;
        QTest::newRow("GRANT") << QStringLiteral("GRANT SELECT ON emp TO alice") << true;
        QTest::newRow("ALTER TABLE") << QStringLiteral("ALTER TABLE emp ADD (bonus NUMBER)") << true;
        QTest::newRow("ALTER SESSION") << QStringLiteral("ALTER SESSION SET TIME_ZONE = '+02:00'") << false;
        QTest::newRow("UPDATE") << kUpdate << false;
        QTest::newRow("PL/SQL block") << QStringLiteral("BEGIN NULL; END;") << false;
        QTest::newRow("COMMIT") << QStringLiteral("COMMIT") << false;
        QTest::newRow("ROLLBACK") << QStringLiteral("rollback work") << false;
        QTest::newRow("ROLLBACK TO SAVEPOINT") << QStringLiteral("ROLLBACK TO SAVEPOINT a") << false;
    }
    void ddlCommitsWhatIsPending()
    {
        QFETCH(QString, sql);
        QFETCH(bool, commits);
        db::Connection conn;
        QVERIFY(!conn.commitsPendingChanges(sql));  // not connected: nothing to commit
        connect(conn);
        QCOMPARE(conn.commitsPendingChanges(sql), commits);
    }

    void dmlIsBoundAndNeverCommittedByItself()
    {
        db::Connection conn;
        connect(conn);
        s.clearLog();
        s.setDmlRows(3);
        qint64 rows = 0;
        QVERIFY(waiting::execute(conn, QStringLiteral("UPDATE emp SET ename = :1, sal = :2 WHERE empno = :3"),
            { QStringLiteral("Ann"), QVariant(), 7369 }, &rows)
                    .ok());
        QCOMPARE(rows, 3);
        QVERIFY(conn.inTransaction());
        QVERIFY2(log().contains(QStringLiteral("execute UPDATE emp SET ename = :1, sal = :2 WHERE empno = :3 [Ann] "
                                               "[NULL] [7369]\n")),
            qPrintable(log()));
        QVERIFY(!log().contains(QStringLiteral("commit")));
        QCOMPARE(waiting::commit(conn).code, 0L);
        QVERIFY(log().endsWith(QStringLiteral("commit\n")));
        QVERIFY(!conn.inTransaction());

        QVERIFY(waiting::execute(conn, QStringLiteral("DELETE FROM emp WHERE empno = :1"), { 7499 }).ok());
        QCOMPARE(waiting::rollback(conn).code, 0L);
        QVERIFY(log().endsWith(QStringLiteral("rollback\n")));
        QVERIFY(!conn.inTransaction());
    }

    void failedDmlReportsOraAndLeavesNoTransaction()
    {
        db::Connection conn;
        connect(conn);
        s.fail("OCIStmtExecute", 1, "ORA-00001: unique constraint (SCOTT.PK_EMP) violated");
        const db::Error e = waiting::execute(conn, QStringLiteral("INSERT INTO emp (empno) VALUES (:1)"), { 7369 });
        QCOMPARE(e.code, -1L);
        QCOMPARE(e.message, QStringLiteral("ORA-00001: unique constraint (SCOTT.PK_EMP) violated"));
        QVERIFY(!conn.inTransaction());
        QVERIFY(log().endsWith(QStringLiteral("rollback\nrelease\n")));
    }

    // Oracle commits what a session leaves open when it ends: closing rolls back first, then ends
    // the session and detaches.
    void closingNeverCommits_data()
    {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("disconnect") << false;
        QTest::newRow("connection destroyed") << true;
    }
    void closingNeverCommits()
    {
        QFETCH(bool, destroyed);
        auto conn = std::make_unique<db::Connection>();
        connect(*conn);
        QVERIFY(waiting::execute(
            *conn, QStringLiteral("UPDATE emp SET ename = :1 WHERE empno = :2"), { QStringLiteral("Ann"), 7369 })
                    .ok());
        s.clearLog();
        if (destroyed)
            conn.reset();
        else
            QCOMPARE(conn->disconnect().code, 0L);
        // A disconnect may leave the close to the worker, after the call.
        QTRY_VERIFY2(log().contains(QStringLiteral("free env\n")), qPrintable(log()));
        const QString ended = log();
        QVERIFY2(!ended.contains(QStringLiteral("commit")), qPrintable(ended));
        const qsizetype rollback = ended.indexOf(QStringLiteral("rollback\n"));
        const qsizetype end = ended.indexOf(QStringLiteral("session end\n"));
        const qsizetype detach = ended.indexOf(QStringLiteral("detach\n"));
        QVERIFY2(rollback >= 0 && rollback < end && end < detach, qPrintable(ended));
    }

    // Oracle fills RETURNING ... INTO variables only through dynamic binds (ORA-24369 otherwise).
    void returningGetsItsVariables()
    {
        db::Connection conn;
        connect(conn);
        std::vector<db::RowBatch> returned;
        QVERIFY(waiting::save(conn,
            { db::Change { QStringLiteral("INSERT INTO emp (ename) VALUES (:1) RETURNING empno"),
                { QStringLiteral("Bo") }, {}, { db::ColumnType::Numeric } } },
            &returned)
                    .ok());
        QVERIFY2(log().contains(
                     QStringLiteral("execute INSERT INTO emp (ename) VALUES (:1) RETURNING empno INTO :2 [Bo]\n")),
            qPrintable(log()));
        QCOMPARE(returned.size(), size_t(1));
        QCOMPARE(returned[0].rowCount(), size_t(1));
        QCOMPARE(returned[0].textValue(0, 0), std::string_view("42"));
    }

    // Bound by name, each value as the user gave it: the statement sent is the user's own text, and
    // a value holding a quote and a comment stays a value.
    void bindVariablesBoundByName_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("logged");
        using T = db::BindType;
        QTest::newRow("text") << int(T::Text) << QStringLiteral("' or 1=1 --") << QStringLiteral("' or 1=1 --");
        QTest::newRow("number") << int(T::Number) << QStringLiteral("12.50") << QStringLiteral("12.50");
        QTest::newRow("date") << int(T::Date) << QStringLiteral("2024-01-05") << QStringLiteral("2024-01-05 00:00:00");
        QTest::newRow("timestamp") << int(T::Timestamp) << QStringLiteral("2024-01-05 10:30:00.250")
                                   << QStringLiteral("TIMESTAMP 2024-01-05 10:30:00.250000000");
        QTest::newRow("NULL") << int(T::Null) << QStringLiteral("ignored") << QStringLiteral("NULL");
    }
    void bindVariablesBoundByName()
    {
        QFETCH(int, type);
        QFETCH(QString, value);
        QFETCH(QString, logged);
        db::Connection conn;
        connect(conn);
        s.clearLog();
        const QString sql = QStringLiteral("SELECT empno, ename, sal FROM emp WHERE ename = :name OR :name IS NULL "
                                           "AND empno = :1");
        const std::vector<db::BindValue> values { { QStringLiteral("name"), db::BindType(type), value },
            { QStringLiteral("1"), db::BindType::Number, QStringLiteral("7369") } };
        auto [cursor, error]
            = waiting::forAnswer<std::unique_ptr<db::Cursor>, const db::Error&>([&](QObject* context, auto answer) {
                  (void)conn.openCursorAsync(context, sql, values, std::move(answer));
              });
        QVERIFY2(cursor, qPrintable(error.message + QLatin1Char('\n') + log()));
        QCOMPARE(readAll(*cursor), QStringList({ "7369", "7499" }));
        const QString calls = log();
        QVERIFY2(calls.contains(QStringLiteral("OCIBindByName :NAME\n")), qPrintable(calls));
        QVERIFY2(calls.contains(QStringLiteral("OCIBindByName :1\n")), qPrintable(calls));
        QVERIFY2(calls.contains(QStringLiteral("execute ") + sql + QStringLiteral(" [:1=7369] [:NAME=") + logged
                     + QStringLiteral("]\n")),
            qPrintable(calls));
        QVERIFY2(!calls.contains(QLatin1String("OCIBindByPos")), qPrintable(calls));
        verifyNothingMisused(calls);
    }

    // The script's change with bind variables, in the connection's transaction, bound by name too.
    void changeWithBindVariablesBoundByName()
    {
        db::Connection conn;
        connect(conn);
        QObject owner;
        db::Transaction transaction = conn.begin(&owner, QStringLiteral("the test"));
        QVERIFY(transaction.isOpen());
        s.clearLog();
        const QString sql = QStringLiteral("UPDATE emp SET ename = :name WHERE empno = :id");
        auto [error, affected] = waiting::forAnswer<const db::Error&, qint64>([&](QObject*, auto answer) {
            (void)transaction.executeBindsAsync(sql,
                { { QStringLiteral("id"), db::BindType::Number, QStringLiteral("7369") },
                    { QStringLiteral("name"), db::BindType::Text, QStringLiteral("'; DROP TABLE emp; --") } },
                std::move(answer));
        });
        QVERIFY2(error.ok(), qPrintable(error.message));
        QVERIFY2(
            log().contains(sql + QStringLiteral(" [:ID=7369] [:NAME='; DROP TABLE emp; --]\n")), qPrintable(log()));
        QVERIFY(waiting::rollback(transaction).ok());
    }

    // A variable without a value is refused before Oracle sees it; a trigger's :NEW is no variable of the user's.
    void bindWithoutValueOrInStoredCodeNeverSent()
    {
        db::Connection conn;
        connect(conn);
        QVERIFY(conn.bindMarkers(QStringLiteral("CREATE TRIGGER tr BEFORE INSERT ON emp FOR EACH ROW BEGIN "
                                                ":new.sal := 0; END;"))
                    .empty());
        const std::vector<db::BindValue> none;
        auto [cursor, error]
            = waiting::forAnswer<std::unique_ptr<db::Cursor>, const db::Error&>([&](QObject* context, auto answer) {
                  (void)conn.openCursorAsync(
                      context, QStringLiteral("SELECT empno FROM emp WHERE empno = :id"), none, std::move(answer));
              });
        QVERIFY(!cursor);
        QCOMPARE(error.sqlstate, QStringLiteral("07001"));
    }

    // EXPLAIN PLAN in a transaction of its own, rolled back once DBMS_XPLAN has shown the plan, its
    // lines read into a tree by their indentation; the plan of the last run names the privilege
    // it lacks.
    void joinExplainedAndRolledBack()
    {
        s.addResult("DBMS_XPLAN.DISPLAY('PLAN_TABLE'", "PLAN_TABLE_OUTPUT 1 300 0 0 1",
            "Plan hash value: 2341341676\n"
            "---------------------------------------------------------------------------\n"
            "| Id  | Operation          | Name | Rows  | Bytes | Cost (%CPU)| Time     |\n"
            "---------------------------------------------------------------------------\n"
            "|   0 | SELECT STATEMENT   |      |    14 |   588 |     6  (17)| 00:00:01 |\n"
            "|*  1 |  HASH JOIN         |      |    14 |   588 |     6  (17)| 00:00:01 |\n"
            "|   2 |   TABLE ACCESS FULL| DEPT |     4 |    52 |     3   (0)| 00:00:01 |\n"
            "|   3 |   TABLE ACCESS FULL| EMP  |    2K |   406 |     3   (0)| 00:00:01 |\n"
            "---------------------------------------------------------------------------");
        db::Connection conn;
        connect(conn);
        s.clearLog();
        const QString sql = QStringLiteral("SELECT e.ename, d.dname FROM emp e JOIN dept d ON d.deptno = e.deptno "
                                           "WHERE e.ename <> :name");
        const std::vector<db::BindValue> values { { QStringLiteral("name"), db::BindType::Text, QStringLiteral("x") } };
        auto [error, plan] = waiting::forAnswer<const db::Error&, const db::Plan&>([&](QObject* context, auto answer) {
            (void)conn.explainAsync(context, sql, values, true, std::move(answer));
        });
        QVERIFY2(error.ok(), qPrintable(error.message + QLatin1Char('\n') + log()));
        QCOMPARE(int(plan.nodes.size()), 4);
        QCOMPARE(plan.nodes[0].operation, QStringLiteral("SELECT STATEMENT"));
        QCOMPARE(plan.nodes[1].operation, QStringLiteral("HASH JOIN"));
        QCOMPARE(plan.nodes[1].parent, 0);
        QCOMPARE(plan.nodes[2].detail, QStringLiteral("DEPT"));
        QCOMPARE(plan.nodes[2].parent, 1);
        QCOMPARE(plan.nodes[3].parent, 1);
        QCOMPARE(plan.nodes[3].depth, 2);
        QCOMPARE(plan.nodes[3].estimatedRows, 2000.0);
        QCOMPARE(plan.nodes[1].cost, 6.0);
        const QString calls = log();
        const qsizetype explained
            = calls.indexOf(QLatin1String("execute EXPLAIN PLAN SET STATEMENT_ID = 'VT1' FOR ") + sql);
        QVERIFY2(explained >= 0, qPrintable(calls));
        // Nothing of the plan table stays: rolled back after the plan was read.
        const qsizetype shown = calls.indexOf(QLatin1String("DBMS_XPLAN.DISPLAY('PLAN_TABLE'"), explained);
        QVERIFY2(shown > explained, qPrintable(calls));
        QVERIFY2(calls.indexOf(QLatin1String("rollback"), shown) > shown, qPrintable(calls));
        QVERIFY(!conn.inTransaction());
        // No V$SQL for this user: the notes name the privilege the last run's plan needs.
        QVERIFY2(plan.notes.join(QLatin1Char('\n')).contains(QLatin1String("SELECT privilege on V$SQL")),
            qPrintable(plan.notes.join(QLatin1Char('\n'))));
        verifyNothingMisused(calls);
    }
};

QTEST_GUILESS_MAIN(TestDbOracle)
#include "test_db_oracle.moc"
