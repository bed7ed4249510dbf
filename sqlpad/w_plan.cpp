/*
 * Shows a statement's execution plan as a tree of steps with their figures, and the plan's notes
 * below it. showPlan() keeps a copy of the statement and the plan, then builds the tree in one
 * pass over the nodes, marking the slowest steps. Copy and Print both work from planText(), which
 * is made from those copies and not from the tree. showPlan() can be called again on the same
 * dialog, since it clears the tree and sets the columns and notes anew.
 */
#include "sqlpad/w_plan.h"

#include "sheets/grid_printing.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// A negative value stands for a figure the plan does not have and leaves the cell empty. Whole
// numbers show without decimals, others with three: 1500.0 gives 1500 and 0.25 gives 0.250.
QString figure(double value)
{
    if (value < 0)
        return {};
    return value == double(qint64(value)) ? QString::number(qint64(value)) : QString::number(value, 'f', 3);
}
}  // namespace

w_plan::w_plan(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("w_plan"));
    setWindowTitle(tr("Explain Plan"));
    st_statement = new QLabel(this);
    st_statement->setObjectName(QStringLiteral("st_statement"));
    st_statement->setWordWrap(true);
    // Otherwise the label could take a statement containing tags for rich text and not show it as
    // written.
    st_statement->setTextFormat(Qt::PlainText);
    tv_plan = new QTreeWidget(this);
    tv_plan->setObjectName(QStringLiteral("tv_plan"));
    tv_plan->setAccessibleName(tr("Plan"));
    tv_plan->setColumnCount(ColumnCount);
    // Labels go by position, so their order must follow the column enum that showPlan() fills the
    // cells by.
    tv_plan->setHeaderLabels(
        { tr("Step"), tr("Est. rows"), tr("Actual rows"), tr("Loops"), tr("Time ms"), tr("Self ms"), tr("On") });
    tv_plan->setAlternatingRowColors(true);
    mle_notes = new QPlainTextEdit(this);
    mle_notes->setObjectName(QStringLiteral("mle_notes"));
    mle_notes->setReadOnly(true);
    mle_notes->setAccessibleName(tr("Plan notes"));
    mle_notes->setLineWrapMode(QPlainTextEdit::NoWrap);
    mle_notes->setMaximumHeight(140);
    QFont fixed = mle_notes->font();
    fixed.setFamily(QStringLiteral("monospace"));
    mle_notes->setFont(fixed);
    cb_copy = new QPushButton(tr("&Copy"), this);
    cb_copy->setObjectName(QStringLiteral("cb_copy"));
    cb_copy->setToolTip(tr("Copy the plan as text"));
    cb_print = new QPushButton(tr("&Print"), this);
    cb_print->setObjectName(QStringLiteral("cb_print"));
    cb_close = new QPushButton(tr("Cl&ose"), this);
    cb_close->setObjectName(QStringLiteral("cb_close"));
    connect(cb_copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(planText()); });
    connect(cb_print, &QPushButton::clicked, this, [this] { (void)grid_printing::printText(planText()); });
    connect(cb_close, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cb_copy);
    buttons->addWidget(cb_print);
    buttons->addWidget(cb_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(st_statement);
    layout->addWidget(tv_plan, 1);
    layout->addWidget(mle_notes);
    layout->addLayout(buttons);
    resize(860, 460);
}

void w_plan::showPlan(const QString& statement, const db::Plan& plan)
{
    // The buttons need both after this call has returned. The statement is kept with its line
    // breaks, while the label gets it with each run of white space reduced to one blank.
    m_plan = plan;
    m_statement = statement;
    st_statement->setText(statement.simplified());
    tv_plan->clear();
    const std::vector<int> slow = plan.slowest();
    std::vector<QTreeWidgetItem*> items;
    for (size_t i = 0; i < plan.nodes.size(); ++i) {
        const db::PlanNode& n = plan.nodes[i];
        // items[i] belongs to plan.nodes[i], so a parent must come before its children. At node 2,
        // two items exist: parent 0 puts it under items[0], while parent -1 or 5 makes it a
        // top-level step.
        QTreeWidgetItem* parent = n.parent >= 0 && size_t(n.parent) < items.size() ? items[size_t(n.parent)] : nullptr;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tv_plan);
        item->setText(Operation, n.operation);
        item->setText(Detail, n.detail);
        item->setToolTip(Detail, n.detail);
        item->setText(EstimatedRows, figure(n.estimatedRows));
        item->setText(ActualRows, figure(n.actualRows));
        item->setText(Loops, figure(n.loops));
        item->setText(TimeMs, figure(n.totalMs));
        item->setText(SelfMs, figure(n.selfMs));
        // Relies on the figure columns standing next to each other in the enum, from EstimatedRows
        // to SelfMs.
        for (int c = EstimatedRows; c <= SelfMs; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        // slowest() gives node indexes, and the position in that list is the rank: with {4, 1},
        // node 4 is marked slowest 1 and node 1 slowest 2.
        const auto rank = std::find(slow.begin(), slow.end(), int(i));
        if (rank != slow.end()) {
            // Marked in words as well as in colour, for a reader that sees no colour.
            item->setText(SelfMs, figure(n.selfMs) + tr(" (slowest %1)").arg(rank - slow.begin() + 1));
            for (int c = 0; c < ColumnCount; ++c) {
                item->setBackground(c, QColor(255, 220, 200));
                QFont bold = item->font(c);
                bold.setBold(true);
                item->setFont(c, bold);
            }
        }
        items.push_back(item);
    }
    tv_plan->expandAll();
    // Done after expanding, so that the nested steps count towards the widths too.
    for (int c = 0; c < ColumnCount; ++c)
        tv_plan->resizeColumnToContents(c);
    // Set on every call, in both directions, because a plan with measured figures may follow one
    // without them in the same dialog.
    tv_plan->setColumnHidden(ActualRows, !plan.analyzed);
    tv_plan->setColumnHidden(Loops, !plan.analyzed);
    tv_plan->setColumnHidden(TimeMs, !plan.analyzed);
    tv_plan->setColumnHidden(SelfMs, !plan.analyzed);
    mle_notes->setPlainText(plan.notes.join(QLatin1Char('\n')));
    mle_notes->setVisible(!plan.notes.isEmpty());
    // Gives the keyboard a step to start from; a plan without nodes has none to select.
    if (tv_plan->topLevelItemCount() > 0)
        tv_plan->setCurrentItem(tv_plan->topLevelItem(0));
}

QString w_plan::planText() const { return m_statement + QStringLiteral("\n\n") + m_plan.asText(); }
