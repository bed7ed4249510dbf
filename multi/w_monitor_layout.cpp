#include "multi/w_monitor.h"
#include "platform/grid/data_window.h"
#include "platform/runtime/runtime.h"
#include "sheets/sheet_controls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using sheet_controls::makeButton;
using sheet_controls::makeGrid;
using sheet_controls::makeText;

namespace {
QLabel* makeCount(QWidget* parent, const char* name, const QString& what)
{
    QLabel* count = makeText(parent, name);
    QFont bold = count->font();
    bold.setBold(true);
    count->setFont(bold);
    count->setAutoFillBackground(true);
    count->setStyleSheet(QStringLiteral("background: silver"));
    count->setMinimumWidth(60);
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    count->setAccessibleDescription(what);
    return count;
}
}  // namespace

void w_monitor::buildControls()
{
    st_1 = makeCount(this, "st_1", tr("Rows of the master table"));
    st_5 = makeCount(this, "st_5", tr("Rows of the fourth related table"));
    st_4 = makeCount(this, "st_4", tr("Rows of the third related table"));
    st_3 = makeCount(this, "st_3", tr("Rows of the second related table"));
    st_2 = makeCount(this, "st_2", tr("Rows of the first related table"));
    st_table_1 = makeText(this, "st_table_1");
    st_table_2 = makeText(this, "st_table_2");
    st_table_3 = makeText(this, "st_table_3");
    st_table_4 = makeText(this, "st_table_4");
    st_table_5 = makeText(this, "st_table_5");
    cb_report = makeButton(this, "cb_report", tr("Report"));
    dw_5 = makeGrid(this, "dw_5", tr("Fourth related table"));
    dw_4 = makeGrid(this, "dw_4", tr("Third related table"));
    dw_3 = makeGrid(this, "dw_3", tr("Second related table"));
    dw_2 = makeGrid(this, "dw_2", tr("First related table"));
    dw_1 = makeGrid(this, "dw_1", tr("Master table"));

    connect(dw_1, &grid::DataWindow::gridClicked, this, [this](long row) { masterClicked(row); });
    for (grid::DataWindow* dw : relatedGrids())
        connect(dw, &grid::DataWindow::gridClicked, this, [this, dw] { is_dw = dw->objectName(); });
    connect(cb_report, &QPushButton::clicked, this, [this] { ue_print(); });
}

namespace {
// A related grid's count, then the name of its table.
QHBoxLayout* headOf(QLabel* count, QLabel* table)
{
    auto* head = new QHBoxLayout;
    head->addWidget(count);
    head->addWidget(table, 1);
    return head;
}
}  // namespace

void w_monitor::buildLayout()
{
    auto* master = new QVBoxLayout;
    master->addWidget(st_table_1);
    master->addWidget(dw_1, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(master, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(st_1);
    side->addStretch();
    side->addWidget(cb_report);
    top->addLayout(side);

    auto* related = new QGridLayout;
    related->addLayout(headOf(st_2, st_table_2), 0, 0);
    related->addLayout(headOf(st_3, st_table_3), 0, 1);
    related->addWidget(dw_2, 1, 0);
    related->addWidget(dw_3, 1, 1);
    related->addLayout(headOf(st_4, st_table_4), 2, 0);
    related->addLayout(headOf(st_5, st_table_5), 2, 1);
    related->addWidget(dw_4, 3, 0);
    related->addWidget(dw_5, 3, 1);
    related->setRowStretch(1, 1);
    related->setRowStretch(3, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 3);
    layout->addLayout(related, 8);

    setTabOrder(cb_report, dw_1);
    setTabOrder(dw_1, dw_5);
    setTabOrder(dw_5, dw_4);
    setTabOrder(dw_4, dw_3);
    setTabOrder(dw_3, dw_2);
    resize(1100, 760);
}
