#pragma once
// The one way the program asks or tells the user something in a box.
#include <QColor>
#include <QString>
#include <QStringList>

class QWidget;

namespace rt {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, SaveDiscardCancel };
enum class Icon { Information, Question, Exclamation, StopSign };

struct MessageBoxOptions {
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::Information;
    QString details;  // offered behind "Show Details..." (the database's own text, for instance)
    // The buttons' own texts, in their order, where the standard ones would not say what each
    // does ("&Wait", "&Read as Latin-1"); the answer is still the standard button's.
    QStringList labels {};
    // A coloured band across the box's top naming what the colour stands for (the environment of
    // the connection the question is about); none when empty.
    QString bandText {};
    QColor bandColour {};
};

// The button the user chose.
enum class Answer { Ok, Cancel, Yes, No, Retry, Save, Discard };

// Shows a modal box and returns the button chosen: the only one when a one-button box is closed
// otherwise, the last one (Cancel, or No on Yes/No) when a box with several is closed by Esc or
// the title bar.
Answer messageBox(const QString& title, const QString& text, const MessageBoxOptions& options = {});

}  // namespace rt
