#include "platform/db/server_message.h"

namespace db::server_messages {

namespace {
// Each worker runs one call at a time: the call's route is its thread's, so two workers of a
// connection (one retired, one new) never share it.
thread_local Route t_route;
}  // namespace

void tell(const ServerMessage& message)
{
    if (t_route)
        t_route(message);
}

Route current() { return t_route; }

RouteScope::RouteScope(Route route)
    : m_before(std::exchange(t_route, std::move(route)))
{
}

RouteScope::~RouteScope() { t_route = std::move(m_before); }

}  // namespace db::server_messages
