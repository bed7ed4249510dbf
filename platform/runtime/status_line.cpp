#include "platform/runtime/status_line.h"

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
    showNote();
}

void setStatusText(const QString& text)
{
    lastText() = text;
    if (statusBar())
        statusBar()->showMessage(text);
}

QString statusText() { return lastText(); }

void setStatusNote(const QString& text)
{
    lastNote() = text;
    showNote();
}

QString statusNote() { return lastNote(); }

}  // namespace rt
