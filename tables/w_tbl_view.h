#pragma once
// The table views' base sheet: a list of one connection's tables, a result grid for the chosen
// table (optionally some columns, restricted and sorted), the table's row count, preview and stop
// handling, and the answers to the frame's Save, Print, Insert, Delete and SQL Workspace commands.
// Abstract: the descendants supply the list's stored definition and the table a list row names.
#include "sheets/data_sheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

class w_tbl_view : public DataSheet {
    Q_OBJECT
public:
    grid::DataWindow* dw_rows = nullptr;
    QLabel* st_4 = nullptr;
    QLineEdit* sle_sort = nullptr;
    QLabel* st_2 = nullptr;
    QLineEdit* sle_1 = nullptr;
    QPushButton* cb_rows = nullptr;
    grid::DataWindow* dw_tables = nullptr;
    QLabel* st_3 = nullptr;
    QLineEdit* sle_restriction = nullptr;

    QString is_tbl_name;
    QString is_old_name;

    Q_INVOKABLE void ue_retrieve() override;
    Q_INVOKABLE virtual void ue_print();
    // File > Print Preview...: the same printout, shown first.
    Q_INVOKABLE void ue_printpreview();
    Q_INVOKABLE virtual void ue_initialize();
    Q_INVOKABLE virtual void ue_sqlpad();

    // Whether the window still asks whether its connection answers, before its table list is
    // retrieved.
    bool isCheckingConnection() const { return m_checkingConnection; }

    // Counts and previews the table (as a statement writes it) once the list is in, as a click on
    // its row would; a table the list lacks is chosen by name alone.
    Q_INVOKABLE void showTable(const QString& nameInStatement);

protected:
    // Reads the opener's record from the message; the open handling runs once the sheet is placed.
    explicit w_tbl_view(QWidget* parent = nullptr);

    // The open handling: record, slot, title, then ue_initialize.
    virtual void open();
    // The table list is in (rows, or -1 after its error box): the window is ready.
    virtual void tablesListed(long rows);
    // The table list's click (row from 1, 0 for none; kind "text" for a heading).
    virtual void tablesClicked(long row, const QString& objectKind);
    // cb_rows: the chosen table's row count in dw_rows.
    virtual void rowsClicked();
    // The count, arriving while the window goes on; counted runs once it has ended (stopped
    // included), not when the window closed meanwhile.
    void countRows(const std::function<void()>& counted);

    // The stored definition of the table list (a resource path).
    virtual QString tablesDefinition() const = 0;
    // The table a row of the list names, as statements write it.
    virtual QString tableAt(long row) const = 0;

    // The descendants' list click after the base handler: counts and previews the clicked table,
    // or clears the choice when its row was selected already.
    void chooseFromList(long row, const QString& objectKind);
    // Closes the sheet (its frame, inside the frame's sheet area).
    void closeSheet();
    // False once the sheet has closed, also while its deletion is still pending.
    bool isOpen() const { return !m_closed; }

    // Stop also ends the count; closing also ends the list's and the count's retrievals.
    void stopClicked() override;
    void sheetClosing() override;

private:
    void buildControls();
    void buildLayout();
    void previewTable(long row);
    void previewNamed(const QString& table);
    // A new choice starts with no criteria, no sort, no column list, and the preview mark.
    void resetChoice();
    void showWantedTable();
    void showStoppedChoice();
    // Whether the count grid says the table holds more rows than the preview shows.
    bool countExceedsPreview(long rows) const;

    bool m_closed = false;
    bool m_checkingConnection = false;
    bool m_listed = false;
    QString m_wantedTable;  // asked for before the list was in
};
