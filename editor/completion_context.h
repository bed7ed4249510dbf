#pragma once
// What the statement at the editor's cursor says about the name being typed there: the word typed
// so far, what qualifies it ("c." in "select c.| from customer c"), and the tables the statement
// names in its FROM lists, joins, INTO and UPDATE, with their aliases. Read from the text alone,
// without the database; quotes, comments and strings are skipped, and the statement ends at a ';'
// outside them.
#include <QString>
#include <QStringList>
#include <vector>

namespace completion {

// A name as the text writes it: quoted names keep their case, others are matched in any case.
struct Name {
    QString text;
    bool quoted = false;
    bool matches(const QString& catalogName) const;
};

struct TableInScope {
    Name schema;  // empty text when unqualified
    Name table;
    Name alias;  // empty text when none
};

struct Context {
    qsizetype wordBegin = 0;  // where the typed word (its opening quote included) begins
    qsizetype wordEnd = 0;  // the cursor
    QString typed;  // the word typed so far, without its opening quote
    bool typedQuoted = false;
    std::vector<Name> qualifier;  // the names before the dot, outermost first; empty when none
    std::vector<TableInScope> tables;
};

Context contextAt(const QString& text, qsizetype cursor);

}  // namespace completion
