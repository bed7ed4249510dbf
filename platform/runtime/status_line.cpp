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

// The passing text in a label of its own rather than the bar's painted message, so that screen
// readers find it and hear when it changes.
QLabel* textLabel(QStatusBar* bar)
{
    static const QString name = QStringLiteral("status_text");
    if (auto* label = bar->findChild<QLabel*>(name))
        return label;
    auto* label = new QLabel(bar);
    label->setObjectName(name);
    bar->addWidget(label, 1);
    return label;
}

void showText()
{
    if (!statusBar())
        return;
    QLabel* label = textLabel(statusBar());
    if (label->text() == lastText())
        return;
    label->setText(lastText());
    QAccessibleEvent changed(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

QLabel* noteLabel(QStatusBar* bar)
{
    static const QString name = QStringLiteral("status_note");
    if (auto* label = bar->findChild<QLabel*>(name))
        return label;
    auto* label = new QLabel(bar);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bar->addPermanentWidget(label);
    return label;
}

void showNote()
{
    if (!statusBar())
        return;
    QLabel* label = noteLabel(statusBar());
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
