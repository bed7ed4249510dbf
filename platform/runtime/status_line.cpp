#include "platform/runtime/status_line.h"

namespace rt {
namespace {
QPointer<QStatusBar>& statusBar()
{
    static QPointer<QStatusBar> bar;
    return bar;
}
QString& lastText()
{
    static QString text;
    return text;
}
}  // namespace

void setStatusBar(QStatusBar* bar) { statusBar() = bar; }

void setStatusText(const QString& text)
{
    lastText() = text;
    if (statusBar())
        statusBar()->showMessage(text);
}

QString statusText() { return lastText(); }

}  // namespace rt
