/*
 * Holds the pointer state in one global and touches Qt's override cursor only when that state
 * changes. BusyPointer saves the state and puts it back, so an inner guard leaves the pointer busy
 * for the outer one.
 */
#include "platform/runtime/pointer.h"

#include <QCursor>
#include <QGuiApplication>

namespace rt {
namespace {
Pointer g_pointer = Pointer::Normal;
}

void setPointer(Pointer pointer)
{
    if (pointer == g_pointer)
        return;
    g_pointer = pointer;
    if (pointer == Pointer::Busy)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
}

Pointer pointer() { return g_pointer; }

BusyPointer::BusyPointer()
    : m_previous(g_pointer)
{
    setPointer(Pointer::Busy);
}

BusyPointer::~BusyPointer() { setPointer(m_previous); }

}  // namespace rt
