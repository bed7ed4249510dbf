#pragma once
// Raising user events by name. A window's user events are Q_INVOKABLE member functions named as
// the events (ue_print); a window without the event ignores it and the caller never sees a result.
#include <QObject>

namespace rt {

// Runs the event now, like a call. Returns whether the target has it (callers normally ignore this).
bool raise(QObject* target, const char* event);
// Queues the event; it runs once control returns to the event loop, if the target still exists.
bool post(QObject* target, const char* event);
// Whether the target's class (or an ancestor) declares the event.
bool hasEvent(const QObject* target, const char* event);

}  // namespace rt
