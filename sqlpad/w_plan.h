#pragma once
// The plan of the SQL Workspace's statement, as the database explains it: a tree of its steps with
// the estimated rows and, after a run with Analyze, the actual rows, loops and time of each, the
// slowest steps marked. The plan can be copied as text and printed.
#include "platform/db/plan.h"

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

class w_plan : public QDialog {
    Q_OBJECT
public:
    // The figures beside the step, what it works on (often long) last.
    enum Column { Operation, EstimatedRows, ActualRows, Loops, TimeMs, SelfMs, Detail, ColumnCount };

    explicit w_plan(QWidget* parent);

    QLabel* st_statement = nullptr;
    QTreeWidget* tv_plan = nullptr;
    QPlainTextEdit* mle_notes = nullptr;  // the database's own words on the plan
    QPushButton* cb_copy = nullptr;
    QPushButton* cb_print = nullptr;
    QPushButton* cb_close = nullptr;

    // Shows plan, explained for statement.
    void showPlan(const QString& statement, const db::Plan& plan);
    const db::Plan& plan() const { return m_plan; }
    // What Copy puts on the clipboard and Print prints: the statement, then the plan as text.
    QString planText() const;

private:
    db::Plan m_plan;
    QString m_statement;
};
