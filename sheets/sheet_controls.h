#pragma once
// The controls every data window builds the same way: each named after its control, so that
// tests and the runtime find them by name.
#include "platform/grid/data_window.h"

#include <QLabel>
#include <QPushButton>
#include <QString>

namespace sheet_controls {

// The data windows' texts are bold, as their controls were designed.
inline void useBoldFont(QWidget* window)
{
    QFont bold = window->font();
    bold.setBold(true);
    window->setFont(bold);
}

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

// A grid says what it shows to a screen reader: it has no label of its own.
inline grid::DataWindow* makeGrid(QWidget* parent, const char* name, const QString& accessibleName)
{
    auto* dw = new grid::DataWindow(parent);
    dw->setObjectName(QString::fromLatin1(name));
    dw->setAccessibleName(accessibleName);
    return dw;
}

}  // namespace sheet_controls
