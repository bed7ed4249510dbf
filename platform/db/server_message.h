#pragma once
// What the server says beside a statement's answer: PostgreSQL's notices and warnings (RAISE
// NOTICE, a DROP ... IF EXISTS that found nothing), Oracle's DBMS_OUTPUT lines. A backend hands each
// one over on the worker as it arrives (tell); the connection routes it to the window whose call is
// running (Connection::setMessageReceiver), through the application's event loop, before that
// call's answer.
#include <QString>
#include <functional>
#include <utility>

namespace db {

struct ServerMessage {
    // The server's own word for it: NOTICE, WARNING, INFO, DEBUG, LOG; OUTPUT for DBMS_OUTPUT.
    QString severity;
    QString text;
    // The statement the server was running when it came (empty when the backend cannot tell).
    QString statement;
    // Where in statement it points (a compile error's line and column, from 1); 0 for nowhere.
    int line = 0;
    int column = 0;
};

namespace server_messages {

using Route = std::function<void(const ServerMessage&)>;

// On a worker: gives message to the route of the call running on this thread; nothing without one.
void tell(const ServerMessage& message);
// The route the calling thread's messages take now (empty when none).
Route current();

// Sets the calling thread's route for its lifetime, and puts the one before back after.
class RouteScope {
public:
    explicit RouteScope(Route route);
    ~RouteScope();
    RouteScope(const RouteScope&) = delete;
    RouteScope& operator=(const RouteScope&) = delete;

private:
    Route m_before;
};

}  // namespace server_messages
}  // namespace db
