#pragma once
// Values in the form this backend's cursors hand them out: Oracle's text of each value (under the
// session's pinned formats) with a fraction's leading zero, a 'T' in date-times and no all-zero
// fraction of seconds; bytes as "\x" and hex digits. OracleCursorState reads its rows through
// shownText; OracleRow holds the row a write's RETURNING ... INTO clause gives.
#include "platform/db/cursor.h"

#include <optional>
#include <string>
#include <vector>

namespace db::oracle {

// Rewrites Oracle's text of a value of a column of type into the form a retrieval shows.
void shownText(ColumnType type, std::string& text);
// Appends bytes as "\x" and lower-case hex digits.
void appendHex(const char* bytes, size_t size, std::string& out);

class OracleRow final : public Cursor {
public:
    // One value a column, in its shown form already (nullopt for NULL), of the column's type.
    OracleRow(std::vector<std::optional<std::string>> values, std::vector<ColumnType> types);

    Step next() override { return Step::Done; }
    void stop() override { }
    bool isNull(int column) const override { return !m_values.at(size_t(column)); }
    qint64 intValue(int column) const override;
    double realValue(int column) const override;
    std::string_view textValue(int column) const override;
    ColumnType valueType(int column) const override { return m_types.at(size_t(column)); }

private:
    std::vector<std::optional<std::string>> m_values;
    std::vector<ColumnType> m_types;
};

}  // namespace db::oracle
