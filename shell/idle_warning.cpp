#include "shell/idle_warning.h"

#include "platform/runtime/runtime.h"
#include "shell/n_cst_message.h"

#include <QApplication>
#include <QWidget>

QWidget* showIdleWarning(QWidget* parent)
{
    auto carrier = std::make_shared<n_cst_message>();
    carrier->of_set_title(QStringLiteral("Idle warning"));
    carrier->of_set_message(QStringLiteral("This application has been idle for 10 minutes.\r\n"
                                           "It will be closed in one minute."));
    carrier->of_set_time(60);
    rt::message().powerObjectParm = QVariant::fromValue(carrier);
    QWidget* window = rt::ClassRegistry::instance().create(QStringLiteral("w_message"), parent);
    rt::message().powerObjectParm.clear();
    carrier.reset();  // from here on the window alone holds the carrier
    if (!window)
        return nullptr;
    // A modal dialog left open blocks input to every other window; the countdown has to stay
    // answerable above it, or the program ends although the user is back.
    if (QApplication::activeModalWidget())
        window->setWindowModality(Qt::ApplicationModal);
    window->show();
    return window;
}
