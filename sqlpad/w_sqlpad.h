#pragma once
// The SQL Workspace: the user's own SELECT statement, run on the sheet's slot, with its rows in an
// editable grid, the row count and the seconds the fetch took.
#include "sheets/data_sheet.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

class w_sqlpad : public DataSheet {
    Q_OBJECT
public:
    explicit w_sqlpad(QWidget* parent = nullptr);

    QLabel* st_3 = nullptr;
    QPushButton* cb_1 = nullptr;
    QPlainTextEdit* mle_1 = nullptr;
    QLabel* st_time = nullptr;

    Q_INVOKABLE void ue_retrieve();
    Q_INVOKABLE void ue_print();
    Q_INVOKABLE void ue_initialize();
    Q_INVOKABLE void ue_saveas();

private:
    void buildControls();
    void buildLayout();
    // After a statement the database refused: the editor's cursor where the error lies.
    void showErrorPosition(const QString& sql);
    void showElapsed(qint64 milliseconds);
};
