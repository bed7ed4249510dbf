#pragma once
// The frame's status line, reachable from every layer. The frame registers its status bar; with no
// frame (tests of a single window) texts are still kept so they can be read back.
//
// Beside the passing text ("Ready.", "Retrieving data, please wait...") the line holds a note that
// later texts do not replace: where the last printout went, which the user must still be able to
// read after the window that printed has written "Ready.".
#include <QPointer>
#include <QStatusBar>
#include <QString>

namespace rt {

void setStatusBar(QStatusBar* bar);
void setStatusText(const QString& text);
QString statusText();

void setStatusNote(const QString& text);
QString statusNote();

}  // namespace rt
