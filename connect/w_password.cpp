/*
 * Builds a dialog that takes a new password twice and keeps OK disabled until both entries agree.
 * The constructor creates the widgets before connecting them, and from then on each edit in either
 * field runs checkEntries(). OK only accepts the dialog: the caller reads the password from it
 * afterwards, while it still exists, and makes the change itself.
 */
#include "connect/w_password.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
QLineEdit* makeSecretField(QWidget* parent, const char* name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setEchoMode(QLineEdit::Password);
    field->setMinimumWidth(200);
    return field;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QLineEdit* buddy)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setBuddy(buddy);
    // The accessible name is the label without its mnemonic mark and colon: "&New Password:" is
    // read out as "New Password".
    buddy->setAccessibleName(QString(text).remove(QLatin1Char(':')).remove(QLatin1Char('&')));
    return label;
}
}  // namespace

w_password::w_password(const QString& user, const QString& why, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("w_password"));
    setWindowTitle(tr("Change Password"));
    buildLayout(user, why);
    connect(sle_new, &QLineEdit::textChanged, this, &w_password::checkEntries);
    connect(sle_confirm, &QLineEdit::textChanged, this, &w_password::checkEntries);
    connect(cb_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cb_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // No edit has happened yet, so this first call is what disables OK for the two empty fields.
    checkEntries();
}

void w_password::buildLayout(const QString& user, const QString& why)
{
    // Both values go into one arg() call, which replaces them in a single pass: a "%2" inside the
    // database's own words is left as it is.
    st_why = new QLabel(
        tr("%1\nThe password of %2 must be changed before logging on. Enter a new one twice.").arg(why, user), this);
    st_why->setObjectName(QStringLiteral("st_why"));
    st_why->setWordWrap(true);
    sle_new = makeSecretField(this, "sle_new");
    sle_confirm = makeSecretField(this, "sle_confirm");
    st_new = makeLabel(this, "st_new", tr("&New Password:"), sle_new);
    st_confirm = makeLabel(this, "st_confirm", tr("&Confirm Password:"), sle_confirm);
    cb_ok = new QPushButton(tr("&OK"), this);
    cb_ok->setObjectName(QStringLiteral("cb_ok"));
    cb_ok->setDefault(true);
    cb_cancel = new QPushButton(tr("&Cancel"), this);
    cb_cancel->setObjectName(QStringLiteral("cb_cancel"));

    auto* fields = new QGridLayout;
    fields->addWidget(st_new, 0, 0);
    fields->addWidget(sle_new, 0, 1);
    fields->addWidget(st_confirm, 1, 0);
    fields->addWidget(sle_confirm, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cb_ok);
    buttons->addWidget(cb_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(st_why);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    sle_new->setFocus();
}

void w_password::checkEntries()
{
    // Compared exactly and untrimmed, so a trailing space in one entry makes them differ.
    const bool agree = !sle_new->text().isEmpty() && sle_new->text() == sle_confirm->text();
    cb_ok->setEnabled(agree);
    // The hint waits until something is in the second field: "abc" against "ab" shows it, "abc"
    // against an empty field does not.
    cb_ok->setToolTip(agree || sle_confirm->text().isEmpty() ? QString() : tr("The two entries differ"));
}
