#pragma once
// The object browser's reads of each database's own catalog: SQLite's pragmas, PostgreSQL's
// pg_catalog, Oracle's dictionary views. Names read from the catalog go into the text as quoted
// literals (or quoted identifiers, for SQLite's schema prefix), never as they stand.
#include <QString>

namespace db {
class Connection;
}

namespace catalog {

// Which catalog the connection reads; Unknown for a connection not open.
enum class Dialect { Unknown, Sqlite, Postgres, Oracle };
Dialect dialectOf(const db::Connection& connection);

// Each query answers rows of text, in these columns:
// schemas: name, "Y" for the schema unqualified names reach (SQLite's main, PostgreSQL's current
// schema, the Oracle user's own), "N" otherwise. On Oracle only the user's own schema.
QString schemas(Dialect dialect);
// Every owner (Oracle; the others list all their schemas already), in the same columns.
QString allOwners(Dialect dialect);
// tables and views: name, "table" or "view".
QString objects(Dialect dialect, const QString& schema);
// columns: name, type, "Y" when it may be NULL, its place in the primary key from 1 (NULL when not in it).
QString columns(Dialect dialect, const QString& schema, const QString& table);
// indexes: name, "Y" when unique, its columns (comma-separated).
QString indexes(Dialect dialect, const QString& schema, const QString& table);
// foreign keys: name (NULL where the database names none), its columns, the table it refers to,
// that table's columns (NULL on SQLite when the key refers to the primary key).
QString foreignKeys(Dialect dialect, const QString& schema, const QString& table);

}  // namespace catalog
