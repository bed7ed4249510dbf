#pragma once
// The one way the program asks or tells the user something in a box.
#include <QString>

class QWidget;

namespace rt {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, SaveDiscardCancel };
enum class Icon { Information, Question, Exclamation, StopSign };

struct MessageBoxOptions {
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::Information;
    QString details;  // offered behind "Show Details..." (the database's own text, for instance)
};

// Shows a modal box and returns the 1-based number of the button chosen (1 when closed otherwise
// on a one-button box; the last button when closed by Esc or the title bar on a box with several).
int messageBox(const QString& title, const QString& text, const MessageBoxOptions& options = {});

}  // namespace rt
