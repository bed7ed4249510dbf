#include "platform/db/db_types.h"

#include <array>

namespace db {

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

ColumnType columnTypeFromName(const QString& name)
{
    for (const auto& entry : kTypeNames) {
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.type;
    }
    return ColumnType::Any;
}

}  // namespace db
