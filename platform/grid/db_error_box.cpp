/*
 * Turns each error or notice into a DbErrorReport and gives it to the installed hook or, when none
 * is set, to a message box.
 */
#include "platform/grid/db_error_box.h"

#include "platform/runtime/message_box.h"

#include <QCoreApplication>
#include <utility>

namespace grid {
namespace {
DbErrorHook g_hook;

void show(const DbErrorReport& report, rt::Icon icon)
{
    if (g_hook) {
        // The copy keeps the callable alive while it runs, even if the hook itself calls
        // setDbErrorHook and so replaces g_hook.
        const DbErrorHook hook = g_hook;
        hook(report);
        return;
    }
    rt::MessageBoxOptions options;
    options.icon = icon;
    options.details = report.details;
    rt::messageBox(report.title, report.text, options);
}
}  // namespace

void showDbError(const QString& text, const QString& details)
{
    show({ QCoreApplication::translate("grid", "Database Error"), text, details }, rt::Icon::StopSign);
}

void showGridMessage(const QString& title, const QString& text) { show({ title, text, {} }, rt::Icon::Exclamation); }

DbErrorHook setDbErrorHook(DbErrorHook hook) { return std::exchange(g_hook, std::move(hook)); }

}  // namespace grid
