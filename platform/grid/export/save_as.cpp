#include "platform/grid/export/save_as.h"

#include "platform/db/program_settings.h"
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
#include <QGridLayout>
#include <QLocale>
#include <QStandardPaths>
#include <QTimer>

namespace grid {
namespace {

using TextWriter = bool (*)(const RowSource&, ChunkedOutput&);

TextWriter textWriterOf(FileFormat format)
{
    switch (format) {
    case FileFormat::Csv:
    case FileFormat::Tab:
        return nullptr;  // saveAs calls them with their options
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

const QString kFolderKey = QStringLiteral("files/save_as_folder");

// Where the user saved last, kept for the next Save As, in this run or a later one.
QString lastFolder() { return db::programSetting(kFolderKey).toString(); }

// The dialog makes its controls only as it first shows: the panel goes into their layout then.
void placeBelowFilters(QFileDialog& dialog, QWidget* panel)
{
    const auto place = [&dialog, panel] {
        auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
        if (grid && grid->indexOf(panel) < 0)
            grid->addWidget(panel, grid->rowCount(), 0, 1, grid->columnCount());
    };
    place();
    QObject::connect(&dialog, &QFileDialog::currentChanged, panel, place);
    QTimer::singleShot(0, panel, place);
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

rt::Result saveAs(const RowSource& rows, FileFormat format, const QString& path, WriteProgress* progress,
    const std::optional<TextOptions>& options)
{
    const TextOptions text = options.value_or(TextOptions::defaultsFor(format));
    if (format == FileFormat::Xlsx)
        return writeXlsx(rows, path, progress, text.header == TextOptions::Header::Names);
    if (format == FileFormat::Pdf)
        return writePdf(rows, path, progress);
    ChunkedOutput out(path, progress);
    if (rt::Result opened = out.open(); !opened.ok())
        return opened;
    switch (text.encoding) {
    case TextOptions::Encoding::Utf8:
        break;
    case TextOptions::Encoding::Utf8WithBom:
        out.setEncoding(QStringConverter::Utf8, true);
        break;
    case TextOptions::Encoding::Utf16:
        out.setEncoding(QStringConverter::Utf16LE, true);
        break;
    case TextOptions::Encoding::Latin1:
        out.setEncoding(QStringConverter::Latin1, false);
        break;
    }
    const bool written = format == FileFormat::Csv ? writeCsv(rows, out, text)
        : format == FileFormat::Tab                ? writeTab(rows, out, text)
                                                   : textWriterOf(format)(rows, out);
    if (!written) {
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
        // The text formats' choices at the dialog's foot, following the filter.
        auto* panel = new TextOptionsPanel(&dialog);
        panel->showFor(FileFormat::Csv);
        placeBelowFilters(dialog, panel);
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, panel](const QString& filter) {
            if (const auto format = formatFromFilter(filter)) {
                dialog.setDefaultSuffix(defaultSuffix(*format));
                panel->showFor(*format);
            }
        });
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const QString path = dialog.selectedFiles().constFirst();
        db::setProgramSetting(kFolderKey, QFileInfo(path).absolutePath());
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
        SaveAsTarget target { path, format, std::nullopt };
        if (hasTextOptions(format)) {
            // A suffix other than the filter's decides the format: the choices shown were another's.
            const std::optional<FileFormat> shown = formatFromFilter(dialog.selectedNameFilter());
            target.options = shown == format ? panel->chosen() : TextOptions::remembered(format);
            target.options->remember(format);
        }
        return target;
    }
}

}  // namespace grid
