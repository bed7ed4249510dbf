#include "memory_cycles_probe.h"

#include "probe_support.h"

#include "connect/connection_slots.h"
#include "connect/str_sqlca.h"
#include "globals/globals.h"
#include "platform/db/connection.h"
#include "platform/grid/data_window.h"
#include "platform/runtime/sheets.h"
#include "shell/w_frame.h"
#include "sqlpad/w_sqlpad.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QPointer>
#include <QTest>
#include <cstdio>
#include <malloc.h>

namespace {

qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Until what was deleted later has gone and the event loop has nothing left to do.
void settle()
{
    for (int turn = 0; turn < 10; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

}  // namespace

MemoryCyclesProbe::MemoryCyclesProbe(const BenchOptions& options)
    : m_options(options)
{
    probe::sendDatabaseErrorsToStandardError();
}

int MemoryCyclesProbe::fail(const QString& what) const
{
    std::fprintf(stderr, "probe cycles: %s\n", qPrintable(what));
    return 1;
}

int MemoryCyclesProbe::run()
{
    Globals globals;
    probe::installGlobals(globals);
    if (const QString error = probe::logOnSqlca(m_options); !error.isEmpty())
        return fail(error);
    w_frame frame;
    frame.resize(1280, 900);
    frame.show();
    settle();
    for (int cycle = 1; cycle <= m_options.cycles; ++cycle) {
        str_sqlca record;
        record.s_sqlca = QStringLiteral("SQLCA");
        record.s_uid = m_options.pgUser;
        // Given by the opener, the statement closes with its window unasked.
        record.s_sql = m_options.sql;
        const QPointer<w_sqlpad> pad = qobject_cast<w_sqlpad*>(
            rt::openSheet(frame.mdi_1, QStringLiteral("w_sqlpad"), QVariant::fromValue(record)));
        if (!pad)
            return fail(QStringLiteral("the SQL Workspace did not open"));
        // The object browser reads the new logon's catalog first; a Retrieve meanwhile is refused.
        while (sqlca_slots::byName(record.s_sqlca)->isBusy())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
        QTest::mouseClick(pad->cb_retrieve, Qt::LeftButton);
        QApplication::processEvents();
        while (pad && probe::isBusy(pad->dw_1))
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!pad)
            return fail(QStringLiteral("the SQL Workspace went away"));
        const long rows = pad->dw_1->rowCount();
        if (rows == 0)
            return fail(QStringLiteral("the SQL Workspace retrieved no row"));
        frame.mdi_1->closeAllSubWindows();
        settle();
        if (pad)
            return fail(QStringLiteral("the SQL Workspace did not close"));
        probe::report(QByteArray("rss_close_" + QByteArray::number(cycle) + "_kb").constData(), double(residentKb()));
        probe::report("rows", double(rows));
        // What malloc holds in use and keeps free: a leak grows the one, memory kept back the other.
        const struct mallinfo2 heap = mallinfo2();
        probe::report(QByteArray("heap_in_use_" + QByteArray::number(cycle) + "_kb").constData(),
            double((heap.uordblks + heap.hblkhd) / 1024));
        probe::report(
            QByteArray("heap_free_" + QByteArray::number(cycle) + "_kb").constData(), double(heap.fordblks / 1024));
    }
    return 0;
}
