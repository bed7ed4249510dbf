#pragma once
// The object browser's reads of a database's own catalog, in the database's own dialect (each
// backend folder has one). Names read from the catalog go into the text as quoted literals (or
// quoted identifiers, for SQLite's schema prefix), never as they stand. This base answers empty
// text for everything: the catalog of a connection not open.
#include <QString>
#include <QStringList>

namespace db {

// What an object's DDL is read for.
enum class DdlKind { Table, View, Index, Sequence };

class Catalog {
public:
    virtual ~Catalog() = default;

    // Each query answers rows of text, in these columns:
    // schemas: name, "Y" for the schema unqualified names reach (SQLite's main, PostgreSQL's current
    // schema, the Oracle user's own), "N" otherwise. On Oracle only the user's own schema.
    virtual QString schemas() const { return {}; }
    // Whether the browser offers every owner apart from schemas() (Oracle; the others list all
    // their schemas already), through allOwners(), in the same columns.
    virtual bool listsOwnersApart() const { return false; }
    virtual QString allOwners() const { return schemas(); }
    // tables and views: name, "table" or "view".
    virtual QString objects(const QString& /*schema*/) const { return {}; }
    // columns: name, type, "Y" when it may be NULL, its place in the primary key from 1 (NULL when not in it).
    virtual QString columns(const QString& /*schema*/, const QString& /*table*/) const { return {}; }
    // indexes: name, "Y" when unique, its columns (comma-separated).
    virtual QString indexes(const QString& /*schema*/, const QString& /*table*/) const { return {}; }
    // foreign keys: name (NULL where the database names none), its columns, the table it refers to,
    // that table's columns (NULL on SQLite when the key refers to the primary key).
    virtual QString foreignKeys(const QString& /*schema*/, const QString& /*table*/) const { return {}; }

    // What the statement editor completes besides names: the dialect's keywords and its built-in
    // functions, in upper case. This base gives the standard's own, each backend adds its dialect's.
    virtual QStringList keywords() const;
    // The statements that make the object as the database itself describes it, one a row in one
    // column, without their ';': a table with its columns, defaults, identity and generated
    // columns, constraints, indexes, triggers, comments, partitions and the grants the session may
    // read. Empty text where the dialect gives none for the kind: never a script pieced together
    // from guesses. A database that refuses (no privilege, no such object) answers its error.
    virtual QString ddl(DdlKind /*kind*/, const QString& /*schema*/, const QString& /*name*/) const { return {}; }
    virtual QStringList functions() const;

protected:
    // A name as a string literal of the dialect.
    virtual QString literal(const QString& name) const;
    // The text with {schema}, {table} (as literals) and {schema_name} (as an identifier) put in, in
    // one pass: a name that itself reads like a marker stays as it is.
    QString fill(const char* text, const QString& schema, const QString& table = {}) const;
};

}  // namespace db
