#pragma once
// The dialog the SQL windows choose a .sql file in (named for tests to find).
#include <QFileDialog>
#include <QString>

namespace statement_file_dialog {

// The file chosen to open (AcceptOpen) or to save to, starting at current; empty when given up.
// Without current, it starts in the folder of the file chosen last (remembered across runs).
QString choose(QWidget* parent, QFileDialog::AcceptMode mode, const QString& current);
// That folder; empty before any choice, or once it is gone.
QString lastFolder();

}  // namespace statement_file_dialog
