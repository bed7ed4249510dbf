#include "platform/grid/db_error_box.h"

#include "platform/runtime/message_box.h"

#include <QCoreApplication>
#include <utility>

namespace grid {
namespace {
DbErrorHook g_hook;
}

void showDbError(const QString& text, const QString& details)
{
    const DbErrorReport report{QCoreApplication::translate("grid", "Database Error"), text, details};
    if (g_hook) {
        const DbErrorHook hook = g_hook;
        hook(report);
        return;
    }
    rt::MessageBoxOptions options;
    options.icon = rt::Icon::StopSign;
    options.details = details;
    rt::messageBox(report.title, report.text, options);
}

DbErrorHook setDbErrorHook(DbErrorHook hook) { return std::exchange(g_hook, std::move(hook)); }

}  // namespace grid
