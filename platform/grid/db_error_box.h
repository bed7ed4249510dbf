#pragma once
// The grid facility's own boxes: retrieval and apply failures are shown here with the database's
// text, so windows show no message of their own for them.
#include <QString>
#include <functional>

namespace grid {

struct DbErrorReport {
    QString title;  // "Database Error"
    QString text;  // the database's message (or the grid's own reason)
    QString details;  // the statement, when there is one
};

using DbErrorHook = std::function<void(const DbErrorReport&)>;

// Shows the box (modal, one OK button) through rt::messageBox, or hands the report to the hook.
void showDbError(const QString& text, const QString& details = {});
// The facility's own refusals (a typed value that does not fit its column, a save it cannot do
// now), shown the same way under their own title.
void showGridMessage(const QString& title, const QString& text);
// Replaces the box by hook for every grid (tests capture reports instead of answering a modal box);
// an empty hook restores the box. Returns the previous hook.
DbErrorHook setDbErrorHook(DbErrorHook hook);

}  // namespace grid
