#include "shell/globals.h"

#include "platform/runtime/sheets.h"

namespace {
Globals* g_globals = nullptr;
}

Globals& globals()
{
    static Globals fallback;
    return g_globals ? *g_globals : fallback;
}

void setGlobals(Globals* g)
{
    g_globals = g;
    rt::setMessage(g ? &g->message : nullptr);
}
