#include "app/vantorin.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    vantorin app;
    // The frame opens inside the event loop, so that ending the program from the start-up logon
    // leaves the loop like any later end.
    QTimer::singleShot(0, &app, [&app] { app.open(QApplication::arguments()); });
    return QApplication::exec();
}
