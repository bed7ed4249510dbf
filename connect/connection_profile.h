#pragma once
// The profile a connection was logged on with, for as long as that logon lasts: what its windows
// show in colour, and what the Production rules read. A logon typed by hand carries none, and a
// slot's next logon starts without one.
#include "connect/profile.h"
#include "platform/runtime/message_box.h"

#include <QIcon>
#include <optional>

class QAction;
class QWidget;

namespace db {
class Connection;
}

namespace connection_profile {

// From now on, for the logon the slot holds now (its logon serial).
void set(const db::Connection* slot, const profiles::Profile& profile);
// The profile of the logon the slot holds now; none when that logon had none, or is closed.
std::optional<profiles::Profile> of(const db::Connection* slot);
// The profile of the logon the sheet works on (SheetLogon): none once that logon is gone.
std::optional<profiles::Profile> ofSheet(QWidget* sheet);
bool isProduction(const db::Connection* slot);

// A square of the environment's colour, for the lists that name the connection (the Window menu,
// the object browser); a null icon without an environment.
QIcon swatch(const std::optional<profiles::Profile>& profile);
// An entry naming the sheet (the Window menu's) takes the swatch and the environment's name.
void showOn(QAction* entry, QWidget* sheet);
// A question about the slot's connection (a commit, a guard) carries its environment's band.
void markQuestion(rt::MessageBoxOptions& options, const db::Connection* slot);

}  // namespace connection_profile
