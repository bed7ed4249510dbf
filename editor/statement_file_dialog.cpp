/*
 * Asks for a statement file and remembers its folder in the program settings. choose() starts from
 * the current file or, without one, from lastFolder(), and stores the new folder only once a file
 * is accepted, so cancelling changes nothing.
 */
#include "editor/statement_file_dialog.h"

#include "platform/db/program_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace statement_file_dialog {

namespace {
const QString kFolderKey = QStringLiteral("files/statement_folder");
}  // namespace

QString lastFolder()
{
    const QString folder = db::programSetting(kFolderKey).toString();
    // The stored folder may have been deleted since; with an empty result choose() sets no
    // directory.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

QString choose(QWidget* parent, QFileDialog::AcceptMode mode, const QString& current)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("statement_file_dialog", text); };
    QFileDialog dialog(parent, mode == QFileDialog::AcceptOpen ? tr("Open Statement") : tr("Save Statement"));
    dialog.setObjectName(QStringLiteral("sql_file_dialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    // Saving must accept a name that does not exist yet; opening must not.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters({ tr("SQL statements (*.sql)"), tr("All files (*)") });
    // Added to a name typed without a suffix: "report" becomes "report.sql", while "report.txt"
    // stays.
    dialog.setDefaultSuffix(QStringLiteral("sql"));
    // The window's own file first, else the folder the user last chose a statement file in.
    if (!current.isEmpty())
        dialog.selectFile(current);
    else if (const QString folder = lastFolder(); !folder.isEmpty())
        dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    db::setProgramSetting(kFolderKey, QFileInfo(chosen).absolutePath());
    return chosen;
}

}  // namespace statement_file_dialog
