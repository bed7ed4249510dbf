/*
 * Supplies the word lists a dialect starts from and puts quoted names into the catalog's query
 * texts. Quoting as a literal goes through the virtual literal(), so a dialect that overrides it
 * changes what fill() writes as well.
 */
#include "platform/db/catalog.h"

#include "platform/db/sql_text.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace db {

QStringList Catalog::keywords() const
{
    // split() keeps empty parts, so exactly one blank must stand between words, also where two
    // pieces of the string meet.
    return QStringLiteral(
        "ADD ALL ALTER AND ANY AS ASC BETWEEN BY CASE CAST CHECK COLUMN COMMIT CONSTRAINT CREATE CROSS DEFAULT "
        "DELETE DESC DISTINCT DROP ELSE END EXCEPT EXISTS FALSE FOREIGN FROM FULL GRANT GROUP HAVING IN INDEX "
        "INNER INSERT INTERSECT INTO IS JOIN KEY LEFT LIKE NATURAL NOT NULL ON OR ORDER OUTER PRIMARY REFERENCES "
        "REVOKE RIGHT ROLLBACK SELECT SET TABLE THEN TRUE UNION UNIQUE UPDATE USING VALUES VIEW WHEN WHERE WITH")
        .split(QLatin1Char(' '));
}

QStringList Catalog::functions() const
{
    return QStringLiteral("ABS AVG COALESCE COUNT LOWER MAX MIN NULLIF SUBSTR SUM TRIM UPPER").split(QLatin1Char(' '));
}

QString Catalog::literal(const QString& name) const { return sqltext::quoteLiteral(name); }

QString Catalog::fill(const char* text, const QString& schema, const QString& table) const
{
    const QString source = QString::fromLatin1(text);
    // The closing brace belongs to each marker, so {schema} never matches the start of
    // {schema_name} and the order here does not matter.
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
            // Whatever starts no marker is copied one character at a time, an unknown word in
            // braces included.
            out += source[at++];
            continue;
        }
        out += marker->second;
        at += marker->first.size();
    }
    return out;
}

}  // namespace db
