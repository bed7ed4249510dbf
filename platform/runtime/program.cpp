#include "platform/runtime/program.h"

#include <QApplication>
#include <QWidget>
#include <csignal>

namespace rt {
namespace {
bool g_ending = false;

void closeEverything()
{
    // Windows that end the program from their own close handling must not start it over.
    if (g_ending)
        return;
    g_ending = true;
    // Modal loops first, so that no exec() keeps a window alive while the rest close.
    QCoreApplication::exit(0);
    for (QWidget* window : QApplication::topLevelWidgets())
        window->close();
}

EndHandler& handler()
{
    static EndHandler h = closeEverything;
    return h;
}

}  // namespace

void prepareProcess()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

void endProgram() { handler()(); }

bool isEnding() { return g_ending; }

EndHandler setEndHandler(EndHandler h)
{
    EndHandler previous = handler();
    handler() = h ? std::move(h) : EndHandler(closeEverything);
    return previous;
}

}  // namespace rt
