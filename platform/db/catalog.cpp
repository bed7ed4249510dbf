#include "platform/db/catalog.h"

#include "platform/db/sql_text.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace db {

QString Catalog::literal(const QString& name) const { return sqltext::quoteLiteral(name); }

QString Catalog::fill(const char* text, const QString& schema, const QString& table) const
{
    const QString source = QString::fromLatin1(text);
    const std::pair<QLatin1String, QString> markers[] = {
        { QLatin1String("{schema_name}"), sqltext::quoteIdentifier(schema) },
        { QLatin1String("{schema}"), literal(schema) },
        { QLatin1String("{table}"), literal(table) },
    };
    QString out;
    qsizetype at = 0;
    while (at < source.size()) {
        const auto marker = std::find_if(std::begin(markers), std::end(markers),
            [&](const auto& m) { return QStringView(source).mid(at).startsWith(m.first); });
        if (marker == std::end(markers)) {
            out += source[at++];
            continue;
        }
        out += marker->second;
        at += marker->first.size();
    }
    return out;
}

}  // namespace db
