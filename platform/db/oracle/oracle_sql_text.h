#pragma once
// Reading statement text as Oracle does: '...' literals with '' inside, q'[...]' literals with any
// delimiter, "..." names, -- and /* */ comments. Used to keep to one statement per call, and to
// find what a simple query reads from (Oracle's describe does not say which table a column is from).
#include "platform/db/db_types.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace db::oracle::sqltext {

struct Token {
    enum class Kind { Word, QuotedName, Literal, Symbol };
    Kind kind;
    QString text;  // Word: upper case; QuotedName: the name without quotes; Symbol: the character
    qsizetype begin = 0;  // position in the statement
    qsizetype end = 0;
};

// The statement's tokens, comments and blanks left out. false when a literal, a quoted name or a
// comment is not closed (error then says so).
bool tokenize(const QString& sql, std::vector<Token>& tokens, QString& error);

// The one statement the text holds, as Oracle takes it: a trailing ';' (except after a PL/SQL
// block, whose own last ';' stays) or a trailing '/' line is removed. Refuses text with a second
// statement and text with none.
Error singleStatement(const QString& sql, QString& statement);

// What a query of the form SELECT names-or-* FROM [schema.]table [alias] [WHERE|ORDER BY ...]
// reads: its table, and for each result column in order the table column it shows as it is (empty
// for anything else: an expression, a renamed column). Empty table for any other statement.
struct SimpleSelect {
    QString schema;
    QString table;
    bool star = false;  // SELECT * or alias.*: every column shows the table's column of its name
    QStringList columns;
};
SimpleSelect simpleSelect(const QString& statement);

// How many values the statement's last RETURNING clause (outside parentheses) lists; 0 for none.
int returningCount(const QString& statement);

}  // namespace db::oracle::sqltext
