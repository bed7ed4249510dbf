#include "platform/db/script_split.h"

#include <algorithm>

namespace db {

bool ScriptSplit::isComplete() const
{
    return unclosedAt < 0 && std::all_of(statements.begin(), statements.end(), [](const ScriptStatement& s) {
        return s.ending == StatementEnd::Terminator;
    });
}

qsizetype ScriptSplit::statementAt(const QString& script, qsizetype offset) const
{
    // The last statement beginning at or before the offset is the only one it can be in or after.
    const auto after = std::upper_bound(statements.begin(), statements.end(), offset,
        [](qsizetype at, const ScriptStatement& s) { return at < s.begin; });
    if (after == statements.begin())
        return -1;
    const ScriptStatement& candidate = *(after - 1);
    const qsizetype index = qsizetype(after - statements.begin()) - 1;
    if (offset < candidate.terminatorEnd || candidate.ending != StatementEnd::Terminator)
        return index;
    for (qsizetype i = candidate.terminatorEnd; i < offset && i < script.size(); ++i) {
        const QChar c = script.at(i);
        if (c == u'\n' || c == u'\r')
            return -1;
    }
    return index;
}

}  // namespace db
