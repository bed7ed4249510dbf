#include "globals/globals.h"

#include "platform/runtime/message.h"

#include <QtGlobal>

namespace {
Globals* g_globals = nullptr;
}

Globals& globals()
{
    // Working on stand-in globals would hide a start-up that forgot to install the real ones.
    if (!g_globals)
        qFatal("The program's globals were used before setGlobals() installed them.");
    return *g_globals;
}

void setGlobals(Globals* g)
{
    g_globals = g;
    rt::setMessage(g ? &g->message : nullptr);
}
