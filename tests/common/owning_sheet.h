#pragma once
// The smallest sheet that owns a transaction on a connection: a grid (the base asks about its
// edits first) and the handle, titled as the window that owns it is named to others.
#include "platform/db/connection.h"
#include "platform/db/transaction.h"
#include "platform/grid/data_window.h"
#include "sheets/data_sheet.h"

namespace ui {

class OwningSheet : public DataSheet {
public:
    explicit OwningSheet(db::Connection& conn, const QString& title = QStringLiteral("SQL Script 1"))
    {
        setWindowTitle(title);
        dw_1 = new grid::DataWindow(this);
        m_transaction = conn.begin(this, windowTitle());
    }
    db::Transaction& transaction() { return m_transaction; }
    // Nothing to retrieve: the sheet is here for its transaction.
    void ue_retrieve() override { }

protected:
    db::Transaction* ownedTransaction() override { return &m_transaction; }

private:
    db::Transaction m_transaction;
};

}  // namespace ui
