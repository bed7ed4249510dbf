// Printing the grid's rows: laid out and drawn on a thread of their own, a printout of many pages
// asked about first, the end told in the status line.
#include "platform/grid/data_window.h"
#include "platform/grid/export/print_rows.h"
#include "platform/grid/export/write_job.h"
#include "platform/grid/export/write_progress.h"
#include "platform/grid/row_store.h"
#include "platform/print/job.h"
#include "platform/runtime/message_box.h"
#include "platform/runtime/status_line.h"

#include <QLocale>
#include <QPointer>

namespace grid {

namespace {
// Puts the end of a print run in the status line. Only a printout made or failed also goes to
// print::tellEnded; one cancelled, or stopped because the rows changed, gets the status text
// alone.
void reportPrint(WriteJob::Outcome outcome, const QString& error, const QString& printedTo)
{
    switch (outcome) {
    case WriteJob::Outcome::Saved:
        // An empty printedTo means that the job named no output file, so the text speaks of the
        // printer.
        if (printedTo.isEmpty())
            rt::setStatusText(DataWindow::tr("Sent to the printer."));
        print::tellEnded({}, printedTo);
        break;
    case WriteJob::Outcome::RowsChanged:
        rt::setStatusText(DataWindow::tr("The rows changed while they were being printed, so nothing was printed: "
                                         "print again to print the rows as they are now."));
        break;
    case WriteJob::Outcome::Cancelled:
        rt::setStatusText(error);
        break;
    case WriteJob::Outcome::Failed:
        rt::setStatusText(error);
        print::tellEnded(error, {});
        break;
    }
}
}  // namespace

bool DataWindow::print(print::Job& job)
{
    // Takes in the edit still open in a cell first, since the rows are read from the store.
    acceptText();
    return printRows(*store(), job, m_printTopMargin);
}

// True means only that the printing has started: its end comes later, through done. On false, done
// is not called.
bool DataWindow::printThen(std::function<void(print::Job&)> heading, std::function<void()> done)
{
    acceptText();
    if (refusedWhileRowsBusy())
        return false;
    startPrinting(std::move(heading), std::move(done), false);
    return true;
}

// May run twice for one printout. The first run, with largeAsked false, stops after counting if
// the pages exceed kPagesToAskAbout; on a Yes the second run gets true and draws without asking
// again.
void DataWindow::startPrinting(std::function<void(print::Job&)> heading, std::function<void()> done, bool largeAsked)
{
    const RowSource& rows = *store();
    const qint64 total = rows.heldRowCount();
    WriteJob::Display display { QStringLiteral("print_progress"), tr("Print"),
        tr("Printing %1 rows…").arg(QLocale().toString(total)), total,
        tr("printing %1 rows").arg(QLocale().toString(total)) };
    // Written by the job's thread, read here once it has ended.
    const auto printedTo = std::make_shared<QString>();
    // Stays 0 unless the run stopped to ask; then it holds the page count for the question.
    const auto largePages = std::make_shared<int>(0);
    // Runs on the job's thread, heading included. The margin and the output override are read
    // here, before it starts, and carried along by value.
    auto work = [&rows, heading, printedTo, largePages, largeAsked, margin = m_printTopMargin,
                    pdf = print::Job::outputOverride()](WriteProgress& progress) -> rt::Result {
        print::Job job;
        if (job.open(print::Job::Telling::Caller, pdf) < 0)
            return rt::Result::failure(job.errorString());
        // Nothing is drawn yet: a grid that fits across only a turned page starts again turned.
        if (printsBetterInLandscape(rows, job)) {
            job.cancel();
            job.setLandscape(true);
            if (job.open(print::Job::Telling::Caller, pdf) < 0)
                return rt::Result::failure(job.errorString());
        }
        // A printout of hundreds of pages is asked about first, on the window's thread.
        const int pages = countPages(rows, job, heading, margin);
        // Returning success here ends the run as Saved with nothing drawn; largePages above 0 is
        // what tells the callback so.
        if (!largeAsked && pages > kPagesToAskAbout) {
            *largePages = pages;
            job.cancel();
            return {};
        }
        printReport(rows, job, heading, margin, &progress, pages);
        // Looked at before close(), so that a printout cut short is not finished as if whole.
        if (progress.isCancelled())
            return rt::Result::failure(tr("Printing was cancelled: nothing was printed."));
        if (!job.close())
            return rt::Result::failure(job.errorString());
        *printedTo = job.outputFile();
        return {};
    };
    startWriting(std::make_unique<WriteJob>(std::move(display), std::move(work), this,
        [this, printedTo, largePages, heading, done = std::move(done)](
            WriteJob::Outcome outcome, const QString& error) {
            // The ended run is put away first, as a Yes below starts another from inside this
            // callback.
            endWriting(Ending::Ended);
            if (outcome == WriteJob::Outcome::Saved && *largePages > 0) {
                if (confirmLargePrintout(*largePages)) {
                    // done goes on to the second run, so neither it nor writingEnded comes twice.
                    startPrinting(heading, done, true);
                    return;
                }
                // A No arrives with an empty error, which the call below replaces with the
                // cancelled text.
                outcome = WriteJob::Outcome::Cancelled;
            }
            reportPrint(outcome,
                outcome == WriteJob::Outcome::Cancelled && error.isEmpty()
                    ? tr("Printing was cancelled: nothing was printed.")
                    : error,
                *printedTo);
            // done may delete the grid, so the signal is emitted only if it still exists.
            const QPointer<DataWindow> self(this);
            if (done)
                done();
            if (self)
                emit writingEnded();
        }));
}

bool DataWindow::confirmLargePrintout(int pages)
{
    const rt::Answer answer
        = rt::messageBox(tr("Print"), tr("This printout has %1 pages. Print it?").arg(QLocale().toString(pages)),
            { rt::Buttons::YesNo, rt::Icon::Question, {} });
    return answer == rt::Answer::Yes;
}

}  // namespace grid
