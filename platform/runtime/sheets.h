#pragma once
// Opening windows by class name: sheets inside the frame's MDI area, and modal dialogs.
#include "platform/runtime/message.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QString>

namespace rt {

enum class Arrangement { DesignedSize, Layered };
enum class Instances { NewEachTime, Single };

// Open a sheet of the class in the area. Before the window is created the message's object
// parameter is set to parm, so the window reads it in its constructor (its open handling).
// A single-instance sheet that is already open is raised and keeps its state; it receives nothing.
// Returns the sheet's widget, or nullptr when the class is unknown.
QWidget* openSheet(QMdiArea* area, const QString& className, const QVariant& parm = {},
    Arrangement arrangement = Arrangement::DesignedSize, Instances instances = Instances::NewEachTime);
// The sheet widget of an open sheet of that class, or nullptr.
QWidget* findSheet(QMdiArea* area, const QString& className);
// The widget of the active sheet, or nullptr when no sheet is open.
QWidget* activeSheet(QMdiArea* area);
// The area a sheet lives in, nullptr when the widget is not a sheet.
QMdiArea* areaOf(const QWidget* sheet);
// Closes a sheet: its frame inside the area (closing only the widget would leave an empty frame),
// or the widget itself when it is not a sheet.
void closeSheet(QWidget* sheet);
// A sheet that answered a close by starting work that ends in its closing (a commit the user chose
// on the way out) says so, so that whoever asked for the close (the frame's Exit) can go on once it
// has gone; false again when that work ended without the close.
void setClosingLater(QWidget* sheet, bool later);
bool isClosingLater(const QWidget* sheet);

// Create a dialog of the class with the parameter, run it modally and return; its result is in
// message() afterwards. Returns false when the class is unknown (nothing was shown).
bool openModal(const QString& className, const QVariant& parm = {}, QWidget* parent = nullptr);

// The frame's sheet area, so that any layer can ask whether sheets are open; the frame registers it.
void setSheetArea(QMdiArea* area);
bool anySheetOpen();
// The sheets open in that area, in the order they were opened.
QList<QWidget*> openSheets();

}  // namespace rt
