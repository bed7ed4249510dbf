#include "platform/grid/syntax_from_sql.h"

#include "platform/db/connection.h"
#include "platform/grid/description.h"

#include <QRegularExpression>
#include <QSet>

namespace grid {
namespace {

// The type of a style text such as "style(type=grid)"; empty when the text names none.
QString styleType(const QString& style)
{
    static const QRegularExpression type(QStringLiteral("type\\s*=\\s*([A-Za-z_]+)"));
    const auto match = type.match(style);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString uniqueName(const QString& wanted, QSet<QString>& taken)
{
    QString name = wanted;
    for (int n = 2; taken.contains(name); ++n)
        name = wanted + QStringLiteral("_%1").arg(n);
    taken.insert(name);
    return name;
}

}  // namespace

rt::ResultOf<QString> syntaxFromSql(db::Connection* conn, const QString& sql, const QString& style)
{
    if (!conn || !conn->isConnected())
        return rt::Result::failure(QStringLiteral("Not connected to a database."));
    const QString type = styleType(style);
    if (!type.isEmpty() && type != QLatin1String("grid"))
        return rt::Result::failure(QStringLiteral("Unsupported grid style \"%1\".").arg(type));
    db::ResultDescription described;
    if (const db::Error e = conn->describe(sql, described); !e.ok())
        return rt::Result::failure(
            e.message.isEmpty() ? QStringLiteral("The statement could not be described.") : e.message);
    if (described.columns.empty())
        return rt::Result::failure(QStringLiteral("The statement returns no columns."));

    Description out;
    out.query = sql;
    QSet<QString> taken;
    const QString table = described.updateTable;
    for (size_t i = 0; i < described.columns.size(); ++i) {
        const db::ColumnInfo& info = described.columns[i];
        ColumnDef c;
        c.name = uniqueName(Description::validName(info.name, int(i) + 1), taken);
        c.type = info.type;
        c.heading = Description::headingFor(c.name);
        c.dbType = info.declaredType;
        c.nullable = info.nullable;
        if (!info.baseTable.isEmpty() && !info.baseColumn.isEmpty())
            c.dbName = info.baseTable + u'.' + info.baseColumn;
        const bool fromTable = !table.isEmpty() && info.baseTable == table;
        c.update = fromTable;
        c.key = fromTable && described.keyColumns.contains(info.baseColumn);
        out.columns.push_back(std::move(c));
    }
    out.updateTable = table;
    out.keyColumns = described.keyColumns;
    if (!out.isUpdatable()) {
        out.updateTable.clear();
        out.keyColumns.clear();
        for (ColumnDef& c : out.columns)
            c.update = c.key = false;
    }
    return out.toText();
}

}  // namespace grid
