#pragma once
// A sheet's title bar and its entry in the window lists name the connection it works on after the
// sheet's own title ("SQL Workspace - ALICE @ sample (SQLCA2)"), and say when that connection was
// closed. The sheet's own title stays as it is: the suffix goes on the MDI frame around it.
#include <QString>
#include <QWidget>
#include <functional>

namespace sheet_title {

// From now on, for as long as the sheet lives; slotName gives the slot it works on when asked.
void followConnection(QWidget* sheet, std::function<QString()> slotName);

}  // namespace sheet_title
