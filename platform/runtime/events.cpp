/*
 * Looks an event up by name in the target's meta-object and invokes it, directly for raise() and
 * through the event queue for post(); a null target or an undeclared event gives false.
 */
#include "platform/runtime/events.h"

#include <QMetaMethod>

namespace rt {

bool hasEvent(const QObject* target, const char* event)
{
    if (!target)
        return false;
    const QMetaObject* meta = target->metaObject();
    // Only the form without parameters matches: ue_print is looked up as "ue_print()".
    const QByteArray signature = QByteArray(event) + "()";
    return meta->indexOfMethod(signature.constData()) >= 0;
}

static bool invoke(QObject* target, const char* event, Qt::ConnectionType type)
{
    if (!hasEvent(target, event))
        return false;
    return QMetaObject::invokeMethod(target, event, type);
}

bool raise(QObject* target, const char* event) { return invoke(target, event, Qt::DirectConnection); }

bool post(QObject* target, const char* event) { return invoke(target, event, Qt::QueuedConnection); }

}  // namespace rt
