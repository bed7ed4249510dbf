/*
 * Turns a cell into text and a type, going by the storage class its caller read beforehand. The
 * text returned points into SQLite's buffer or into scratch, so it must be used before the
 * statement moves on or that scratch is rewritten. SqliteRow collects the classes once, on
 * construction.
 */
#include "platform/db/sqlite/sqlite_row.h"

namespace db::sqlite {

std::string_view rowText(sqlite3_stmt* stmt, int column, int storageClass, ColumnType type, std::string& scratch)
{
    switch (storageClass) {
    case SQLITE_NULL:
        return {};
    case SQLITE_BLOB: {
        // Blobs read as PostgreSQL's hex form, so both backends give the same text.
        static constexpr char kHex[] = "0123456789abcdef";
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, column));
        const int size = sqlite3_column_bytes(stmt, column);
        scratch.assign("\\x");
        // Two characters for the prefix and two per byte: the bytes 0a ff become \x0aff, six in
        // all.
        scratch.reserve(size_t(2 + 2 * size));
        for (int i = 0; i < size; ++i) {
            scratch.push_back(kHex[bytes[i] >> 4]);
            scratch.push_back(kHex[bytes[i] & 0x0f]);
        }
        return scratch;
    }
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        // The size is asked for after the text, so it counts the bytes of the converted UTF-8.
        const size_t size = size_t(sqlite3_column_bytes(stmt, column));
        // A bare date has just 10 characters and passes through unchanged; the size test also
        // guards the read of text[10].
        if (type == ColumnType::DateTime && size > 10 && text[10] == ' ') {
            // SQLite's own functions write "yyyy-mm-dd hh:mm:ss"; the layer's form has a 'T'.
            scratch.assign(text, size);
            scratch[10] = 'T';
            return scratch;
        }
        return { text, size };
    }
    }
}

ColumnType rowValueType(int storageClass, ColumnType type)
{
    switch (storageClass) {
    case SQLITE_INTEGER:
        return ColumnType::Integer;
    case SQLITE_FLOAT:
        return ColumnType::Real;
    case SQLITE_TEXT:
        return ColumnType::Text;
    case SQLITE_BLOB:
        return ColumnType::Blob;
    default:
        // A null cell has no class of its own to go by, so the column's type stands.
        return type;
    }
}

SqliteRow::SqliteRow(sqlite3_stmt* stmt, const std::vector<ColumnType>& types)
    : m_stmt(stmt)
    , m_types(types)
    , m_scratch(types.size())
{
    for (size_t i = 0; i < types.size(); ++i)
        m_classes.push_back(sqlite3_column_type(stmt, int(i)));
}

std::string_view SqliteRow::textValue(int column) const
{
    // Each column has its own scratch, so reading one cell leaves another's rewritten text intact.
    return rowText(m_stmt, column, m_classes.at(size_t(column)), m_types.at(size_t(column)), m_scratch[size_t(column)]);
}

ColumnType SqliteRow::valueType(int column) const
{
    return rowValueType(m_classes.at(size_t(column)), m_types.at(size_t(column)));
}

}  // namespace db::sqlite
