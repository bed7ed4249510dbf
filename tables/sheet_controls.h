#pragma once
// The controls every data window builds the same way: each named after its control, so that
// tests and the runtime find them by name.
#include <QLabel>
#include <QPushButton>
#include <QString>

namespace sheet_controls {

inline QLabel* makeText(QWidget* parent, const char* name, const QString& text = {})
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Enter in the sheet's fields presses Retrieve alone, never the focused button.
inline QPushButton* makeButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

}  // namespace sheet_controls
