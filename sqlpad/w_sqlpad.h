#pragma once
// The SQL Workspace: the user's own SELECT statement, run on the sheet's slot, with its rows in an
// editable grid, the row count and the seconds the fetch took.
#include "connect/str_sqlca.h"
#include "sheets/query_grid.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

namespace grid {
class DataWindow;
}

class w_sqlpad : public QWidget {
    Q_OBJECT
public:
    explicit w_sqlpad(QWidget* parent = nullptr);

    QLabel* st_3 = nullptr;
    QPushButton* cb_1 = nullptr;
    QPlainTextEdit* mle_1 = nullptr;
    QLabel* st_time = nullptr;
    QLabel* st_preview = nullptr;
    QLabel* st_retrieved = nullptr;
    QLabel* st_1 = nullptr;
    grid::DataWindow* dw_1 = nullptr;
    QPushButton* cb_stop = nullptr;
    QPushButton* cb_retrieve = nullptr;
    QPushButton* cb_close = nullptr;

    str_sqlca istr_sqlca;
    bool ib_stop = false;
    bool ib_preview = false;

    Q_INVOKABLE void ue_retrieve();
    Q_INVOKABLE void ue_save();
    Q_INVOKABLE void ue_print();
    Q_INVOKABLE void ue_initialize();
    Q_INVOKABLE void ue_saveas();
    Q_INVOKABLE void ue_insert();
    Q_INVOKABLE void ue_delete();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildLayout();
    void retrieveClicked();
    // After a statement the database refused: the editor's cursor where the error lies.
    void showErrorPosition(const QString& sql);
    void showElapsed(qint64 milliseconds);
    // The retrieval protocol's controls and flags of this sheet.
    query_grid::Protocol protocol();
};
