#include "history/w_history.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {
constexpr int kStatementRole = Qt::UserRole;
constexpr int kBindsRole = Qt::UserRole + 1;

QString connectionText(const history::Entry& entry)
{
    if (entry.login.isEmpty())
        return entry.server;
    return w_history::tr("%1 @ %2").arg(entry.login, entry.server);
}

QString outcomeText(const history::Entry& entry)
{
    switch (entry.outcome) {
    case history::Outcome::Succeeded:
        return w_history::tr("OK");
    case history::Outcome::Stopped:
        return w_history::tr("Stopped");
    case history::Outcome::Failed:
        break;
    }
    // Its first line: the rest of a long message is in the row's tooltip.
    const QString first = entry.message.section(QLatin1Char('\n'), 0, 0).trimmed();
    return first.isEmpty() ? w_history::tr("Error") : w_history::tr("Error: %1").arg(first);
}

QTreeWidgetItem* makeRow(const history::Entry& entry)
{
    auto* item = new QTreeWidgetItem;
    item->setText(w_history::Time, entry.ranAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    item->setText(w_history::Connection, connectionText(entry));
    item->setText(w_history::Rows, entry.rows < 0 ? QString() : QString::number(entry.rows));
    item->setTextAlignment(w_history::Rows, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(w_history::Seconds, QString::number(entry.seconds, 'f', 2));
    item->setTextAlignment(w_history::Seconds, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(w_history::Outcome, outcomeText(entry));
    if (!entry.message.isEmpty())
        item->setToolTip(w_history::Outcome, entry.message);
    // On one line in the list; whole in its tooltip and in what Use hands over.
    item->setText(w_history::Statement, entry.statement.simplified());
    item->setToolTip(w_history::Statement, entry.statement);
    item->setData(w_history::Statement, kStatementRole, entry.statement);
    item->setData(w_history::Statement, kBindsRole, entry.binds);
    return item;
}
}  // namespace

w_history::w_history(QWidget* parent, history::HistoryStore* store)
    : QDialog(parent)
    , m_store(store ? store : &history::HistoryStore::program())
{
    setObjectName(QStringLiteral("w_history"));
    setWindowTitle(tr("Statement History"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    buildLayout();
    startSearch();
}

w_history::~w_history()
{
    if (m_search)
        m_search->cancel();
}

void w_history::buildControls()
{
    st_search = new QLabel(tr("&Search:"), this);
    st_search->setObjectName(QStringLiteral("st_search"));
    sle_search = new QLineEdit(this);
    sle_search->setObjectName(QStringLiteral("sle_search"));
    sle_search->setPlaceholderText(tr("Text the statement holds"));
    sle_search->setClearButtonEnabled(true);
    sle_search->installEventFilter(this);
    st_search->setBuddy(sle_search);

    lv_history = new QTreeWidget(this);
    lv_history->setObjectName(QStringLiteral("lv_history"));
    lv_history->setAccessibleName(tr("Statements run"));
    lv_history->setHeaderLabels(
        { tr("Time"), tr("Connection"), tr("Rows"), tr("Seconds"), tr("Outcome"), tr("Statement") });
    lv_history->setRootIsDecorated(false);
    lv_history->setUniformRowHeights(true);
    lv_history->setAllColumnsShowFocus(true);
    lv_history->setSelectionMode(QAbstractItemView::SingleSelection);
    lv_history->header()->setStretchLastSection(true);

    st_note = new QLabel(this);
    st_note->setObjectName(QStringLiteral("st_note"));
    st_note->setAccessibleDescription(tr("What the search found"));
    st_note->setWordWrap(true);

    cb_use = new QPushButton(tr("&Use"), this);
    cb_use->setObjectName(QStringLiteral("cb_use"));
    cb_use->setToolTip(tr("Put the statement into the SQL Workspace (Enter)"));
    // Enter in the search field and in the list alike uses the current row.
    cb_use->setDefault(true);
    cb_close = new QPushButton(tr("&Close"), this);
    cb_close->setObjectName(QStringLiteral("cb_close"));
    cb_close->setAutoDefault(false);

    m_searchDelay.setSingleShot(true);
    m_searchDelay.setInterval(kSearchDelayMs);
    connect(&m_searchDelay, &QTimer::timeout, this, &w_history::startSearch);
    connect(sle_search, &QLineEdit::textChanged, this, [this] { m_searchDelay.start(); });
    // Enter reaches the list as activation and then the dialog's default button: only the button
    // acts on it, so a double-click is taken as a double-click.
    connect(lv_history, &QTreeWidget::doubleClicked, this, &w_history::useCurrent);
    connect(cb_use, &QPushButton::clicked, this, &w_history::useCurrent);
    connect(cb_close, &QPushButton::clicked, this, &QDialog::close);
}

void w_history::buildLayout()
{
    auto* search = new QHBoxLayout;
    search->addWidget(st_search);
    search->addWidget(sle_search, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(st_note, 1);
    buttons->addWidget(cb_use);
    buttons->addWidget(cb_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(lv_history, 1);
    layout->addLayout(buttons);

    setTabOrder(sle_search, lv_history);
    setTabOrder(lv_history, cb_use);
    setTabOrder(cb_use, cb_close);
    sle_search->setFocus();
    resize(820, 420);
}

void w_history::startSearch()
{
    m_searchDelay.stop();
    if (m_search)
        m_search->cancel();
    m_search = m_store->search(sle_search->text(), [this](const history::Found& found) {
        m_search.reset();
        showFound(found);
    });
}

void w_history::showFound(const history::Found& found)
{
    lv_history->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(found.entries.size());
    for (const history::Entry& entry : found.entries)
        rows.append(makeRow(entry));
    lv_history->addTopLevelItems(rows);
    if (!rows.isEmpty())
        lv_history->setCurrentItem(rows.constFirst());
    for (int column = Time; column < Statement; ++column)
        lv_history->resizeColumnToContents(column);

    QString note;
    if (!found.error.isEmpty())
        note = tr("The history cannot be read: %1").arg(found.error);
    else if (found.entries.size() >= history::HistoryStore::kSearchLimit)
        note = tr("The newest %1 statements found.").arg(found.entries.size());
    else
        note = found.entries.size() == 1 ? tr("1 statement found.")
                                         : tr("%1 statements found.").arg(found.entries.size());
    if (!history::isEnabled())
        note = tr("History is off: statements run now are not kept (history/enabled in vantorin.conf). ") + note;
    st_note->setText(note);
    st_note->setAccessibleName(note);
}

QString w_history::currentStatement() const
{
    const QTreeWidgetItem* item = lv_history->currentItem();
    return item ? item->data(Statement, kStatementRole).toString() : QString();
}

void w_history::useCurrent()
{
    if (!lv_history->currentItem())
        return;
    const QString binds = lv_history->currentItem()->data(Statement, kBindsRole).toString();
    if (!binds.isEmpty())
        emit bindsChosen(currentStatement(), binds);
    emit statementChosen(currentStatement());
    close();
}

bool w_history::eventFilter(QObject* watched, QEvent* event)
{
    // The arrow and page keys in the search field move through the list, so that typing and
    // choosing need no Tab between them.
    if (watched == sle_search && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers());
            QCoreApplication::sendEvent(lv_history, &copy);
            return true;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
