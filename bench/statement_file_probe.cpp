#include "statement_file_probe.h"

#include "probe_support.h"

#include "globals/globals.h"
#include "sqlpad/w_sqlpad.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {
using Clock = std::chrono::steady_clock;

constexpr qint64 kFileBytes = 50'000'000;

// An INSERT script as a database dump writes one, with a comment now and then: every construct the
// colouring knows, on lines of a usual length.
bool writeScript(const QString& path, qint64& characters)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    characters = 0;
    for (qint64 row = 1; characters < kFileBytes; ++row) {
        if (row % 1000 == 1)
            chunk += "/* rows from " + QByteArray::number(row) + " on,\n   as the export wrote them */\n";
        chunk += "insert into \"Orders\" (id, name, amount) values (" + QByteArray::number(row) + ", 'name "
            + QByteArray::number(row) + "', " + QByteArray::number(row % 9973) + ".25); -- row\n";
        if (chunk.size() > (1 << 20) || characters + chunk.size() >= kFileBytes) {
            if (file.write(chunk) != chunk.size())
                return false;
            characters += chunk.size();
            chunk.clear();
        }
    }
    return file.flush();
}
}  // namespace

StatementFileProbe::StatementFileProbe(const BenchOptions& options)
    : m_options(options)
{
}

int StatementFileProbe::fail(const QString& what) const
{
    std::fprintf(stderr, "probe sqlfile: %s\n", qPrintable(what));
    return 1;
}

int StatementFileProbe::run()
{
    const QString path = QDir(m_options.workDir).filePath(QStringLiteral("large.sql"));
    qint64 characters = 0;
    if (!writeScript(path, characters))
        return fail(QStringLiteral("cannot write ") + path);
    Globals globals;
    probe::installGlobals(globals);
    auto pad = std::make_unique<w_sqlpad>();
    pad->resize(1000, 700);
    pad->show();
    QApplication::processEvents();

    // How long the event loop went unanswered from the click on Open on.
    probe::StallWatch stalls;
    Clock::time_point start {};
    bool measuring = false;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QLatin1String("sql_file_dialog"))
            return;
        answer.stop();
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
        start = Clock::now();
        stalls.measureFrom(start);
        measuring = true;
        dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Open)->click();
    });
    answer.start();
    QTimer::singleShot(0, pad->cb_open, &QPushButton::click);
    // Whole once every character is in the editor and the title names the file.
    const auto whole = [&] {
        return measuring && pad->windowTitle().endsWith(QStringLiteral("large.sql"))
            && pad->mle_1->document()->characterCount() > characters * 99 / 100 && !pad->mle_1->isReadOnly();
    };
    // Waited for in the event loop, as the browser probe waits: a wait that sleeps between its
    // looks would count its own sleep as the window's.
    QElapsedTimer waited;
    waited.start();
    while (!whole()) {
        if (waited.elapsed() > 120000)
            return fail(QStringLiteral("the statement was not opened"));
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    pad->mle_1->viewport()->repaint();
    const auto end = Clock::now();
    const Clock::duration longestStall = stalls.longestUntil(end);

    probe::report("open_s", std::chrono::duration<double>(end - start).count());
    probe::report("characters", double(pad->mle_1->document()->characterCount()));
    probe::report("stall_s", std::chrono::duration<double>(longestStall).count());
    QFile::remove(path);
    return 0;
}
