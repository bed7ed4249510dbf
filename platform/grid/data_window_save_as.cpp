// Save As: the grid's rows written to a file in the chosen format, on a thread of their own with
// the window's progress box, or at once for a path and format given by a caller.
#include "platform/grid/data_window.h"
#include "platform/grid/export/save_as.h"
#include "platform/grid/export/save_as_job.h"
#include "platform/grid/row_store.h"
#include "platform/runtime/message_box.h"
#include "platform/runtime/status_line.h"

#include <QDir>
#include <QPointer>

namespace grid {

namespace {
void reportSaveAs(SaveAsJob::Outcome outcome, const QString& error, const QString& path)
{
    switch (outcome) {
    case SaveAsJob::Outcome::Saved:
        rt::setStatusText(DataWindow::tr("Saved to %1.").arg(path));
        break;
    case SaveAsJob::Outcome::Cancelled:
        rt::setStatusText(cancelledMessage());
        break;
    case SaveAsJob::Outcome::RowsChanged:
        // Said in the status line, not a box: the change that stopped it (a retrieval) goes on.
        rt::setStatusText(DataWindow::tr("The rows changed while %1 was being written, so it was not written: save "
                                         "again to write the rows as they are now.")
                              .arg(path));
        break;
    case SaveAsJob::Outcome::Failed:
        rt::setStatusText(error);
        rt::messageBox(DataWindow::tr("Save As"), error, { rt::Buttons::Ok, rt::Icon::StopSign, {} });
        break;
    }
}
}  // namespace

bool DataWindow::saveAs()
{
    acceptText();
    if (refusedWhileRowsBusy())
        return false;
    const std::optional<SaveAsTarget> target = chooseSaveAsTarget(*store(), this);
    if (!target)
        return false;
    startSaveAs(*target);
    return true;
}

void DataWindow::startSaveAs(const SaveAsTarget& target)
{
    const QString path = QDir::toNativeSeparators(target.path);
    startWriting(std::make_unique<SaveAsJob>(
        *store(), target, this, [this, path](WriteJob::Outcome outcome, const QString& error) {
            endWriting(Ending::Ended);
            const QPointer<DataWindow> self(this);
            reportSaveAs(outcome, error, path);
            if (self)
                emit writingEnded();
        }));
}

rt::Result DataWindow::saveAs(const QString& path, const QString& format)
{
    acceptText();
    const QString wanted = format.toLower() == QLatin1String("tab") ? QStringLiteral("txt") : format.toLower();
    std::optional<FileFormat> chosen;
    if (wanted.isEmpty())
        chosen = formatFromSuffix(path);
    for (FileFormat f : { FileFormat::Csv, FileFormat::Tab, FileFormat::Html, FileFormat::Xml, FileFormat::Json,
             FileFormat::Sql, FileFormat::Xlsx, FileFormat::Pdf })
        if (!wanted.isEmpty() && defaultSuffix(f) == wanted)
            chosen = f;
    if (!chosen.has_value())
        return rt::Result::failure(tr("Unknown file format \"%1\".").arg(format.isEmpty() ? path : format));
    return grid::saveAs(*store(), chosen.value(), path);
}

}  // namespace grid
