#pragma once
// The DBA Workspace: every creator's tables from the catalog view SYSCATALOG, on slot "SQLCA";
// works as the Single Table View on the table creator.table. Closes by itself when the catalog
// lists nothing (or cannot be read).
#include "tables/w_tbl_view.h"

class w_dba : public w_tbl_view {
    Q_OBJECT
public:
    explicit w_dba(QWidget* parent = nullptr);

protected:
    void open() override;
    void tablesListed(long rows) override;
    void tablesClicked(long row, const QString& objectKind) override;
    QString tablesDefinition() const override;
    QString tableAt(long row) const override;
};
