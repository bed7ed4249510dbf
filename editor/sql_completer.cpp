/*
 * Offers completions for the word at the cursor of a statement editor, in a list that floats in
 * the editor's window. Edits, cursor moves and arriving catalog data lead to refresh, which works
 * out the context, lets a short-lived Gathering collect the candidates from the catalog cache, and
 * shows, updates or hides the list. The word's first position ties the list to that word and tells
 * accept what to replace. The editor keeps the focus throughout: the event filter takes the list's
 * keys from it while the list shows.
 */
#include "editor/sql_completer.h"

#include "editor/candidate_model.h"
#include "editor/completion_context.h"
#include "platform/db/catalog.h"
#include "platform/db/catalog_cache.h"
#include "platform/db/connection.h"

#include <QKeyEvent>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

namespace completion {

namespace {
// Both the greatest height of the list, in rows, and the step of Page Up and Page Down.
constexpr int kRowsShown = 10;
constexpr int kWidth = 320;

// What the list offers for one context, and whether part of it is still being read.
class Gathering {
public:
    Gathering(db::Connection& connection, const Context& context)
        : m_connection(connection)
        , m_cache(db::CatalogCache::of(connection))
        , m_context(context)
    {
    }

    // Picks the sources by the names before the typed word. With two or more, the last two are
    // taken as schema and table; with one, addQualified decides; with none, everything is offered,
    // the columns of the statement's tables first. That order is the order of the rows in the
    // list.
    std::vector<Candidate> gather()
    {
        if (m_context.qualifier.size() >= 2) {
            const Name& schema = m_context.qualifier[m_context.qualifier.size() - 2];
            addColumnsOf(schema, m_context.qualifier.back());
        } else if (m_context.qualifier.size() == 1) {
            addQualified(m_context.qualifier.front());
        } else {
            for (const TableInScope& table : m_context.tables)
                addColumnsOf(table.schema, table.table);
            const QString home = m_cache.defaultSchema();
            if (!home.isEmpty())
                addObjects(home);
            addSchemas();
            addWords(m_connection.catalog().functions(), CandidateKind::Function);
            addWords(m_connection.catalog().keywords(), CandidateKind::Keyword);
        }
        // Catches the sources that leave out unread schemas without a word, such as addSchemas.
        if (m_cache.schemas() == nullptr)
            m_loading = true;
        return narrowed();
    }

    bool loading() const { return m_loading; }

private:
    // "x." names an alias, a table of the statement, a schema or a table of the default schema,
    // in that order.
    void addQualified(const Name& qualifier)
    {
        // Every alias is tried before any table name: in "from a b, b c", "b." lists the columns
        // of a.
        for (const TableInScope& table : m_context.tables) {
            if (!table.alias.text.isEmpty() && qualifier.matches(table.alias.text)) {
                addColumnsOf(table.schema, table.table);
                return;
            }
        }
        for (const TableInScope& table : m_context.tables) {
            // A table that has an alias is passed over here, as the statement knows it by its
            // alias; its own name may still be met by the later steps.
            if (table.alias.text.isEmpty() && qualifier.matches(table.table.text)) {
                addColumnsOf(table.schema, table.table);
                return;
            }
        }
        if (const QString schema = schemaNamed(qualifier); !schema.isNull()) {
            addObjects(schema);
            return;
        }
        // While the schemas are unread the name may yet prove to be one, so it is tried as a table
        // only once they are known.
        if (m_cache.schemas())
            addColumnsOf({}, qualifier);
    }

    // The catalog's name of the schema the text names; null when none (or not known yet).
    QString schemaNamed(const Name& name)
    {
        const std::vector<db::CatalogSchema>* schemas = m_cache.schemas();
        // A null pointer from the cache means the data is not there yet. It sets m_loading, here
        // and in the methods below, and the list is gathered anew when the cache reports an
        // arrival.
        if (!schemas) {
            m_loading = true;
            return {};
        }
        if (name.text.isEmpty())
            return m_cache.defaultSchema();
        for (const db::CatalogSchema& schema : *schemas) {
            if (name.matches(schema.name))
                return schema.name;
        }
        return {};
    }

    void addColumnsOf(const Name& schemaName, const Name& tableName)
    {
        const QString schema = schemaNamed(schemaName);
        if (schema.isNull())
            return;
        const std::vector<db::CatalogObject>* objects = m_cache.objects(schema);
        if (!objects) {
            m_loading = true;
            return;
        }
        // An exact name first: "Customer" and customer may both stand in a schema.
        const db::CatalogObject* found = nullptr;
        for (const db::CatalogObject& object : *objects) {
            if (object.name == tableName.text) {
                found = &object;
                break;
            }
            // Keeps the first loose match, and only until an exact one turns up further on.
            if (!found && tableName.matches(object.name))
                found = &object;
        }
        if (!found)
            return;
        const QStringList* columns = m_cache.columns(schema, found->name);
        if (!columns) {
            m_loading = true;
            return;
        }
        for (const QString& column : *columns)
            m_all.push_back({ column, QString(), CandidateKind::Column });
        // Asked only once the cache has handed over a list, so a read still under way shows as
        // loading and not as a failure.
        noteFailure(schema, found->name);
    }

    void addObjects(const QString& schema)
    {
        const std::vector<db::CatalogObject>* objects = m_cache.objects(schema);
        if (!objects) {
            m_loading = true;
            return;
        }
        for (const db::CatalogObject& object : *objects)
            m_all.push_back({ object.name, QString(), object.isView ? CandidateKind::View : CandidateKind::Table });
        noteFailure(schema, {});
    }

    void addSchemas()
    {
        if (const std::vector<db::CatalogSchema>* schemas = m_cache.schemas()) {
            for (const db::CatalogSchema& schema : *schemas)
                m_all.push_back({ schema.name, QString(), CandidateKind::Schema });
        }
    }

    void addWords(const QStringList& words, CandidateKind kind)
    {
        for (const QString& word : words)
            m_all.push_back({ word, QString(), kind });
    }

    void noteFailure(const QString& schema, const QString& table)
    {
        const QString why = m_cache.failure(schema, table);
        if (!why.isEmpty())
            m_failures << why;
    }

    // The rows whose name begins with what is typed, each with the text it puts in.
    std::vector<Candidate> narrowed()
    {
        std::vector<Candidate> shown;
        if (m_loading)
            shown.push_back({ QObject::tr("Loading..."), QString(), CandidateKind::Loading });
        for (const QString& why : std::as_const(m_failures))
            shown.push_back({ why, QString(), CandidateKind::Failure });
        const QString& typed = m_context.typed;
        // Keywords follow the case one types them in.
        const bool lower = !typed.isEmpty() && typed == typed.toLower() && typed != typed.toUpper();
        for (Candidate& candidate : m_all) {
            if (!candidate.text.startsWith(typed, Qt::CaseInsensitive))
                continue;
            if (candidate.kind == CandidateKind::Keyword || candidate.kind == CandidateKind::Function)
                candidate.insert = lower ? candidate.text.toLower() : candidate.text;
            else
                candidate.insert = m_connection.nameInStatement(candidate.text);
            shown.push_back(std::move(candidate));
        }
        return shown;
    }

    db::Connection& m_connection;
    db::CatalogCache& m_cache;
    // Only a reference: the context must outlive the Gathering, as the local one in refresh does.
    const Context& m_context;
    std::vector<Candidate> m_all;
    QStringList m_failures;
    bool m_loading = false;
};
}  // namespace

// The connection is asked for through a function at each refresh, so the editor may change its
// connection, or have none, without telling the completer.
SqlCompleter::SqlCompleter(QPlainTextEdit* editor, std::function<db::Connection*()> connection)
    : QObject(editor)
    , m_editor(editor)
    , m_connection(std::move(connection))
{
    m_editor->installEventFilter(this);
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        // accept edits the text itself, and its own signals must not start another round of
        // completion.
        if (m_inserting)
            return;
        // The flag is taken back as it is read, so one typed "." opens the list once.
        if (std::exchange(m_openAfterEdit, false))
            complete();
        else if (isShown())
            refresh();
    });
    connect(m_editor, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (!m_inserting && isShown())
            refresh();
    });
}

SqlCompleter::~SqlCompleter()
{
    // The list is a child of the window, not of the completer, and would otherwise stay behind.
    if (m_popup)
        m_popup->deleteLater();
}

void SqlCompleter::ensurePopup()
{
    // The editor may have been moved to another window since. The list must be a child of the
    // present one, because place works in that window's coordinates.
    if (m_popup && m_popup->parentWidget() == m_editor->window())
        return;
    if (m_popup)
        m_popup->deleteLater();
    m_popup = new QListView(m_editor->window());
    m_popup->setObjectName(QStringLiteral("lv_completion"));
    m_popup->setAccessibleName(tr("Completions"));
    // If the list took the focus on a click, the editor's FocusOut would hide it before the choice
    // was accepted.
    m_popup->setFocusPolicy(Qt::NoFocus);
    m_popup->setUniformItemSizes(true);
    m_popup->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_popup->setSelectionMode(QAbstractItemView::SingleSelection);
    m_popup->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_popup->hide();
    // The model belongs to the completer and is used again when the list widget is replaced.
    if (!m_model)
        m_model = new CandidateModel(this);
    m_popup->setModel(m_model);
    connect(m_popup, &QListView::clicked, this, [this](const QModelIndex& index) {
        m_popup->setCurrentIndex(index);
        accept();
    });
}

QListView* SqlCompleter::popup() const { return m_popup; }

bool SqlCompleter::isShown() const { return m_popup && m_popup->isVisible(); }

bool SqlCompleter::isLoading() const
{
    return isShown() && !m_model->candidates().empty() && m_model->candidates().front().kind == CandidateKind::Loading;
}

QStringList SqlCompleter::shownTexts() const
{
    QStringList texts;
    if (!isShown())
        return texts;
    for (int row = 0; row < m_model->rowCount(); ++row)
        texts << m_model->index(row, 0).data().toString();
    return texts;
}

void SqlCompleter::complete()
{
    // Forgets the word of an earlier list, so that refresh takes whichever word the cursor is in
    // now.
    m_wordBegin = -1;
    refresh();
}

// Listens to one cache at a time: a change of connection drops the old cache's signal before the
// new one is joined, and a call with the same cache does nothing. Arrivals refresh the list only
// while it shows, so late data never opens it.
void SqlCompleter::followCache(db::Connection* connection)
{
    QObject* cache = connection ? &db::CatalogCache::of(*connection) : nullptr;
    if (cache == m_followed)
        return;
    if (m_followed)
        disconnect(m_followed, nullptr, this, nullptr);
    m_followed = cache;
    if (cache) {
        connect(&db::CatalogCache::of(*connection), &db::CatalogCache::arrived, this, [this] {
            if (isShown())
                refresh();
        });
    }
}

void SqlCompleter::refresh()
{
    db::Connection* connection = m_connection ? m_connection() : nullptr;
    if (!connection || !connection->isConnected()) {
        hide();
        return;
    }
    followCache(connection);
    const Context context = contextAt(m_editor->toPlainText(), m_editor->textCursor().position());
    // The list belongs to one word: moving off it, or typing a blank, closes it.
    if (m_wordBegin >= 0 && context.wordBegin != m_wordBegin) {
        hide();
        return;
    }
    Gathering gathering(*connection, context);
    std::vector<Candidate> shown = gathering.gather();
    if (shown.empty()) {
        hide();
        return;
    }
    // Has to come before the model is filled, as the first call creates it.
    ensurePopup();
    m_wordBegin = context.wordBegin;
    m_model->setCandidates(std::move(shown));
    // Starts on the first row that can be chosen, past any loading or failure rows.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->isChoosable(row)) {
            m_popup->setCurrentIndex(m_model->index(row, 0));
            break;
        }
    }
    // Placed before it is shown, so it does not appear in its old spot first; raised because it is
    // an ordinary child and siblings could cover it.
    place();
    m_popup->show();
    m_popup->raise();
}

// Sits under the cursor, or above it when the window's lower edge is too near. With 25 candidates,
// rows of 20 pixels and a frame of 1, the height is 10 * 20 + 2 = 202: at y 450 in a window 600
// high that ends at 652, so the list goes above. In a window 1000 wide its left edge stops at 680.
void SqlCompleter::place()
{
    QWidget* window = m_popup->parentWidget();
    const int rowHeight = std::max(m_popup->sizeHintForRow(0), m_popup->fontMetrics().height());
    const int height = std::min(m_model->rowCount(), kRowsShown) * rowHeight + 2 * m_popup->frameWidth();
    const QRect at = m_editor->cursorRect();
    QPoint below = m_editor->viewport()->mapTo(window, at.bottomLeft());
    if (below.y() + height > window->height())
        below.setY(std::max(0, m_editor->viewport()->mapTo(window, at.topLeft()).y() - height));
    below.setX(std::min(below.x(), std::max(0, window->width() - kWidth)));
    m_popup->setGeometry(QRect(below, QSize(kWidth, height)));
}

void SqlCompleter::hide()
{
    m_wordBegin = -1;
    if (m_popup)
        m_popup->hide();
}

// Moves by choosable rows and stops at either end without going round. Rows that cannot be chosen
// are stepped over and not counted: with "Loading..." above a, b and c, Page Down from a ends on
// c, and Up from a leaves the selection where it is. With no current row, counting starts just
// before the first.
void SqlCompleter::move(int rows)
{
    const int count = m_model->rowCount();
    int row = m_popup->currentIndex().isValid() ? m_popup->currentIndex().row() : -1;
    const int step = rows < 0 ? -1 : 1;
    for (int left = std::abs(rows); left > 0;) {
        const int next = row + step;
        if (next < 0 || next >= count)
            break;
        row = next;
        if (m_model->isChoosable(row))
            --left;
    }
    if (m_model->isChoosable(row))
        m_popup->setCurrentIndex(m_model->index(row, 0));
}

void SqlCompleter::accept()
{
    const int row = m_popup->currentIndex().row();
    if (!m_model->isChoosable(row))
        return;
    const QString insert = m_model->candidates()[size_t(row)].insert;
    // Read before hide, which resets it to -1.
    const qsizetype begin = m_wordBegin;
    hide();
    m_inserting = true;
    QTextCursor cursor = m_editor->textCursor();
    cursor.beginEditBlock();
    // Selects back from the cursor to the word's start, so insertText replaces what was typed: in
    // "select cus" with the cursor at 10 and the word at 7, "cus" gives way to the chosen name.
    // Text after the cursor stays.
    cursor.setPosition(begin, QTextCursor::KeepAnchor);
    cursor.insertText(insert);
    cursor.endEditBlock();
    m_editor->setTextCursor(cursor);
    m_inserting = false;
}

bool SqlCompleter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_editor)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        hide();
    } else if (event->type() == QEvent::ShortcutOverride && isShown()) {
        // The list's keys are its own while it shows: Esc closes the list, not the window.
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            event->accept();
            // Qt then sends the key as a plain key press, which the branch below handles.
            return true;
        default:
            break;
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && (key->modifiers() & Qt::ControlModifier)) {
            complete();
            return true;
        }
        // The filter sees the key before the editor does, so the "." is not in the text yet; the
        // list is opened by the textChanged that follows.
        if (key->text() == QLatin1String("."))
            m_openAfterEdit = true;
        if (!isShown())
            return false;
        switch (key->key()) {
        case Qt::Key_Up:
            move(-1);
            return true;
        case Qt::Key_Down:
            move(1);
            return true;
        case Qt::Key_PageUp:
            move(-kRowsShown);
            return true;
        case Qt::Key_PageDown:
            move(kRowsShown);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            // With nothing to choose, as while only "Loading..." shows, Enter goes on to the
            // editor and breaks the line, but Tab is swallowed.
            if (!m_model->isChoosable(m_popup->currentIndex().row()))
                return key->key() == Qt::Key_Tab;
            accept();
            return true;
        case Qt::Key_Escape:
            hide();
            return true;
        default:
            // Other keys reach the editor, and the edit or cursor move they cause narrows or
            // closes the list.
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace completion
