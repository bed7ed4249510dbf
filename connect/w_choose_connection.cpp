#include "connect/w_choose_connection.h"

#include "connect/connection_slots.h"
#include "connect/w_sqlca.h"
#include "platform/db/connection.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

w_choose_connection::w_choose_connection(const QString& first, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("w_choose_connection"));
    setWindowTitle(tr("Choose Connection"));
    auto* label = new QLabel(tr("Open the window on the &connection:"), this);
    lb_connections = new QListWidget(this);
    lb_connections->setObjectName(QStringLiteral("lb_connections"));
    label->setBuddy(lb_connections);
    lb_connections->setAccessibleName(tr("Open connections"));

    QStringList open = openSlots();
    if (open.removeOne(first))
        open.prepend(first);
    for (const QString& name : std::as_const(open)) {
        const db::Connection* slot = sqlca_slots::byName(name);
        auto* item = new QListWidgetItem(QStringLiteral("%1 (%2)").arg(sqlca_slots::logonWords(slot), name));
        item->setData(Qt::UserRole, name);
        lb_connections->addItem(item);
    }
    lb_connections->setCurrentRow(0);

    auto* buttons = new QDialogButtonBox(this);
    cb_ok = buttons->addButton(tr("&OK"), QDialogButtonBox::AcceptRole);
    cb_ok->setObjectName(QStringLiteral("cb_ok"));
    cb_ok->setDefault(true);
    cb_cancel = buttons->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole);
    cb_cancel->setObjectName(QStringLiteral("cb_cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lb_connections, &QListWidget::itemActivated, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(lb_connections);
    layout->addWidget(buttons);
    lb_connections->setFocus();
}

QString w_choose_connection::chosenSlot() const
{
    const QListWidgetItem* item = lb_connections->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

QStringList w_choose_connection::openSlots()
{
    QStringList open;
    for (const QString& name : sqlca_slots::names())
        if (const db::Connection* slot = sqlca_slots::byName(name); slot && slot->isConnected())
            open << name;
    return open;
}

str_sqlca w_choose_connection::recordOf(const QString& slotName)
{
    str_sqlca record;
    const db::Connection* slot = sqlca_slots::byName(slotName);
    if (!slot)
        return record;
    record.s_sqlca = slotName;
    record.s_dbms = slot->dbms();
    record.s_dbparm = slot->dbParm();
    record.s_dsn = w_sqlca::dataSourcePart(slot->dbParm());
    record.s_uid = slot->logId();
    return record;
}

std::optional<str_sqlca> w_choose_connection::choose(QWidget* parent, const QString& first)
{
    const QStringList open = openSlots();
    if (open.isEmpty())
        return str_sqlca {};
    if (open.size() == 1)
        return recordOf(open.constFirst());
    w_choose_connection dialog(first, parent);
    if (dialog.exec() != QDialog::Accepted || dialog.chosenSlot().isEmpty())
        return std::nullopt;
    return recordOf(dialog.chosenSlot());
}
