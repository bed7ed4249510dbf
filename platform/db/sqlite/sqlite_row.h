#pragma once
// The values of a SQLite statement's current row as this backend's cursors hand them out: blobs in
// PostgreSQL's hex form, date-times with a 'T', each cell's own storage class. SqliteCursor reads its
// rows through the two functions; SqliteRow reads the row a write's RETURNING clause gives.
#include "platform/db/cursor.h"

#include <sqlite3.h>
#include <string>
#include <vector>

namespace db::sqlite {

// The text of a cell whose storage class was read before any value of the row (sqlite3_column_text
// converts numbers in place); scratch holds it when it needs rewriting.
std::string_view rowText(sqlite3_stmt* stmt, int column, int storageClass, ColumnType type, std::string& scratch);
ColumnType rowValueType(int storageClass, ColumnType type);

// The current row of stmt, which stays on it while this is read; types are the columns' as a
// retrieval of them describes them.
class SqliteRow final : public Cursor {
public:
    SqliteRow(sqlite3_stmt* stmt, const std::vector<ColumnType>& types);

    Step next() override { return Step::Done; }
    void stop() override { }
    bool isNull(int column) const override { return m_classes.at(size_t(column)) == SQLITE_NULL; }
    qint64 intValue(int column) const override { return sqlite3_column_int64(m_stmt, column); }
    double realValue(int column) const override { return sqlite3_column_double(m_stmt, column); }
    std::string_view textValue(int column) const override;
    ColumnType valueType(int column) const override;

private:
    sqlite3_stmt* m_stmt;
    const std::vector<ColumnType>& m_types;
    std::vector<int> m_classes;
    mutable std::vector<std::string> m_scratch;
};

}  // namespace db::sqlite
