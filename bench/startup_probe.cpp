#include "startup_probe.h"

#include "app/vantorin.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <unistd.h>

namespace {

// Ends the process the moment a widget of the given name is shown: what follows (the event loop,
// tearing down) is not start-up, and both sides skip it alike.
class EndWhenShown : public QObject {
public:
    explicit EndWhenShown(QString name)
        : m_name(std::move(name))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == m_name) {
            std::fflush(stdout);
            ::_exit(0);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString m_name;
};

}  // namespace

StartupProbe::StartupProbe(const BenchOptions& options)
    : m_options(options)
{
}

int StartupProbe::run(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (m_options.stage == u"bare") {
        EndWhenShown end(QStringLiteral("dialog"));
        application.installEventFilter(&end);
        // A dialog as small as dialogs get, with a text and a button: a text costs every program
        // its fonts.
        QDialog dialog;
        dialog.setObjectName(QStringLiteral("dialog"));
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(QStringLiteral("Ready."), &dialog));
        layout->addWidget(new QDialogButtonBox(QDialogButtonBox::Ok, &dialog));
        dialog.show();
        return QApplication::exec();
    }
    EndWhenShown end(QStringLiteral("w_logon"));
    application.installEventFilter(&end);
    QApplication::setQuitOnLastWindowClosed(false);
    vantorin app;
    QTimer::singleShot(0, &app, [&app] { app.open(); });
    QApplication::exec();
    std::fprintf(stderr, "probe startup: the Logon dialog was never shown\n");
    return 1;
}
