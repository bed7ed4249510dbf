#include "sheets/grid_printing.h"

#include "connect/connection_slots.h"
#include "platform/db/connection.h"
#include "platform/grid/data_window.h"
#include "platform/print/job.h"
#include "platform/runtime/runtime.h"

#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <functional>

namespace grid_printing {

namespace {
using Heading = std::function<void(print::Job&)>;

// The date and the connection, as the monitor's report is headed by its date.
Heading datedHeading(const QString& connection, const QString& statement = {})
{
    if (connection.isEmpty() && statement.isEmpty())
        return {};
    return [connection, statement, when = QDateTime::currentDateTime()](print::Job& job) {
        if (!connection.isEmpty())
            job.textLine(reportDateLine(when) + QStringLiteral("   ") + connection);
        if (!statement.isEmpty())
            job.textLine(statement);
    };
}

// One pass counts the pages, for the footers' "of m"; the second draws them.
void drawPrintout(QPrinter* printer, grid::DataWindow* dw, const Heading& heading)
{
    print::Job job;
    if (job.openOn(printer) < 0)
        return;
    job.beginCounting();
    if (heading)
        heading(job);
    dw->print(job);
    job.setPageTotal(job.endCounting());
    if (heading)
        heading(job);
    dw->print(job);
    job.close();
}

void preview(QWidget* parent, grid::DataWindow* dw, const Heading& heading)
{
    QPrintPreviewDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("print_preview"));
    dialog.setWindowTitle(QObject::tr("Print Preview"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
        [dw = QPointer<grid::DataWindow>(dw), heading](QPrinter* printer) {
            if (dw)
                drawPrintout(printer, dw, heading);
        });
    dialog.exec();
}
}  // namespace

QString connectionHeading(const QString& slotName)
{
    const db::Connection* slot = sqlca_slots::byName(slotName);
    if (!slot || !slot->isConnected())
        return {};
    return QStringLiteral("%1 (%2)").arg(sqlca_slots::logonWords(slot), slotName);
}

void printTableView(grid::DataWindow* dw, const QString& connection) { dw->printThen(datedHeading(connection)); }

void printSqlWorkspace(grid::DataWindow* dw, const QString& statement, const QString& connection)
{
    dw->setPrintTopMargin(kReportTopMargin);
    dw->printThen(datedHeading(connection, statement));
}

void previewTableView(QWidget* parent, grid::DataWindow* dw, const QString& connection)
{
    dw->acceptText();
    preview(parent, dw, datedHeading(connection));
}

void previewSqlWorkspace(QWidget* parent, grid::DataWindow* dw, const QString& statement, const QString& connection)
{
    dw->acceptText();
    dw->setPrintTopMargin(kReportTopMargin);
    preview(parent, dw, datedHeading(connection, statement));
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
