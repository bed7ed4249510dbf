#include "platform/grid/export/save_as.h"

#include "platform/grid/export/chunked_output.h"
#include "platform/grid/export/print_rows.h"
#include "platform/grid/export/save_as_p.h"
#include "platform/grid/row_source.h"
#include "platform/print/job.h"
#include "platform/runtime/message_box.h"
#include "platform/runtime/pointer.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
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

bool writePdf(const RowSource& rows, const QString& path, QString& error)
{
    print::Job job;
    if (job.openPdf(path) < 0) {
        error = job.errorString();
        return false;
    }
    printRows(rows, job);
    if (!job.close()) {
        error = job.errorString();
        return false;
    }
    return true;
}

bool saveAs(const RowSource& rows, FileFormat format, const QString& path, QString& error)
{
    error.clear();
    if (format == FileFormat::Xlsx)
        return writeXlsx(rows, path, error);
    if (format == FileFormat::Pdf)
        return writePdf(rows, path, error);
    ChunkedOutput out(path);
    if (!out.open(error))
        return false;
    if (!textWriterOf(format)(rows, out)) {
        out.abandon(error);
        return false;
    }
    return out.commit(error);
}

bool saveAsWithDialog(const RowSource& rows, QWidget* parent)
{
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
        return false;
    const QString path = dialog.selectedFiles().constFirst();
    lastFolder() = QFileInfo(path).absolutePath();
    const FileFormat format
        = formatFromSuffix(path).value_or(formatFromFilter(dialog.selectedNameFilter()).value_or(FileFormat::Csv));
    QString error;
    bool saved = false;
    {
        rt::BusyPointer busy;
        saved = saveAs(rows, format, path, error);
    }
    if (!saved)
        rt::messageBox(QObject::tr("Save As"), error, { rt::Buttons::Ok, rt::Icon::StopSign, {} });
    return saved;
}

}  // namespace grid
