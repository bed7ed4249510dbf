#include "shell/w_splash.h"

#include "globals/globals.h"
#include "platform/runtime/class_registry.h"

#include <QVBoxLayout>

VT_REGISTER_WINDOW(w_splash);

w_splash::w_splash(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("w_splash"));
    setWindowTitle(tr("Perwick's Application"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    st_app = new QLabel(this);
    st_app->setObjectName(QStringLiteral("st_app"));
    QFont appFont(QStringLiteral("Times New Roman"), 14, QFont::Bold);
    st_app->setFont(appFont);
    st_app->setAlignment(Qt::AlignCenter);
    st_app->setAutoFillBackground(true);
    QPalette grey = st_app->palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    // Dark on the fixed grey in every theme: a dark theme's light text would vanish on it.
    grey.setColor(QPalette::All, QPalette::WindowText, Qt::black);
    st_app->setPalette(grey);
    st_app->setEnabled(false);
    st_app->setMinimumSize(360, 36);
    st_app->setText(globals().gs_appname + QLatin1Char(' ') + globals().gs_version);
    st_app->setAccessibleName(st_app->text());
    st_app->setAccessibleDescription(tr("Application name and version"));

    cb_ok = new QPushButton(tr("&OK"), this);
    cb_ok->setObjectName(QStringLiteral("cb_ok"));
    QFont buttonFont = cb_ok->font();
    buttonFont.setBold(true);
    cb_ok->setFont(buttonFont);
    cb_ok->setDefault(true);
    connect(cb_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 20, 40, 20);
    layout->setSpacing(24);
    layout->addWidget(st_app);
    layout->addWidget(cb_ok, 0, Qt::AlignHCenter);
}
