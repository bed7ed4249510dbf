#include "platform/db/db_types.h"

#include "platform/db/sql_text.h"

#include <array>

namespace db {

Error Error::cancelled(QString statement)
{
    return failure(sqltext::kCancelled, std::move(statement), QStringLiteral("57014"));
}

Error Error::closedDuringRetrieval() { return failure(sqltext::kClosedDuringRetrieval, {}, QStringLiteral("08003")); }

namespace {
struct TypeName {
    ColumnType type;
    const char* name;
};
constexpr std::array<TypeName, 9> kTypeNames { {
    { ColumnType::Integer, "integer" },
    { ColumnType::Real, "real" },
    { ColumnType::Numeric, "numeric" },
    { ColumnType::Text, "text" },
    { ColumnType::Date, "date" },
    { ColumnType::DateTime, "datetime" },
    { ColumnType::Boolean, "boolean" },
    { ColumnType::Blob, "blob" },
    { ColumnType::Any, "any" },
} };
}  // namespace

QString columnTypeName(ColumnType type)
{
    for (const auto& entry : kTypeNames) {
        if (entry.type == type)
            return QString::fromLatin1(entry.name);
    }
    return QStringLiteral("any");
}

bool columnTypeFromName(const QString& name, ColumnType& type)
{
    for (const auto& entry : kTypeNames) {
        if (name == QLatin1String(entry.name)) {
            type = entry.type;
            return true;
        }
    }
    return false;
}

void setUpdatableWhenKeyShown(ResultDescription& out, const QString& schema, const QString& table,
    const QStringList& keyColumns, const QStringList& baseColumns, Qt::CaseSensitivity names)
{
    bool keyShown = !keyColumns.isEmpty() && !table.isEmpty();
    for (const QString& k : keyColumns)
        keyShown = keyShown && baseColumns.contains(k, names);
    if (!keyShown)
        return;
    out.updateSchema = schema;
    out.updateTable = table;
    out.keyColumns = keyColumns;
}

std::pair<QString, QString> firstBaseTable(const ResultDescription& out)
{
    for (const ColumnInfo& c : out.columns)
        if (!c.baseTable.isEmpty())
            return { c.baseSchema, c.baseTable };
    return {};
}

}  // namespace db
