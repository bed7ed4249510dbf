/*
 * Builds a modal message box from the program's own button and icon values, runs it, and
 * translates the clicked button back into an answer. The button list drives everything: its order
 * decides the default, the escape button, which custom label goes where, and how the click is
 * mapped to the result.
 */
#include "platform/runtime/message_box.h"

#include "platform/runtime/band.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace rt {
namespace {

// Order matters here: the first button becomes the default and the last one the answer to Esc, so
// a new set should end with its harmless choice.
QList<QMessageBox::StandardButton> buttonsOf(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
        return { QMessageBox::Ok };
    case Buttons::OkCancel:
        return { QMessageBox::Ok, QMessageBox::Cancel };
    case Buttons::YesNo:
        return { QMessageBox::Yes, QMessageBox::No };
    case Buttons::YesNoCancel:
        return { QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel };
    case Buttons::RetryCancel:
        return { QMessageBox::Retry, QMessageBox::Cancel };
    case Buttons::SaveDiscardCancel:
        return { QMessageBox::Save, QMessageBox::Discard, QMessageBox::Cancel };
    }
    return { QMessageBox::Ok };
}

QMessageBox::Icon iconOf(Icon icon)
{
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::Exclamation:
        return QMessageBox::Warning;
    case Icon::StopSign:
        return QMessageBox::Critical;
    }
    return QMessageBox::Information;
}

Answer answerOf(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Cancel:
        return Answer::Cancel;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Retry:
        return Answer::Retry;
    case QMessageBox::Save:
        return Answer::Save;
    case QMessageBox::Discard:
        return Answer::Discard;
    default:
        return Answer::Ok;
    }
}

// The platform's texts of Save, Discard and Cancel have no mnemonic: Alt and a letter should
// answer a box as they press any other button.
QString withMnemonic(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Save:
        return QMessageBox::tr("&Save");
    case QMessageBox::Discard:
        return QMessageBox::tr("&Discard");
    case QMessageBox::Cancel:
        return QMessageBox::tr("&Cancel");
    default:
        // Empty tells the caller to keep the text the button already has.
        return {};
    }
}

}  // namespace

Answer messageBox(const QString& title, const QString& text, const MessageBoxOptions& options)
{
    QMessageBox box(iconOf(options.icon), title, text, QMessageBox::NoButton, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("messagebox"));
    const auto standard = buttonsOf(options.buttons);
    QList<QAbstractButton*> order;
    for (int i = 0; i < standard.size(); ++i) {
        QAbstractButton* button = box.addButton(standard[i]);
        button->setObjectName(QStringLiteral("button%1").arg(i + 1));
        // Labels match by position and win over the mnemonic texts; a list shorter than the
        // buttons leaves the remaining ones with their usual texts.
        if (i < options.labels.size())
            button->setText(options.labels[i]);
        else if (const QString text = withMnemonic(standard[i]); !text.isEmpty())
            button->setText(text);
        order.append(button);
    }
    box.setDefaultButton(static_cast<QPushButton*>(order.first()));
    // With a single button, first and last are the same, so Enter and Esc both give its answer.
    box.setEscapeButton(order.last());
    if (!options.details.isEmpty())
        box.setDetailedText(options.details);
    // The box owns the band and deletes it on return. Set before exec(), the band gets its final
    // width from the box's show and resize events.
    if (!options.bandText.isEmpty())
        (new Band(&box))->set(options.bandText, options.bandColour);
    box.exec();
    // Positions in order and standard correspond, so the click is looked up by index: in a
    // YesNoCancel box the second button has index 1 and yields No. A click on none of them gives
    // -1, which counts as the last button.
    const qsizetype index = order.indexOf(box.clickedButton());
    return answerOf(standard[index < 0 ? standard.size() - 1 : index]);
}

}  // namespace rt
