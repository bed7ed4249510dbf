#include "platform/grid/export/save_as.h"

#include "platform/grid/export/chunked_output.h"
#include "platform/grid/export/print_rows.h"
#include "platform/grid/export/save_as_p.h"
#include "platform/grid/export/write_progress.h"
#include "platform/grid/row_source.h"
#include "platform/print/job.h"
#include "platform/runtime/message_box.h"
#include "platform/runtime/pointer.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

namespace grid {
namespace {

using TextWriter = bool (*)(const RowSource&, ChunkedOutput&);

TextWriter textWriterOf(FileFormat format)
{
    switch (format) {
    case FileFormat::Csv:
        return writeCsv;
    case FileFormat::Tab:
        return writeTab;
    case FileFormat::Html:
        return writeHtml;
    case FileFormat::Xml:
        return writeXml;
    case FileFormat::Json:
        return writeJson;
    case FileFormat::Sql:
        return writeSql;
    case FileFormat::Xlsx:
    case FileFormat::Pdf:
        break;
    }
    return nullptr;
}

// Where the user saved last, kept for the next Save As.
QString& lastFolder()
{
    static QString folder;
    return folder;
}

QString startFolder()
{
    for (const QString& folder :
        { lastFolder(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath() }) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return QDir::homePath();
}

}  // namespace

QString cancelledMessage() { return QObject::tr("Save As was cancelled: no file was written."); }

rt::Result writePdf(const RowSource& rows, const QString& path, WriteProgress* progress)
{
    print::Job job;
    if (job.openPdf(path) < 0)
        return rt::Result::failure(job.errorString());
    printRows(rows, job, 0, progress);
    if (progress && progress->isCancelled()) {
        job.cancel();
        return rt::Result::failure(cancelledMessage());
    }
    if (!job.close())
        return rt::Result::failure(job.errorString());
    return rt::Result::success();
}

rt::Result saveAs(const RowSource& rows, FileFormat format, const QString& path, WriteProgress* progress)
{
    if (format == FileFormat::Xlsx)
        return writeXlsx(rows, path, progress);
    if (format == FileFormat::Pdf)
        return writePdf(rows, path, progress);
    ChunkedOutput out(path, progress);
    if (rt::Result opened = out.open(); !opened.ok())
        return opened;
    if (!textWriterOf(format)(rows, out)) {
        if (progress && progress->isCancelled()) {
            out.cancel();
            return rt::Result::failure(cancelledMessage());
        }
        return out.abandon();
    }
    return out.commit();
}

std::optional<SaveAsTarget> chooseSaveAsTarget(const RowSource& rows, QWidget* parent)
{
    for (;;) {
        QFileDialog dialog(parent, QObject::tr("Save As"), startFolder());
        dialog.setObjectName(QStringLiteral("saveas_dialog"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilters(fileFilters());
        dialog.selectNameFilter(fileFilter(FileFormat::Csv));
        dialog.setDefaultSuffix(defaultSuffix(FileFormat::Csv));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
            if (const auto format = formatFromFilter(filter))
                dialog.setDefaultSuffix(defaultSuffix(*format));
        });
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const QString path = dialog.selectedFiles().constFirst();
        lastFolder() = QFileInfo(path).absolutePath();
        const FileFormat format
            = formatFromSuffix(path).value_or(formatFromFilter(dialog.selectedNameFilter()).value_or(FileFormat::Csv));
        if (format == FileFormat::Xlsx) {
            const qint64 cut = [&] {
                rt::BusyPointer busy;
                return xlsxCellsCut(rows);
            }();
            if (cut > 0) {
                const QString cells = cut == 1 ? QObject::tr("1 cell holds")
                                               : QObject::tr("%1 cells hold").arg(QLocale().toString(cut));
                const rt::Answer answer = rt::messageBox(QObject::tr("Save As"),
                    QObject::tr("%1 more than 32,767 characters, the most an Excel cell takes: Excel gets only "
                                "their first 32,767.\n\nSave as Excel anyway? Choose No to pick another format.")
                        .arg(cells),
                    { rt::Buttons::YesNoCancel, rt::Icon::Exclamation, {} });
                if (answer == rt::Answer::No)
                    continue;
                if (answer != rt::Answer::Yes)
                    return std::nullopt;
            }
        }
        return SaveAsTarget { path, format };
    }
}

}  // namespace grid
