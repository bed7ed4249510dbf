#include "platform/runtime/status_line.h"

#include <QAccessible>
#include <QLabel>

namespace rt {
namespace {
QPointer<QStatusBar>& statusBar()
{
    static QPointer<QStatusBar> bar;
    return bar;
}
QString& lastText()
{
    static QString text;
    return text;
}
QString& lastNote()
{
    static QString note;
    return note;
}

// The bar's label of that name, made on first use: the passing text at the left, taking the room
// (a label of its own rather than the bar's painted message, so that screen readers find it and hear
// when it changes), the note at the right.
enum class Place { Left, Right };
QLabel* labelOf(QStatusBar* bar, const QString& name, Place place)
{
    if (auto* label = bar->findChild<QLabel*>(name))
        return label;
    auto* label = new QLabel(bar);
    label->setObjectName(name);
    if (place == Place::Left) {
        bar->addWidget(label, 1);
    } else {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        bar->addPermanentWidget(label);
    }
    return label;
}

void showText()
{
    if (!statusBar())
        return;
    QLabel* label = labelOf(statusBar(), QStringLiteral("status_text"), Place::Left);
    if (label->text() == lastText())
        return;
    label->setText(lastText());
    QAccessibleEvent changed(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void showNote()
{
    if (!statusBar())
        return;
    QLabel* label = labelOf(statusBar(), QStringLiteral("status_note"), Place::Right);
    label->setText(lastNote());
    label->setAccessibleName(lastNote());
    label->setVisible(!lastNote().isEmpty());
}
}  // namespace

void setStatusBar(QStatusBar* bar)
{
    statusBar() = bar;
    showText();
    showNote();
}

void setStatusText(const QString& text)
{
    lastText() = text;
    showText();
}

QString statusText() { return lastText(); }

void setStatusNote(const QString& text)
{
    lastNote() = text;
    showNote();
}

QString statusNote() { return lastNote(); }

}  // namespace rt
