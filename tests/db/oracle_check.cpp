// Runs the Oracle backend's contract against a real database (not part of the test suite: CI has
// no Oracle). The database comes from VANTORIN_ORACLE_SERVER, VANTORIN_ORACLE_USER and
// VANTORIN_ORACLE_PASSWORD; the client library from the usual search. Prints one line per check
// and exits 1 when any failed. Creates, and drops at the end, a table VT_CHECK in the user's schema.
#include "platform/db/connection.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

namespace {
// The checks run in sequence on one connection and share one table, so later ones rely on the rows
// and the session that earlier ones left. Outcomes go through report(), which adds to this count,
// and main turns the count into the exit status. A failed check therefore does not stop the rest;
// only a missing connection ends the run early.
int failures = 0;

void report(const char* check, bool ok, const QString& detail = {})
{
    std::printf("%s %s%s%s\n", ok ? "ok  " : "FAIL", check, detail.isEmpty() ? "" : ": ", qPrintable(detail));
    // Flushed per line, so finished checks stay visible if a later one hangs or crashes.
    std::fflush(stdout);
    failures += ok ? 0 : 1;
}

// Does not commit: a caller that wants the change kept calls commit() itself. The SQL and error
// text are printed here because report() often gets only a verdict.
bool run(db::Connection& conn, const QString& sql, const QVariantList& params = {}, qint64* rows = nullptr)
{
    const db::Error e = conn.execute(sql, params, rows);
    if (!e.ok())
        std::printf("     %s: %s\n", qPrintable(sql), qPrintable(e.message));
    return e.ok();
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    db::Connection conn;
    conn.setServerName(qEnvironmentVariable("VANTORIN_ORACLE_SERVER"));
    conn.setLogId(qEnvironmentVariable("VANTORIN_ORACLE_USER"));
    conn.setLogPass(qEnvironmentVariable("VANTORIN_ORACLE_PASSWORD"));
    report("connect", conn.connect() == 0, conn.lastError().message);
    // Nothing has been created yet, so there is no table to drop on this way out.
    if (!conn.isConnected())
        return 1;

    (void)conn.execute(QStringLiteral("DROP TABLE vt_check"), {});
    // The DROP above ignores its result because the table normally does not exist; it clears one
    // left by an interrupted run. The INSERT runs only if the CREATE succeeded.
    const bool made = run(conn,
                          QStringLiteral("CREATE TABLE vt_check (id NUMBER(10) PRIMARY KEY, name VARCHAR2(40), "
                                         "amount NUMBER(38,10), born DATE)"))
        && run(conn,
            QStringLiteral("INSERT INTO vt_check SELECT level, 'row ' || level, level / 7, DATE '2024-01-01' "
                           "+ level / 24 FROM dual CONNECT BY level <= 100000"));
    report("create 100k rows", made && conn.commit() == 0, conn.lastError().message);

    db::ResultDescription d;
    // The trailing semicolon is deliberate: one must be tolerated, while a second statement after
    // it must be refused, as the next check shows.
    const db::Error described = conn.describe(QStringLiteral("SELECT id, name, amount, born FROM vt_check;"), d);
    // The expected names are upper case because Oracle folds unquoted identifiers.
    report("describe",
        described.ok() && d.columns.size() == 4 && d.updateTable == QStringLiteral("VT_CHECK")
            && d.keyColumns == QStringList { QStringLiteral("ID") } && d.columns[0].type == db::ColumnType::Integer
            && d.columns[3].type == db::ColumnType::DateTime,
        described.message);
    report("describe refuses a second statement",
        !conn.describe(QStringLiteral("SELECT 1 FROM dual; DELETE FROM vt_check"), d).ok());

    auto cursor = conn.openCursor(QStringLiteral("SELECT id, name, amount, born FROM vt_check ORDER BY id"));
    qint64 count = 0;
    QString amount;
    // A cursor that failed to open is null, which leaves count at 0 and fails the check. ORDER BY
    // id makes the third row id 3, whose amount is 3 / 7, rounded to ten decimals as 0.4285714286.
    while (cursor && cursor->next() == db::Cursor::Step::Row) {
        if (++count == 3)
            amount = QString::fromUtf8(cursor->textValue(2).data(), qsizetype(cursor->textValue(2).size()));
    }
    report("fetch 100k rows", count == 100000, QStringLiteral("%1 rows").arg(count));
    report("NUMBER kept exact", amount == QStringLiteral("0.4285714286"), amount);
    report("retrieval leaves no transaction", !conn.inTransaction());

    // Stop while a slow query runs: the query is broken off on the server.
    QTimer::singleShot(500, [&conn] { conn.cancel(); });
    // The triple cross join has 10^15 combinations, so it is still running when the 500 ms timer
    // is due. The timer can fire only if openCursor lets Qt events run while it waits.
    cursor = conn.openCursor(QStringLiteral("SELECT COUNT(*) FROM vt_check a, vt_check b, vt_check c"));
    // ORA-01013, the user-requested cancel, appears as the negated number.
    report("stop breaks a running query", !cursor && conn.sqlCode() == -1013, conn.lastError().message);
    cursor = conn.openCursor(QStringLiteral("SELECT id FROM vt_check WHERE id = 1"));
    report("session works after stop", cursor && cursor->next() == db::Cursor::Step::Row);
    cursor.reset();

    report("read-only retrieval refuses a change",
        !conn.openCursor(QStringLiteral("UPDATE vt_check SET name = 'x'")) && !conn.inTransaction());

    qint64 rows = 0;
    const bool saved = run(conn, QStringLiteral("UPDATE vt_check SET name = :1, born = :2 WHERE id = :3"),
                           { QStringLiteral("edited"), QStringLiteral("2024-02-03T04:05:06"), 5 }, &rows)
        && rows == 1 && conn.commit() == 0;
    cursor = conn.openCursor(QStringLiteral("SELECT name, born FROM vt_check WHERE id = 5"));
    const bool readBack = cursor && cursor->next() == db::Cursor::Step::Row && cursor->textValue(0) == "edited"
        && cursor->textValue(1) == "2024-02-03T04:05:06";
    cursor.reset();
    report("save an edit", saved && readBack);

    // Starts at -1 so that a 0 must have been written by execute. Row 5 now holds "edited", so the
    // old-name condition matches no row, which is a success with zero rows rather than an error.
    rows = -1;
    const bool conflict = run(conn, QStringLiteral("UPDATE vt_check SET name = :1 WHERE id = :2 AND name = :3"),
                              { QStringLiteral("again"), 5, QStringLiteral("not what it holds") }, &rows)
        && rows == 0;
    const db::Error duplicate = conn.execute(QStringLiteral("INSERT INTO vt_check (id) VALUES (:1)"), { 5 });
    report("conflict: changed row touches nothing, duplicate key gives ORA-00001",
        conflict && duplicate.code == -1 && duplicate.message.startsWith(QStringLiteral("ORA-00001")),
        duplicate.message);

    // Ten rows go, so the count must be back at exactly 100000 after the rollback.
    const bool changed = run(conn, QStringLiteral("DELETE FROM vt_check WHERE id <= 10")) && conn.inTransaction();
    const bool rolledBack = conn.rollback() == 0 && !conn.inTransaction();
    cursor = conn.openCursor(QStringLiteral("SELECT COUNT(*) FROM vt_check"));
    const bool allThere = cursor && cursor->next() == db::Cursor::Step::Row && cursor->intValue(0) == 100000;
    cursor.reset();
    report("roll back", changed && rolledBack && allThere);

    (void)conn.execute(QStringLiteral("DROP TABLE vt_check"), {});
    return failures ? 1 : 0;
}
