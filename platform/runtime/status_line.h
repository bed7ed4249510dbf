#pragma once
// The frame's status line, reachable from every layer. The frame registers its status bar; with no
// frame (tests of a single window) texts are still kept so they can be read back.
#include <QPointer>
#include <QStatusBar>
#include <QString>

namespace rt {

void setStatusBar(QStatusBar* bar);
void setStatusText(const QString& text);
QString statusText();

}  // namespace rt
