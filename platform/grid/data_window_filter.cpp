// Filtering the rows held by value, and the bar at the grid's foot that says so. The filter itself
// is the row store's (RowStore::filterByValue), so every grid sharing the rows shows it.
#include "platform/grid/data_window.h"
#include "platform/grid/row_store.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

namespace grid {

namespace {
// A value typed as words, not a number or a date, shows quoted, so that blanks and the empty
// text read as such.
bool showsQuoted(db::ColumnType type)
{
    using db::ColumnType;
    return type == ColumnType::Text || type == ColumnType::Any;
}

// A value that long is not read in a status bar: its start says which it is.
constexpr qsizetype kShownValueChars = 40;
}  // namespace

bool DataWindow::filterByValue(long row, int column)
{
    if (refusedWhileRowsBusy() || !validRow(row) || column < 1 || column > store()->columnCount())
        return false;
    if (!acceptText())
        return false;
    return store()->filterByValue(row - 1, column - 1);
}

void DataWindow::clearFilter()
{
    if (!store()->isFiltered() || refusedWhileRowsBusy())
        return;
    acceptText();
    store()->clearFilter();
}

bool DataWindow::isFiltered() const { return store()->isFiltered(); }

bool DataWindow::closeFootBar()
{
    const auto focusIn = [](const QWidget* bar) { return bar && bar->isAncestorOf(QApplication::focusWidget()); };
    if (m_findBar && !m_findBar->isHidden()) {
        const bool focused = focusIn(m_findBar);
        m_findBar->hide();
        placeFootBars();
        if (focused)
            setFocus();
        return true;
    }
    if (!isFiltered())
        return false;
    const bool focused = focusIn(m_filterBar);
    clearFilter();
    if (focused)
        setFocus();
    return true;
}

void DataWindow::watchFilter(RowStore* rows)
{
    for (const QMetaObject::Connection& c : std::exchange(m_filterWatch, {}))
        disconnect(c);
    const auto show = [this] { showFilterState(); };
    m_filterWatch = { connect(rows, &RowStore::filterChanged, this, show),
        connect(rows, &QAbstractItemModel::rowsInserted, this, show),
        connect(rows, &QAbstractItemModel::rowsRemoved, this, show),
        connect(rows, &QAbstractItemModel::modelReset, this, show) };
    showFilterState();
}

QString DataWindow::filterStatusText() const
{
    const RowStore& rows = *store();
    QStringList terms;
    for (const RowStore::FilterTerm& term : rows.filterTerms()) {
        const ColumnDef& c = description().columns[size_t(term.column)];
        const QString heading = c.heading.isEmpty() ? c.name : c.heading;
        if (term.null) {
            terms << tr("%1 is null").arg(heading);
            continue;
        }
        QString value = term.shown;
        if (value.size() > kShownValueChars)
            value = value.left(kShownValueChars) + QChar(0x2026);
        terms << tr("%1 = %2").arg(heading, showsQuoted(c.type) ? QStringLiteral("\"%1\"").arg(value) : value);
    }
    const QLocale locale;
    return tr("Filtered on %1: %2 of %3 rows shown.")
        .arg(terms.join(tr(" and ")), locale.toString(rows.heldRowCount()), locale.toString(rows.unfilteredRowCount()));
}

void DataWindow::showFilterState()
{
    if (!store()->isFiltered()) {
        if (m_filterBar && !m_filterBar->isHidden()) {
            m_filterBar->hide();
            placeFootBars();
        }
        return;
    }
    if (!m_filterBar) {
        QHBoxLayout* layout = addFootBar(m_filterBar, "filter_bar");
        auto* status = new QLabel(m_filterBar);
        status->setObjectName(QStringLiteral("filter_status"));
        status->setAccessibleDescription(tr("Rows the filter shows"));
        // A narrow grid shows the whole sentence on two lines rather than cutting off its count.
        status->setWordWrap(true);
        auto* clear = new QPushButton(tr("C&lear Filter"), m_filterBar);
        clear->setObjectName(QStringLiteral("clear_filter_button"));
        layout->addWidget(status, 1);
        layout->addWidget(clear);
        connect(clear, &QPushButton::clicked, this, [this] {
            clearFilter();
            setFocus();
        });
    }
    auto* status = m_filterBar->findChild<QLabel*>(QStringLiteral("filter_status"));
    const QString text = filterStatusText();
    status->setText(text);
    status->setAccessibleName(text);
    status->setToolTip(text);
    m_filterBar->show();
    placeFootBars();
}

QWidget* DataWindow::footHost()
{
    // Beside the grid in the widget that holds it, not inside it: accessibility shows a table
    // view's own children as nothing but its cells, and a screen reader must reach the bars'
    // controls. A grid that is a window of its own keeps them.
    return isWindow() || !parentWidget() ? this : parentWidget();
}

QHBoxLayout* DataWindow::addFootBar(QWidget*& bar, const char* objectName)
{
    if (!m_footStrip) {
        m_footStrip = new QWidget(footHost());
        m_footStrip->setObjectName(QStringLiteral("foot_bars"));
    }
    bar = new QWidget(m_footStrip);
    bar->setObjectName(QString::fromLatin1(objectName));
    bar->setAutoFillBackground(true);
    // A bar closed by its own key gives its strip back.
    bar->installEventFilter(this);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(4, 2, 4, 2);
    return layout;
}

bool DataWindow::footBarShownOrHidden(QObject* watched, QEvent* event)
{
    if ((watched == m_findBar || watched == m_filterBar || watched == m_readOnlyBar)
        && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        placeFootBars();
    return false;
}

void DataWindow::placeFootBars()
{
    // The bars take a strip of their own below the rows, above the horizontal scroll bar, so that
    // no row and no scroll bar hides under them.
    int strip = 0;
    for (QWidget* bar : { m_findBar, m_filterBar, m_readOnlyBar }) {
        if (bar && !bar->isHidden())
            strip += footBarHeight(bar);
    }
    QMargins margins = viewportMargins();
    if (margins.bottom() != strip) {
        margins.setBottom(strip);
        setViewportMargins(margins);
    }
    if (!m_footStrip)
        return;
    // The strip over the grid's foot, in the coordinates of the widget holding it.
    const QPoint origin = m_footStrip->parentWidget() == this ? QPoint() : pos();
    const int barWidth = width() - 2 * frameWidth();
    m_footStrip->setGeometry(
        origin.x() + frameWidth(), origin.y() + viewport()->geometry().bottom() + 1, barWidth, strip);
    int top = 0;
    for (QWidget* bar : { m_filterBar, m_findBar, m_readOnlyBar }) {
        if (!bar || bar->isHidden())
            continue;
        const int barHeight = footBarHeight(bar);
        bar->setGeometry(0, top, barWidth, barHeight);
        top += barHeight;
    }
    m_footStrip->setVisible(strip > 0 && !isHidden());
    m_footStrip->raise();
}

bool DataWindow::event(QEvent* event)
{
    const bool handled = QTableView::event(event);
    // The strip follows the grid about the widget holding it.
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ZOrderChange:
        placeFootBars();
        break;
    case QEvent::FontChange:
        fitRowHeight();
        break;
    case QEvent::ParentChange:
        if (m_footStrip) {
            m_footStrip->setParent(footHost());
            placeFootBars();
        }
        break;
    default:
        break;
    }
    return handled;
}

int DataWindow::footBarHeight(const QWidget* bar) const
{
    const int barWidth = width() - 2 * frameWidth();
    return bar->hasHeightForWidth() ? bar->heightForWidth(barWidth) : bar->sizeHint().height();
}

void DataWindow::updateGeometries()
{
    // The table view sets the margins for its headings here, the bars' strip with them.
    QTableView::updateGeometries();
    placeFootBars();
}

}  // namespace grid
