#include "sheets/transaction_close.h"

#include "connect/connection_profile.h"
#include "connect/sheet_logon.h"
#include "platform/db/transaction.h"
#include "platform/runtime/runtime.h"

#include <QPointer>

namespace transaction_close {

namespace {
void endThenClose(QWidget* sheet, db::Transaction& transaction, bool commit, std::function<void()> closeAgain)
{
    const QPointer<QWidget> alive(sheet);
    rt::setClosingLater(sheet, true);
    auto ended = [alive, commit, closeAgain = std::move(closeAgain)](const db::Error& e) {
        if (!alive)
            return;
        rt::setClosingLater(alive, false);
        if (!e.ok() && commit) {
            rt::messageBox(alive->windowTitle(),
                QStringLiteral("The commit failed, and the transaction was rolled back:\n%1").arg(e.message),
                { rt::Buttons::Ok, rt::Icon::StopSign, {} });
            return;
        }
        closeAgain();
    };
    if (commit)
        transaction.commitAsync(std::move(ended));
    else
        transaction.rollbackAsync(std::move(ended));
}
}  // namespace

bool allowClosing(
    QWidget* sheet, db::Transaction& transaction, std::function<void()> closeAgain, const QString& pending)
{
    if (rt::isEnding() || !transaction.isOpen())
        return true;
    const QPointer<QWidget> alive(sheet);
    const QString question = pending.isEmpty()
        ? QStringLiteral("This window has an open transaction. Commit it before closing?")
        : QStringLiteral("This window has an open transaction on %1. Commit it before closing?").arg(pending);
    rt::MessageBoxOptions options { rt::Buttons::YesNoCancel, rt::Icon::Question, {},
        { QStringLiteral("&Commit"), QStringLiteral("&Roll Back"), QStringLiteral("Cancel") } };
    if (SheetLogon* logon = SheetLogon::of(sheet))
        connection_profile::markQuestion(options, logon->connection());
    const rt::Answer answer = rt::messageBox(sheet->windowTitle(), question, options);
    if (rt::isEnding())
        return true;
    if (!alive || answer == rt::Answer::Cancel)
        return false;
    if (!transaction.isOpen())
        return true;  // ended meanwhile (the connection closed): nothing is left to lose
    endThenClose(sheet, transaction, answer == rt::Answer::Yes, std::move(closeAgain));
    return false;
}

}  // namespace transaction_close
