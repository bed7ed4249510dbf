#include "sheets/grid_printing.h"

#include "platform/grid/data_window.h"
#include "platform/print/job.h"
#include "platform/runtime/runtime.h"

namespace grid_printing {

void printTableView(grid::DataWindow* dw) { dw->printThen({}); }

void printSqlWorkspace(grid::DataWindow* dw, const QString& statement)
{
    dw->setPrintTopMargin(kReportTopMargin);
    dw->printThen([statement](print::Job& job) { job.textLine(statement); });
}

bool printText(const QString& text)
{
    print::Job job;
    if (job.open() < 0)
        return false;
    job.textLine(text);
    return job.close();
}

QString reportDateLine(const QDateTime& when)
{
    return QStringLiteral("Report on: ") + when.toString(QStringLiteral("M/d/yyyy   HH:mm"));
}

namespace {
// The monitor's report ends with "Ready." and the normal pointer on every way out.
class ReportStatus {
public:
    ReportStatus()
    {
        rt::setStatusText(QStringLiteral("Please wait..."));
        rt::setPointer(rt::Pointer::Busy);
    }
    ~ReportStatus() { end(); }
    ReportStatus(const ReportStatus&) = delete;
    ReportStatus& operator=(const ReportStatus&) = delete;

    // The status line says why the report was not printed: it stays.
    void keepText() { m_keepText = true; }
    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        if (!m_keepText)
            rt::setStatusText(QStringLiteral("Ready."));
        rt::setPointer(rt::Pointer::Normal);
    }

private:
    bool m_keepText = false;
    bool m_ended = false;
};
}  // namespace

void printMonitor(const QString& clickedGrid, const QList<grid::DataWindow*>& grids, const QStringList& relations)
{
    // Held until the printing has ended, on its thread perhaps.
    auto status = std::make_shared<ReportStatus>();
    static const QStringList kGridNames { QStringLiteral("dw_2"), QStringLiteral("dw_3"), QStringLiteral("dw_4"),
        QStringLiteral("dw_5") };
    const int index = int(kGridNames.indexOf(clickedGrid));
    grid::DataWindow* dw = index >= 0 && index < grids.size() ? grids[index] : nullptr;
    auto heading = [condition = relations.value(index)](print::Job& job) {
        job.textLine(reportDateLine(QDateTime::currentDateTime()));
        if (!condition.isEmpty())
            job.textLine(condition);
    };
    if (dw && dw->rowCount() > 0) {
        dw->setPrintTopMargin(kReportTopMargin);
        if (!dw->printThen(heading, [status] { status->end(); }))
            status->keepText();
        return;
    }
    // Nothing to print but the heading, or nothing at all: at once.
    print::Job job;
    if (job.open() < 0)
        return;
    if (dw) {
        dw->setPrintTopMargin(kReportTopMargin);
        heading(job);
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
