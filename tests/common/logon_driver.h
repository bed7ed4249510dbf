#pragma once
// Drives the logon dialog as a user does: fills it in and presses OK, the dialog opened modally as
// the frame opens it.
#include "common/ui_driver.h"
#include "connect/str_sqlca.h"
#include "platform/runtime/runtime.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <optional>

namespace ui {

// Types server, user and password into the logon dialog and presses OK.
inline void fillLogon(QWidget* dialog, const QString& server, const QString& user, const QString& password)
{
    dialog->findChild<QLineEdit*>(QStringLiteral("sle_server"))->setText(server);
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("sle_id")), user);
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("sle_pwd")), password);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cb_ok")), Qt::LeftButton);
}

// Runs the logon dialog as the frame does, for user and password on server; then runs then, if
// given, on the next modal widget that passes thenFilter. What the dialog handed back, null when
// nothing.
inline std::optional<str_sqlca> logOn(const QString& server, const QString& user, const QString& password,
    std::function<void(QWidget*)> then = {}, ModalFilter thenFilter = {})
{
    whenModal([server, user, password, then, thenFilter](QWidget* dialog) {
        if (then)
            whenModal(then, 10000, thenFilter);
        fillLogon(dialog, server, user, password);
    });
    rt::openModal(QStringLiteral("w_logon"));
    std::optional<str_sqlca> result;
    if (rt::message().holds<str_sqlca>())
        result = rt::message().take<str_sqlca>();
    rt::message().clear();
    return result;
}

}  // namespace ui
