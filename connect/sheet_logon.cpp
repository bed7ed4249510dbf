#include "connect/sheet_logon.h"

#include "connect/connection_slots.h"
#include "platform/db/connection.h"
#include "platform/runtime/message_box.h"

SheetLogon::SheetLogon(QWidget* sheet, std::function<QString()> slotName)
    : QObject(sheet)
    , m_sheet(sheet)
    , m_slotName(std::move(slotName))
{
    setObjectName(QStringLiteral("sheet_logon"));
    // A window reads its record as it is made: the logon is taken as soon as the event loop runs
    // again, before any logon can close the slot, and at every change of the slots, before anything
    // else reads them.
    QMetaObject::invokeMethod(this, &SheetLogon::remember, Qt::QueuedConnection);
    connect(&sqlca_slots::notifier(), &sqlca_slots::Notifier::changed, this, &SheetLogon::remember);
}

SheetLogon* SheetLogon::of(const QWidget* sheet)
{
    return sheet ? sheet->findChild<SheetLogon*>(QStringLiteral("sheet_logon"), Qt::FindDirectChildrenOnly) : nullptr;
}

void SheetLogon::remember()
{
    const QString name = m_slotName();
    if (name.isEmpty() || name == m_rememberedSlot)
        return;
    const db::Connection* slot = sqlca_slots::byName(name);
    if (!slot)
        return;
    m_rememberedSlot = name;
    m_logon = slot->logonSerial();
    emit slotTaken();
}

db::Connection* SheetLogon::connection()
{
    remember();
    db::Connection* slot = sqlca_slots::byName(m_slotName());
    if (!slot || !sqlca_slots::servesLogon(slot, m_logon))
        return nullptr;
    return slot;
}

bool SheetLogon::isGone()
{
    remember();
    const db::Connection* slot = sqlca_slots::byName(m_slotName());
    return slot && !sqlca_slots::servesLogon(slot, m_logon);
}

QString SheetLogon::titleSuffix()
{
    remember();
    return sqlca_slots::titleSuffix(m_slotName(), m_logon);
}

QString SheetLogon::goneText(const QString& slotName)
{
    return tr("This window's connection (%1) is closed: to go on, choose an open connection and open a new "
              "window on it, from the File menu or the object browser.")
        .arg(slotName);
}

bool SheetLogon::refusedWhenGone()
{
    if (!isGone())
        return false;
    const QString title = m_sheet ? m_sheet->windowTitle() : QString();
    rt::messageBox(title, goneText(m_slotName()), { rt::Buttons::Ok, rt::Icon::Exclamation, {} });
    return true;
}
