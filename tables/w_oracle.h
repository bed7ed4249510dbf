#pragma once
// The Single Table View: the connected user's tables from the catalog view cat; a click on a
// table counts its rows and previews its first five.
#include "tables/w_tbl_view.h"

class w_oracle : public w_tbl_view {
    Q_OBJECT
public:
    explicit w_oracle(QWidget* parent = nullptr);

protected:
    void tablesClicked(long row, const QString& objectKind) override;
    QString tablesDefinition() const override;
    QString tableAt(long row) const override;
};
