#include "sheets/query_text.h"

#include <QRegularExpression>

namespace query_text {

QString assembleSelect(const QString& table, const QString& columns, const QString& restriction, const QString& sort)
{
    QString sql = columns.isEmpty() ? QStringLiteral("select * from ") + table
                                    : QStringLiteral("select ") + columns + QStringLiteral(" from ") + table;
    if (!restriction.isEmpty())
        sql += QStringLiteral(" where ") + restriction;
    if (!sort.isEmpty())
        sql += QStringLiteral(" order by ") + sort;
    return sql;
}

QString withoutEscapedQuotes(const QString& storedQuery)
{
    QString text = storedQuery;
    return text.remove(QStringLiteral("~\""));
}

namespace {
// FROM as a whole word, then the blanks, then the table name: double-quoted parts (which may hold
// blanks and doubled quotes) and runs of anything but blanks, commas, semicolons and parentheses,
// so "order lines" and public."my table" are taken whole.
const QRegularExpression& fromClause()
{
    static const QRegularExpression re(QStringLiteral(R"((?<![\w$#])from\s+((?:"(?:[^"]|"")*"|[^\s,;()])+))"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}
}  // namespace

QString countedTable(const QString& query)
{
    const QRegularExpressionMatch match = fromClause().match(query);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString withCountedTable(const QString& query, const QString& table)
{
    const QRegularExpressionMatch match = fromClause().match(query);
    if (!match.hasMatch())
        return query;
    QString result = query;
    return result.replace(match.capturedStart(1), match.capturedLength(1), table);
}

QStringList columnNames(const QString& description)
{
    static const QString kStart = QStringLiteral("column(name=");
    static const QString kEnd = QStringLiteral(" band=detail");
    QStringList names;
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = description.indexOf(kStart, from);
        if (start < 0)
            break;
        const qsizetype end = description.indexOf(kEnd, start + 1);
        if (end < 0)
            break;
        const qsizetype nameStart = start + kStart.size();
        names << description.mid(nameStart, end - nameStart);
        from = end + 1;
    }
    return names;
}

}  // namespace query_text
