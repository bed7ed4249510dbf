#pragma once
// The Related Table Monitor: the master table across the top and up to four related tables in two
// by two below it. Clicking a master row fills each related grid with the rows of its table that
// match that row, as the relation record says; Report (or the frame's Print) prints the related grid
// clicked last under a dated heading and the condition that filled it.
#include "multi/str_tbl_cols.h"
#include "platform/runtime/pointer.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <memory>

namespace grid {
class DataWindow;
}

class SheetLogon;

class w_monitor : public QWidget {
    Q_OBJECT
public:
    explicit w_monitor(QWidget* parent = nullptr);

    QLabel* st_1 = nullptr;
    QLabel* st_5 = nullptr;
    QLabel* st_4 = nullptr;
    QLabel* st_3 = nullptr;
    QLabel* st_2 = nullptr;
    // The table each grid shows, above it.
    QLabel* st_table_1 = nullptr;
    QLabel* st_table_2 = nullptr;
    QLabel* st_table_3 = nullptr;
    QLabel* st_table_4 = nullptr;
    QLabel* st_table_5 = nullptr;
    QPushButton* cb_report = nullptr;
    grid::DataWindow* dw_5 = nullptr;
    grid::DataWindow* dw_4 = nullptr;
    grid::DataWindow* dw_3 = nullptr;
    grid::DataWindow* dw_2 = nullptr;
    grid::DataWindow* dw_1 = nullptr;

    QString is_dw;
    string_array is_relation;
    str_tbl_cols istr_tables;

    // The related grids: numbers 2 to 5.
    static constexpr int kFirstRelated = 2;
    static constexpr int kLastRelated = 5;

    Q_INVOKABLE void ue_update();
    Q_INVOKABLE void ue_print();
    Q_INVOKABLE void ue_report();
    Q_INVOKABLE void ue_update_evts();
    Q_INVOKABLE void ue_initialize();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildLayout();
    void masterClicked(long row);
    // After the master's rows are in: sorted, counted, the related grids built without rows.
    void masterRetrieved(long rows);
    // Empties the related grids and fills them for the master row. A filling started before stops
    // where it is: its statements would end the new one's retrievals on a connection that streams
    // one statement at a time.
    void startFilling(long row);
    // Fills the related grids from the index-th related table of the record on, one after another,
    // for the master row; "Ready" when the last is filled. busy lives as long as the filling; a
    // later filling (serial) ends this one.
    void fillRelatedFrom(size_t index, long row, quint64 serial, const std::shared_ptr<rt::BusyPointer>& busy);
    // Fills the related grid of that number (none above 5) for the master row, then runs filled;
    // not after the "Error reading table" box, nor once a later filling has begun.
    void fillRelated(int number, int position, long row, quint64 serial, const std::function<void()>& filled);
    // Rows, counts and conditions of every related grid gone, so that no grid shows rows of the
    // master row highlighted before while this one's are read or after a table fails.
    void emptyRelatedGrids();
    // Builds dw from sql without waiting; built runs once it is built, and a failure is reported
    // as an error reading table, after which failed runs (when given).
    void buildGrid(grid::DataWindow* dw, const QString& sql, const QString& table, std::function<void()> built,
        std::function<void()> failed = {});
    // The related grids from the index-th on, one after another, with no rows yet; a master row
    // clicked meanwhile fills them once they are built.
    void buildRelatedFrom(size_t index);
    void relatedBuildsEnded();
    grid::DataWindow* relatedGrid(int number) const;
    QLabel* countText(int number) const;
    // Names each grid's table above it (master, then the related ones in the record's order).
    void nameTables();
    QList<grid::DataWindow*> relatedGrids() const;
    bool isOpen() const { return !m_closed; }

    bool m_closed = false;
    bool m_relatedBuilt = false;  // the related grids' first builds have ended
    long m_clickedWhileBuilding = 0;  // the master row to fill for once they have
    quint64 m_fillSerial = 0;  // the filling under way
    SheetLogon* m_logon = nullptr;  // the logon the window was opened on; a child of it
};
