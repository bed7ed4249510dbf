#pragma once
// A sheet's title bar and its entry in the window lists name the connection it works on after the
// sheet's own title ("SQL Workspace - ALICE @ sample (SQLCA2)"), and say when the logon the sheet
// was opened on is gone ("(SQLCA2, closed)"). The sheet's own title stays as it is: the suffix goes
// on the MDI frame around it.
#include "connect/sheet_logon.h"

#include <QString>
#include <QWidget>
#include <functional>

namespace sheet_title {

// From now on, for as long as the sheet lives; slotName gives the slot it works on when asked.
// Answers the sheet's logon (a child of the sheet), which the sheet asks before each database step.
SheetLogon* followConnection(QWidget* sheet, std::function<QString()> slotName);

}  // namespace sheet_title
