/*
 * Hands out the installed message object, or a static fallback while none is set.
 */
#include "platform/runtime/message.h"

namespace rt {
namespace {
Message* g_message = nullptr;
}

Message& message()
{
    static Message fallback;
    return g_message ? *g_message : fallback;
}

void setMessage(Message* m) { g_message = m; }

}  // namespace rt
