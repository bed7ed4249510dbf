/*
 * Writes one INSERT statement per held row into the ChunkedOutput's buffer. The part up to the
 * opening parenthesis of the values is the same for every row and is built once; appendValue then
 * adds each cell as a literal that suits its kind. Identifiers and string literals share
 * quoteFrom, which works on the tail of the buffer and differs between them only in the quote
 * character.
 */
#include "platform/grid/export/chunked_output.h"
#include "platform/grid/export/save_as_p.h"
#include "platform/grid/row_source.h"

#include <QStringList>
#include <vector>

namespace grid {
namespace {

// Doubles every quote character in the text that starts at start and encloses it in quotes.
void quoteFrom(std::string& out, std::size_t start, char quote)
{
    // The text is rebuilt only when it holds the quote character: O'Brien in single quotes becomes
    // 'O''Brien'. The enclosing quotes are added last, so that they are not doubled themselves.
    if (out.find(quote, start) != std::string::npos) {
        const std::string text = out.substr(start);
        out.resize(start);
        for (const char ch : text) {
            if (ch == quote)
                out.push_back(quote);
            out.push_back(ch);
        }
    }
    out.insert(out.begin() + std::ptrdiff_t(start), quote);
    out.push_back(quote);
}

void appendIdentifier(std::string& out, const QString& name)
{
    const std::size_t start = out.size();
    out += name.toStdString();
    quoteFrom(out, start, '"');
}

// The schema and the table are quoted apart, so that the statement names the table in its schema.
std::string tableReference(const RowSource& rows)
{
    std::string out;
    // Schema sales and table orders give "sales"."orders"; without a schema the dot is left out
    // too, as an empty quoted part would not be a valid name.
    if (!rows.tableSchema().isEmpty()) {
        appendIdentifier(out, rows.tableSchema());
        out.push_back('.');
    }
    appendIdentifier(out, rows.tableName().isEmpty() ? QStringLiteral("result") : rows.tableName());
    return out;
}

void appendValue(const RowSource& rows, qint64 row, int column, db::ColumnType type, std::string& out)
{
    const ValueKind kind = valueKind(rows, row, column, type);
    // An offset rather than a pointer, because appending can move the buffer's memory.
    const std::size_t start = out.size();
    switch (kind) {
    case ValueKind::Null:
        out += "NULL";
        return;
    case ValueKind::Boolean:
        out += rows.value(row, column).toBool() ? "TRUE" : "FALSE";
        return;
    case ValueKind::Blob:
        // Hex digits never contain a quote, so the literal is put together without quoteFrom; an
        // empty value gives X''.
        out += "X'";
        out += rows.value(row, column).toByteArray().toHex().toStdString();
        out.push_back('\'');
        return;
    case ValueKind::Integer:
    case ValueKind::Real:
    case ValueKind::Numeric:
        rows.appendUtf8(row, column, out);
        // Non-finite values ('NaN', 'Infinity') are only literals as strings.
        if (!isNumberLiteral(std::string_view(out.data() + start, out.size() - start)))
            quoteFrom(out, start, '\'');
        return;
    case ValueKind::Text:
    case ValueKind::Date:
    case ValueKind::DateTime:
        rows.appendUtf8(row, column, out);
        quoteFrom(out, start, '\'');
        return;
    }
}

}  // namespace

bool writeSql(const RowSource& rows, ChunkedOutput& output)
{
    std::string& out = output.buffer();
    const int columns = rows.columnCount();
    // For a table t with columns a and b and no schema, the prefix is INSERT INTO "t" ("a", "b")
    // VALUES ( and each row adds only its values and the closing parenthesis.
    std::string prefix = "INSERT INTO " + tableReference(rows) + " (";
    std::vector<db::ColumnType> types;
    for (int column = 0; column < columns; ++column) {
        if (column > 0)
            prefix += ", ";
        appendIdentifier(prefix, rows.columnName(column));
        types.push_back(rows.columnType(column));
    }
    prefix += ") VALUES (";
    const qint64 count = rows.heldRowCount();
    // The prefix is written only inside this loop, so a grid without rows produces no statement at
    // all.
    for (qint64 row = 0; row < count; ++row) {
        out += prefix;
        for (int column = 0; column < columns; ++column) {
            if (column > 0)
                out += ", ";
            appendValue(rows, row, column, types[std::size_t(column)], out);
        }
        out += ");\n";
        // False ends the writing after a complete statement; saveAs then finds out whether it was
        // a cancel or a failed write.
        if (!output.rowDone())
            return false;
    }
    return true;
}

}  // namespace grid
