#pragma once
// The one lexer every backend's splitter runs (internal to the database layer): it walks the script
// once, skipping blanks, comments, quotes and bodies, and cuts at the terminators the backend's
// rules name. Each backend's registration holds its rules; nothing else knows them.
#include "platform/db/bind_values.h"
#include "platform/db/script_split.h"

#include <QStringView>

namespace db {

struct SplitRules {
    bool dollarBodies = false;  // $$...$$ and $tag$...$tag$ (a tag: an identifier without '$')
    bool escapeStrings = false;  // E'...' with backslash escapes
    bool nestedComments = false;  // /* /* */ */ nest
    bool alternativeQuotes = false;  // q'[...]', nq'{...}' with any delimiter
    bool bracketNames = false;  // [name] and `name`
    bool slashLines = false;  // '/' alone on a line ends the statement under way
    bool remarkLines = false;  // REM and REMARK lines between statements are comments
    // CREATE [OR REPLACE] FUNCTION|PROCEDURE with a BEGIN ... END body (BEGIN ATOMIC) holds its own
    // ';' until its END; a CASE inside the body ends at an END of its own.
    bool routineBlocks = false;
    // Whether the statement, read up to its first ';', is one whose own ';' do not end it (it then
    // ends only at a '/' line). Empty: every ';' ends a statement unless isComplete says otherwise.
    bool (*endsAtSlashOnly)(QStringView head) = nullptr;
    // Whether the statement, up to and including a ';' found outside quotes and comments, is whole.
    bool (*isComplete)(QStringView upToSemicolon) = nullptr;
};

ScriptSplit splitWith(const SplitRules& rules, const QString& script);
// The bind variables (:name, :1) the text names where the same walk finds code: never in a quote, a
// comment or a body, never the second name of a '::' cast, nor an array's bounds ([1:n]) or what
// follows a name or a number without a blank between.
std::vector<BindMarker> bindMarkersWith(const SplitRules& rules, const QString& text);

}  // namespace db
