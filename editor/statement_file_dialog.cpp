#include "editor/statement_file_dialog.h"

#include <QCoreApplication>

namespace statement_file_dialog {

QString choose(QWidget* parent, QFileDialog::AcceptMode mode, const QString& current)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("statement_file_dialog", text); };
    QFileDialog dialog(parent, mode == QFileDialog::AcceptOpen ? tr("Open Statement") : tr("Save Statement"));
    dialog.setObjectName(QStringLiteral("sql_file_dialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters({ tr("SQL statements (*.sql)"), tr("All files (*)") });
    dialog.setDefaultSuffix(QStringLiteral("sql"));
    if (!current.isEmpty())
        dialog.selectFile(current);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

}  // namespace statement_file_dialog
