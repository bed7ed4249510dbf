/*
 * Creates the child controls of the table view's window, connects their clicks and Enter keys, and
 * arranges them. The constructor calls buildControls first, because buildLayout only places the
 * pointers that buildControls has filled. Every control has the window as its parent, so the
 * window deletes them all. Clicks on the table list and on cb_rows reach virtual handlers, where a
 * descendant can step in, while Enter in a field goes through cb_retrieve like a mouse click.
 */
#include "platform/grid/data_window.h"
#include "sheets/query_grid.h"
#include "sheets/sheet_controls.h"
#include "tables/w_tbl_view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using sheet_controls::makeButton;
using sheet_controls::makeGrid;
using sheet_controls::makeText;

namespace {

// The label has to exist already, so each call below follows the makeText of its own label.
QLineEdit* makeEdit(QWidget* parent, const char* name, QLabel* label)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    label->setBuddy(edit);
    return edit;
}
}  // namespace

void w_tbl_view::buildControls()
{
    dw_rows = makeGrid(this, "dw_rows", tr("Rows in the table"));
    // At most three text lines high: a font 16 pixels high caps the grid at 48. The font is
    // measured now, so a later font change leaves the cap as it is.
    dw_rows->setMaximumHeight(fontMetrics().height() * 3);
    st_4 = makeText(this, "st_4", tr("Sort:"));
    sle_sort = makeEdit(this, "sle_sort", st_4);
    st_2 = makeText(this, "st_2", tr("Column(s):"));
    sle_1 = makeEdit(this, "sle_1", st_2);
    st_1 = makeText(this, "st_1", query_grid::kRowsRetrieved);
    st_result = makeText(this, "st_result");
    st_result->hide();
    cb_stop = makeButton(this, "cb_stop", tr("&Stop"));
    st_retrieved = makeText(this, "st_retrieved");
    st_retrieved->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    st_retrieved->setMinimumWidth(70);
    st_retrieved->setAccessibleDescription(tr("Rows retrieved"));
    st_preview = makeText(this, "st_preview", tr("First"));
    st_preview->setStyleSheet(QStringLiteral("color: red"));
    // Hidden explicitly, so showing the window does not reveal it. resetChoice shows it for a new
    // choice, and ue_retrieve sets it from ib_preview.
    st_preview->hide();
    cb_rows = makeButton(this, "cb_rows", tr("Rows in the &table"));
    dw_tables = makeGrid(this, "dw_tables", tr("Table list"));
    // Its highlight is the table chosen, which the window keeps.
    dw_tables->setMouseSelection(false);
    st_3 = makeText(this, "st_3", tr("Criteria:"));
    sle_restriction = makeEdit(this, "sle_restriction", st_3);
    cb_retrieve = makeButton(this, "cb_retrieve", tr("&Retrieve"));
    dw_1 = makeGrid(this, "dw_1", tr("Result"));
    cb_close = makeButton(this, "cb_close", tr("&Close"));

    // The lambda calls the virtual method, so a descendant's override gets the click.
    connect(dw_tables, &grid::DataWindow::gridClicked, this,
        [this](long row, const QString& kind) { tablesClicked(row, kind); });
    connect(cb_rows, &QPushButton::clicked, this, [this] { rowsClicked(); });
    wire();
    connect(cb_close, &QPushButton::clicked, this, &w_tbl_view::closeSheet);
    // A plain widget has no default button: Enter in any of the three fields presses Retrieve.
    for (QLineEdit* edit : { sle_1, sle_restriction, sle_sort })
        connect(edit, &QLineEdit::returnPressed, cb_retrieve, &QPushButton::click);
}

void w_tbl_view::buildLayout()
{
    auto* top = new QHBoxLayout;
    top->addWidget(cb_rows);
    top->addWidget(dw_rows, 1);
    // Spare width goes one part to the count grid and two parts to this gap, which pushes the
    // labels to the right edge.
    top->addStretch(2);
    top->addWidget(st_preview);
    top->addWidget(st_retrieved);
    top->addWidget(st_1);
    top->addWidget(st_result);

    auto* middle = new QHBoxLayout;
    middle->addWidget(dw_tables, 1);
    middle->addWidget(dw_1, 2);

    auto* fields = new QGridLayout;
    fields->addWidget(st_2, 0, 0, Qt::AlignRight);
    fields->addWidget(sle_1, 0, 1);
    fields->addWidget(st_3, 1, 0, Qt::AlignRight);
    fields->addWidget(sle_restriction, 1, 1);
    fields->addWidget(st_4, 2, 0, Qt::AlignRight);
    fields->addWidget(sle_sort, 2, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(fields, 1);
    bottom->addStretch();
    bottom->addWidget(cb_retrieve, 0, Qt::AlignBottom);
    bottom->addWidget(cb_stop, 0, Qt::AlignBottom);
    bottom->addWidget(cb_close, 0, Qt::AlignBottom);

    // Built on the window itself, this layout takes over the three rows, so none is deleted by
    // hand. Only the middle row stretches, so extra height goes to the two grids.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);

    // Each call starts from the control the previous one ended with. Without this chain Tab would
    // follow the order of creation, with dw_rows first.
    setTabOrder(dw_tables, cb_rows);
    setTabOrder(cb_rows, dw_rows);
    setTabOrder(dw_rows, dw_1);
    setTabOrder(dw_1, cb_stop);
    setTabOrder(cb_stop, sle_1);
    setTabOrder(sle_1, sle_restriction);
    setTabOrder(sle_restriction, sle_sort);
    setTabOrder(sle_sort, cb_retrieve);
    setTabOrder(cb_retrieve, cb_close);
    resize(1000, 520);
}
