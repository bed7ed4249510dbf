#pragma once
// The signal a connection announces its state with (Connection is no QObject: it lives in slots
// and tests by value). Titles, buttons and lists connect here and follow without polling.
#include "platform/db/connection_state.h"

#include <QObject>

namespace db {

class ConnectionNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // Emitted on the window's thread whenever any part of the state differs from the last one.
    void stateChanged(const db::ConnectionState& state);
};

}  // namespace db
