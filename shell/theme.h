#pragma once
// The program's look: the desktop's own style and colours, or a light or a dark theme of the
// program's (Qt's Fusion style with palettes whose link, placeholder and note colours keep the
// syntax colours, change marks and warnings readable). The choice is a setting
// (appearance/theme = desktop, light or dark) applied at start and whenever the settings change.
#include <QFont>
#include <QString>
#include <QStringList>

namespace theme {

// "desktop", "light", "dark", in the order the settings list them.
const QStringList& names();
QString saved();
// Applies the theme named (an unknown name is the desktop's) to the whole program.
void apply(const QString& name);
// The theme the program shows now.
QString current();

// The grids' font (setting grid/font); the application's own when none was chosen.
QFont gridFont();
bool hasGridFont();
// Applied to every grid from now on, and to those open.
void applyGridFont(const QFont& font);

// Both, as saved: at start.
void applySaved();

}  // namespace theme
