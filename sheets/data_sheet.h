#pragma once
// What the SQL Workspace and the table views share: a result grid (dw_1) with its count
// (st_retrieved, st_1), preview mark (st_preview), Retrieve, Stop and Close buttons, the stop and
// preview flags and the opener's record; the per-row rule of their retrievals, and their answers to
// the frame's Save, Insert and Delete. The windows make the controls and lay them out; wire() then
// connects what is the same in both.
#include "connect/str_sqlca.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

class SheetLogon;
namespace db {
class Transaction;
}
namespace grid {
class DataWindow;
}

class DataSheet : public QWidget {
    Q_OBJECT
public:
    QLabel* st_preview = nullptr;
    QLabel* st_retrieved = nullptr;
    QLabel* st_1 = nullptr;
    // Beside the count: what the rows shown are when they are not the whole answer of the last
    // statement (stopped, or the rows of an earlier one after this one failed); hidden otherwise.
    QLabel* st_result = nullptr;
    grid::DataWindow* dw_1 = nullptr;
    QPushButton* cb_stop = nullptr;
    QPushButton* cb_retrieve = nullptr;
    QPushButton* cb_close = nullptr;

    str_sqlca istr_sqlca;
    bool ib_stop = false;
    bool ib_preview = false;

    // The logon the sheet was opened on (see SheetLogon): once it is gone, Retrieve and Save are
    // refused with a box that says so.
    SheetLogon* logon() const { return m_logon; }

    // Runs the sheet's statement into dw_1: the Retrieve button's work once it is allowed.
    Q_INVOKABLE virtual void ue_retrieve() = 0;
    // Saves dw_1's changes on the sheet's slot (query_grid::saveChanges), refused once the logon
    // the sheet was opened on is gone.
    Q_INVOKABLE virtual void ue_save();
    // A new row in dw_1, scrolled to and focused.
    Q_INVOKABLE virtual void ue_insert();
    // Deletes dw_1's current row; nothing without one.
    Q_INVOKABLE virtual void ue_delete();

    // The per-row rule of dw_1's retrievals: 1 stops after this row, 0 goes on. Stop (ib_stop) ends
    // it; a preview (ib_preview) shows its mark and ends after the fifth row; the count follows.
    int perRowRule(long row);

protected:
    explicit DataSheet(QWidget* parent = nullptr);

    // Once the controls exist: the per-row rule and the pointer on dw_1, Retrieve, Stop, Esc, and
    // the grid's own Insert and Delete requests, through the (virtual) events.
    void wire();
    // Esc: first closes what is open inside the sheet (a grid's find bar or filter; an open cell
    // editor and a popup take their Esc before it comes here), and only then presses Close.
    void escapePressed();
    // The Retrieve button: refused while the connection works or once the sheet's logon is gone;
    // once unsaved edits are settled
    // ("Save changes?"), clears the count, lowers the flags and runs ue_retrieve.
    void retrieveClicked();
    // The Stop button: ib_stop, and whatever dw_1 waits for is cancelled. A sheet with more to
    // stop adds to it.
    virtual void stopClicked();
    // The count of a finished retrieval: the rows retrieved, or after a failed fetch (-1) the rows
    // kept, with st_1 saying the fetch failed.
    void showCount(long rows);
    // After a statement that failed before any row of its own: the rows still shown are the
    // previous one's, and st_result says so.
    void showNotBuilt();
    // Closing: asks "Save changes?" first, then what becomes of the sheet's own open transaction
    // (transaction_close); once the sheet may close, sheetClosing() runs and dw_1's waits end.
    void closeEvent(QCloseEvent* event) override;
    // The transaction the sheet owns, if it holds one; nullptr for none.
    virtual db::Transaction* ownedTransaction() { return nullptr; }
    // What the owned transaction holds, for the question on closing ("4 statements, 5 rows
    // changed"); empty when the window counts nothing.
    virtual QString pendingWords() const { return {}; }
    // The connection and what is pending on it, as the closing question names them.
    QString pendingOn() const;
    virtual void sheetClosing() { }
    // Focus leaving Stop stops as a click does (the platform's Stop button did).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SheetLogon* m_logon = nullptr;  // child of the sheet, made by wire()
};
