#include "multi/grid_printing.h"

#include "platform/grid/data_window.h"
#include "platform/print/job.h"
#include "platform/runtime/runtime.h"

namespace grid_printing {

void printTableView(grid::DataWindow* dw)
{
    print::Job job;
    if (job.open() < 0)
        return;
    dw->print(job);
    job.close();
}

void printSqlWorkspace(grid::DataWindow* dw, const QString& statement)
{
    print::Job job;
    if (job.open() < 0)
        return;
    dw->setPrintTopMargin(kReportTopMargin);
    job.textLine(statement);
    dw->print(job);
    job.close();
}

QString reportDateLine(const QDateTime& when)
{
    return QStringLiteral("Report on: ") + when.toString(QStringLiteral("M/d/yyyy   HH:mm"));
}

namespace {
// The monitor's report ends with "Ready." and the normal pointer on every way out.
struct ReportStatus {
    ReportStatus()
    {
        rt::setStatusText(QStringLiteral("Please wait..."));
        rt::setPointer(rt::Pointer::Busy);
    }
    ~ReportStatus()
    {
        rt::setStatusText(QStringLiteral("Ready."));
        rt::setPointer(rt::Pointer::Normal);
    }
    ReportStatus(const ReportStatus&) = delete;
    ReportStatus& operator=(const ReportStatus&) = delete;
};
}  // namespace

void printMonitor(const QString& clickedGrid, const QList<grid::DataWindow*>& grids, const QStringList& relations)
{
    const ReportStatus status;
    print::Job job;
    if (job.open() < 0)
        return;
    static const QStringList kGridNames { QStringLiteral("dw_2"), QStringLiteral("dw_3"), QStringLiteral("dw_4"),
        QStringLiteral("dw_5") };
    const int index = int(kGridNames.indexOf(clickedGrid));
    if (index >= 0 && index < grids.size()) {
        job.textLine(reportDateLine(QDateTime::currentDateTime()));
        const QString condition = relations.value(index);
        if (!condition.isEmpty())
            job.textLine(condition);
        grid::DataWindow* dw = grids[index];
        dw->setPrintTopMargin(kReportTopMargin);
        if (dw->rowCount() > 0)
            dw->print(job);
    }
    if (clickedGrid.isEmpty()) {
        rt::messageBox(QStringLiteral("Report error"),
            QStringLiteral("Please click on the window that you want to print"),
            { rt::Buttons::Ok, rt::Icon::Exclamation, {} });
        job.cancel();
        return;
    }
    job.close();
}

}  // namespace grid_printing
