#pragma once
// Private details shared by the SQLite backend's classes: handle ownership and the statement
// helpers that the backend and its cursors both use.
#include "platform/db/bind_values.h"
#include "platform/db/db_types.h"

#include <QVariant>
#include <memory>
#include <sqlite3.h>

namespace db::sqlite {

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, DatabaseCloser>;
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// The error SQLite reports for rc, with a SQLSTATE that matches its meaning. When the trouble is
// the database file (gone, read-only, in a read-only folder), the message says so instead.
Error sqliteError(sqlite3* db, int rc, const QString& statement);
// An error when the main database's file was deleted or moved since it was opened. SQLite notices
// that only in rollback-journal mode; with a write-ahead log it would commit into the log of a file
// that is gone, and the changes would be lost without a word.
Error checkFileExists(sqlite3* db, const QString& statement);
// Runs a statement of our own that takes no values.
Error execOwn(sqlite3* db, const char* sql);

// Prepares exactly one statement; text with a second statement is refused before anything runs.
Error prepareOne(sqlite3* db, const QString& sql, StatementHandle& out);
Error bindValues(sqlite3_stmt* stmt, const QVariantList& params, const QString& sql);
// Binds each of the statement's parameters by its name (":name") to the value binds gives it: a
// number as an integer or a real, a timestamp as the text SQLite's own date functions write.
Error bindNamed(sqlite3_stmt* stmt, const Binds& binds, const QString& sql);
// The current row's value in column as its own storage class (NULL as an invalid QVariant).
QVariant columnValue(sqlite3_stmt* stmt, int column);

// Storage class from a declared type, by SQLite's affinity rules plus date, time and boolean names.
ColumnType typeFromDeclaration(const char* declaredType);
// Column names, types, base columns and, when the result is one table's rows with their primary
// key, the update table and key. Only prepares; never steps stmt.
Error describeStatement(sqlite3* db, sqlite3_stmt* stmt, const QString& sql, ResultDescription& out);

}  // namespace db::sqlite
