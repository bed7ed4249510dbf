/*
 * Builds a long script in one dialect and times how db::Connection splits it. script() repeats a
 * common block for every row and adds a dialect block on each fourth, with semicolons placed where
 * they must not end a statement. secondsToSplit() needs the same server name the text was built
 * for, as the name picks the rules.
 */
#include "script_split_bench.h"

#include "platform/db/connection.h"

#include <QElapsedTimer>

namespace {
// The part of the script every dialect reads alike.
QString commonStatements(qint64 row)
{
    // Seven semicolons but three statements: the other four stand in a line comment, two string
    // literals and a block comment. For row 9974 the amount is 1.25, as 9974 % 9973 is 1.
    const QString n = QString::number(row);
    return QStringLiteral("-- row ") + n + QStringLiteral("; as the export wrote it\n")
        + QStringLiteral("insert into orders (id, name, note, amount) values (") + n + QStringLiteral(", 'name ") + n
        + QStringLiteral("', 'it''s; quoted', ") + QString::number(row % 9973) + QStringLiteral(".25);\n")
        + QStringLiteral("update orders set \"Note\" = 'a;b' /* keep; it */ where id = ") + n + QStringLiteral(";\n")
        + QStringLiteral("select o.id, o.name\n  from orders o\n where o.amount > 10\n order by o.id;\n");
}

QString dialectStatements(const QString& serverName, qint64 row)
{
    const QString n = QString::number(row);
    // The $$ inside $body$ does not close the body, since the tags differ, and $1 is a parameter,
    // not the start of a dollar quote.
    if (serverName.startsWith(QLatin1String("postgres")))
        return QStringLiteral("do $$ begin raise notice 'row %;', ") + n + QStringLiteral("; end $$;\n")
            + QStringLiteral("create or replace function f") + n
            + QStringLiteral("(x int) returns int as $body$\nbegin\n  return x + $1; -- $$ inside\nend;\n"
                             "$body$ language plpgsql;\nselect E'it\\'s; here', $1::text;\n");
    if (serverName.startsWith(QLatin1String("sqlite")))
        return QStringLiteral("create trigger t") + n
            + QStringLiteral(" after insert on orders begin\n  update totals set v = case when new.amount > 0 "
                             "then 'a;b' else 'c' end;\n  select raise(abort, 'x;y') where new.id < 0;\nend;\n");
    return QStringLiteral("begin\n  update orders set amount = amount + 1 where id = ") + n
        + QStringLiteral(";\n  insert into log values (q'[it's; fine]');\nend;\n/\n")
        + QStringLiteral("create or replace procedure p") + n
        + QStringLiteral(" is\nbegin\n  null;\nend;\n/\nselect q'{a;b}' from dual;\n");
}
}  // namespace

QString ScriptSplitBench::script(const QString& serverName)
{
    QString text;
    // The length is tested before a row is added, so the last row may run past kScriptChars; the
    // spare 1024 leave room for it.
    text.reserve(kScriptChars + 1024);
    for (qint64 row = 1; text.size() < kScriptChars; ++row) {
        text += commonStatements(row);
        if (row % 4 == 0)
            text += dialectStatements(serverName, row);
    }
    return text;
}

double ScriptSplitBench::secondsToSplit(const QString& serverName, const QString& script, qsizetype& statements)
{
    db::Connection conn;
    conn.setServerName(serverName);
    QElapsedTimer clock;
    clock.start();
    const db::ScriptSplit split = conn.splitScript(script);
    // Taken while split is still alive, so freeing the statements is not in the figure.
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    statements = qsizetype(split.statements.size());
    return seconds;
}
