#pragma once
// The Multi-Table View's relation window ("Table selection"): a master table, related tables and,
// for each related table, the column pair that joins it to the master. OK hands the relation to
// the monitor. Both table lists show one retrieval of the catalog view cat.
#include "connect/str_sqlca.h"
#include "multi/str_tbl_cols.h"
#include "platform/grid/data_window.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <functional>

class column_dropdown;

class SheetLogon;

class w_tbl_sel : public QWidget {
    Q_OBJECT
public:
    explicit w_tbl_sel(QWidget* parent = nullptr);

    QPushButton* cb_cancel = nullptr;
    QPushButton* cb_ok = nullptr;
    column_dropdown* ddlb_2 = nullptr;
    column_dropdown* ddlb_1 = nullptr;
    QLabel* st_3 = nullptr;
    grid::DataWindow* dw_1 = nullptr;
    QLabel* st_2 = nullptr;
    QLabel* st_1 = nullptr;
    grid::DataWindow* dw_col_2 = nullptr;
    grid::DataWindow* dw_col_1 = nullptr;
    grid::DataWindow* dw_tbl_2 = nullptr;
    grid::DataWindow* dw_tbl_1 = nullptr;

    str_tbl_cols istr_tables;
    long il_index = 0;
    int h1 = 0, y1 = 0;
    int h2 = 0, y2 = 0;
    str_sqlca istr_sqlca;

    Q_INVOKABLE void ue_create_dw(const QString& as_tbl_name);
    Q_INVOKABLE void ue_get_columns(grid::DataWindow* as_dw);
    Q_INVOKABLE void ue_relate();
    Q_INVOKABLE void ue_ok();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // ue_create_dw without waiting: created runs once dw_1 is built from the table, or emptied
    // after the failure's box; not when the window went away meanwhile.
    void createThen(const QString& table, std::function<void()> created);
    void buildControls();
    void buildLayout();
    void open();
    void masterClicked(long row);
    void relatedClicked(long row);
    // Whether the related table added last still waits for its relation.
    bool relationPending() const;
    // A click on the pending related table itself: it leaves the record and its columns the lists.
    void takeOutPending(long row);
    void columnClicked(grid::DataWindow* list, column_dropdown* dropdown, long row);
    QString tableAt(grid::DataWindow* list, long row) const;
    // The focus enlargement of a table list: taller and over its heading and drop-down while it
    // holds the focus, back to its designed place when it loses it.
    void enlarge(grid::DataWindow* list);
    void shrink(grid::DataWindow* list);
    // The focus arrives before the click that brought it: growing at once would move the rows
    // under the pointer, so the list grows once the click is handled, unless the click took a
    // table and shrank it meanwhile.
    void enlargeLater(grid::DataWindow* list);

    QPointer<grid::DataWindow> m_toEnlarge;
    SheetLogon* m_logon = nullptr;  // the logon the window was opened on; a child of it
};
