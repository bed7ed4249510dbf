#pragma once
// A script cut into the statements the database takes one at a time, by the rules of the database
// the connection reaches (Connection::splitScript). Offsets are positions in the script's QString
// (UTF-16 code units); lines and columns count from 1, a line ending at "\n", "\r\n" or a lone "\r".
#include <QString>
#include <vector>

namespace db {

// How a statement ended.
enum class StatementEnd {
    Terminator,  // by its ';' or, on Oracle, its '/' line
    ScriptEnd,  // the script ended before any terminator came
    Unclosed,  // the script ended inside a quote, a comment or a body (ScriptSplit::unclosed says which)
};

struct ScriptStatement {
    QString text;  // as it is to be sent: script.mid(begin, end - begin)
    qsizetype begin = 0;  // its first character (comments and blanks before it belong to no statement)
    qsizetype end = 0;  // just past its last character sent (the terminator and blanks before it left out)
    qsizetype terminatorEnd = 0;  // just past what ended it: its ';' or its '/' (end of script when none)
    int line = 1;  // where begin is
    int column = 1;
    StatementEnd ending = StatementEnd::Terminator;
};

struct ScriptSplit {
    // In the order of the script; empty statements (";;", a '/' after a statement its ';' ended) are
    // none.
    std::vector<ScriptStatement> statements;
    // Where the quote, comment or body that the script ends inside of began (-1 when none), and a
    // sentence naming it and its line and column. The statement it is in, if any, is the last one,
    // ending Unclosed.
    qsizetype unclosedAt = -1;
    QString unclosed;

    // True when every statement ended by its terminator and nothing is left open.
    bool isComplete() const;
    // The statement to run for a cursor at offset (Run Statement): the one the offset is in (from its
    // first character up to its terminator), else the one whose terminator ends before the offset on
    // the same line. -1 when the cursor is in neither (between statements, on a line of its own).
    qsizetype statementAt(const QString& script, qsizetype offset) const;
};

}  // namespace db
