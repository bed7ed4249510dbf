#pragma once
// The few SQL*Plus commands the SQL Script reads itself, on every database: '/', REM, PROMPT,
// SET SERVEROUTPUT ON|OFF, SET DEFINE ON|OFF, DEFINE name = value and WHENEVER SQLERROR. They are
// lines of their own between statements; any other SQL*Plus or psql command there (SPOOL, @file,
// \i) is refused by name, so that a script is never run with part of it skipped or sent to a
// server that would misread it. &name and &&name are SQL*Plus substitution variables.
#include <QString>
#include <functional>
#include <map>
#include <vector>

namespace sqlplus {

struct Command {
    enum class Kind { Remark, Slash, Prompt, ServerOutput, DefineSwitch, Define, WheneverError, Refused };
    Kind kind = Kind::Remark;
    qsizetype begin = 0;  // the line's first character in the text read
    int line = 1;
    QString text;  // the line as written
    QString name;  // DEFINE's name
    QString value;  // PROMPT's text, DEFINE's value
    bool on = false;  // SERVEROUTPUT, DEFINE ON; WHENEVER: continue past errors
    // WHENEVER SQLERROR EXIT ROLLBACK | COMMIT: how the transaction ends at the error (else it stays).
    enum class Exit { Stay, Rollback, Commit } exit = Exit::Stay;
    QString why;  // Refused: the sentence saying which command and that it is not run
};

struct Read {
    // The text with every command line blanked out (same length, so offsets hold), ready to split.
    QString statements;
    std::vector<Command> commands;  // in the order of the text
    // The first refused command, if any.
    const Command* refused() const;
};

// Whether before (the text up to a line, its command lines blanked out) ends between statements,
// by the connection's splitting rules.
using BetweenStatements = std::function<bool(const QString& before)>;

// Reads the command lines of text: a line whose first word names one of them, where between
// says the text before it is between statements.
Read read(const QString& text, const BetweenStatements& between);

// A statement with its &name and &&name replaced (a '.' right after a name ends it and goes). ask
// gives the value of a name not defined yet, false when the user gave none; &&name's value is then
// defined for later statements, &name's for the run (defines gets both, runDefines the second).
// used lists "name=value" of the names replaced. False, text unchanged, when ask answered false.
bool substitute(QString& text, std::map<QString, QString>& defines, std::map<QString, QString>& runDefines,
    const std::function<bool(const QString& name, QString& value)>& ask, QStringList* used = nullptr);
// Whether the statement holds a substitution variable.
bool hasSubstitution(const QString& text);

}  // namespace sqlplus
