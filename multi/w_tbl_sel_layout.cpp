#include "multi/column_dropdown.h"
#include "multi/w_tbl_sel.h"
#include "platform/grid/data_window.h"
#include "platform/runtime/runtime.h"
#include "sheets/sheet_controls.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

using sheet_controls::makeButton;
using sheet_controls::makeGrid;
using sheet_controls::makeText;

namespace {
// The table lists' designed height, in rows, and how much taller a list grows with the focus.
constexpr int kListRows = 8;
constexpr double kEnlargement = 1.5;

int heightForRows(const grid::DataWindow* list, int rows)
{
    return list->verticalHeader()->defaultSectionSize() * rows + list->horizontalHeader()->sizeHint().height()
        + 2 * list->frameWidth();
}
}  // namespace

void w_tbl_sel::buildControls()
{
    cb_cancel = makeButton(this, "cb_cancel", tr("&Cancel"));
    cb_ok = makeButton(this, "cb_ok", tr("&OK"));
    ddlb_2 = new column_dropdown(this, "ddlb_2");
    ddlb_2->setAccessibleName(tr("Related column"));
    ddlb_1 = new column_dropdown(this, "ddlb_1");
    ddlb_1->setAccessibleName(tr("Master column"));
    st_3 = makeText(this, "st_3", QStringLiteral("="));
    QFont sign = st_3->font();
    sign.setPointSize(14);
    st_3->setFont(sign);
    dw_1 = makeGrid(this, "dw_1", tr("Column source"));
    dw_1->hide();
    st_2 = makeText(this, "st_2", tr("Related Table(s)"));
    st_1 = makeText(this, "st_1", tr("Master Table"));
    dw_col_2 = makeGrid(this, "dw_col_2", tr("Columns of the related table"));
    dw_col_1 = makeGrid(this, "dw_col_1", tr("Columns of the master table"));
    dw_tbl_2 = makeGrid(this, "dw_tbl_2", tr("Related tables"));
    dw_tbl_1 = makeGrid(this, "dw_tbl_1", tr("Master table"));
    // Their highlights are the tables and columns chosen, which the window keeps.
    for (grid::DataWindow* dw : { dw_col_1, dw_col_2, dw_tbl_1, dw_tbl_2 })
        dw->setMouseSelection(false);
    st_1->setBuddy(dw_tbl_1);
    st_2->setBuddy(dw_tbl_2);

    for (grid::DataWindow* list : { dw_tbl_1, dw_tbl_2 }) {
        const rt::Result made = list->createFromStored(QStringLiteral(":/tables/d_tables_oracle.vdw"));
        Q_ASSERT_X(made.ok(), "w_tbl_sel", qPrintable(made.error()));
        list->setFixedHeight(heightForRows(list, kListRows));
        list->installEventFilter(this);
    }
    for (grid::DataWindow* columns : { dw_col_1, dw_col_2 }) {
        const rt::Result made = columns->createFromStored(QStringLiteral(":/multi/d_col_names.vdw"));
        Q_ASSERT_X(made.ok(), "w_tbl_sel", qPrintable(made.error()));
    }
    ddlb_1->setSource(dw_col_1);
    ddlb_2->setSource(dw_col_2);
    h1 = dw_tbl_1->height();
    y1 = dw_tbl_1->y();
    h2 = dw_tbl_2->height();
    y2 = dw_tbl_2->y();

    connect(cb_ok, &QPushButton::clicked, this, [this] { rt::raise(this, "ue_ok"); });
    connect(cb_cancel, &QPushButton::clicked, this, [this] { rt::closeSheet(this); });
    // activated: the user's own choice; a choice made by a column-list click relates by itself.
    for (column_dropdown* dropdown : { ddlb_1, ddlb_2 })
        connect(dropdown, &QComboBox::activated, this, [this] { rt::raise(this, "ue_relate"); });
    connect(dw_col_1, &grid::DataWindow::gridClicked, this, [this](long row) { columnClicked(dw_col_1, ddlb_1, row); });
    connect(dw_col_2, &grid::DataWindow::gridClicked, this, [this](long row) { columnClicked(dw_col_2, ddlb_2, row); });
    connect(dw_tbl_1, &grid::DataWindow::gridClicked, this, [this](long row) { masterClicked(row); });
    connect(dw_tbl_2, &grid::DataWindow::gridClicked, this, [this](long row) { relatedClicked(row); });
    // A plain widget has no default or cancel button: Enter is OK, Esc is Cancel.
    for (int key : { Qt::Key_Return, Qt::Key_Enter }) {
        auto* enter = new QShortcut(QKeySequence(key), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(enter, &QShortcut::activated, cb_ok, &QPushButton::click);
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, cb_cancel, &QPushButton::click);
}

void w_tbl_sel::buildLayout()
{
    auto* master = new QVBoxLayout;
    master->addWidget(st_1, 0, Qt::AlignHCenter);
    master->addWidget(dw_tbl_1);
    auto* masterColumn = new QHBoxLayout;
    masterColumn->addWidget(ddlb_1, 1);
    masterColumn->addWidget(st_3);
    master->addLayout(masterColumn);
    master->addWidget(dw_col_1, 1);

    auto* related = new QVBoxLayout;
    related->addWidget(st_2, 0, Qt::AlignHCenter);
    related->addWidget(dw_tbl_2);
    related->addWidget(ddlb_2);
    related->addWidget(dw_col_2, 1);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cb_ok);
    buttons->addWidget(cb_cancel);
    buttons->addStretch();
    buttons->addWidget(dw_1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(master, 1);
    layout->addLayout(related, 1);
    layout->addLayout(buttons);

    setTabOrder(cb_ok, ddlb_1);
    setTabOrder(ddlb_1, ddlb_2);
    setTabOrder(ddlb_2, dw_col_2);
    setTabOrder(dw_col_2, dw_col_1);
    setTabOrder(dw_col_1, dw_tbl_1);
    setTabOrder(dw_tbl_1, dw_tbl_2);
    setTabOrder(dw_tbl_2, cb_cancel);
    resize(1000, 560);
}

bool w_tbl_sel::eventFilter(QObject* watched, QEvent* event)
{
    auto* list = qobject_cast<grid::DataWindow*>(watched);
    if (list && (list == dw_tbl_1 || list == dw_tbl_2)) {
        if (event->type() == QEvent::FocusIn)
            enlargeLater(list);
        else if (event->type() == QEvent::FocusOut)
            shrink(list);
    }
    return QWidget::eventFilter(watched, event);
}

void w_tbl_sel::enlargeLater(grid::DataWindow* list)
{
    m_toEnlarge = list;
    QTimer::singleShot(0, this, [this, list] {
        if (m_toEnlarge == list && list->hasFocus())
            enlarge(list);
        m_toEnlarge = nullptr;
    });
}

void w_tbl_sel::enlarge(grid::DataWindow* list)
{
    const bool master = list == dw_tbl_1;
    list->setFixedHeight(qRound((master ? h1 : h2) * kEnlargement));
    (master ? st_1 : st_2)->hide();
    (master ? static_cast<QWidget*>(ddlb_1) : ddlb_2)->hide();
}

void w_tbl_sel::shrink(grid::DataWindow* list)
{
    if (m_toEnlarge == list)
        m_toEnlarge = nullptr;
    const bool master = list == dw_tbl_1;
    list->setFixedHeight(master ? h1 : h2);
    (master ? st_1 : st_2)->show();
    (master ? static_cast<QWidget*>(ddlb_1) : ddlb_2)->show();
}
