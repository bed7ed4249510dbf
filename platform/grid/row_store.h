#pragma once
// The rows of a grid: a table model for the view and a RowSource for the writers. Values live in
// compact typed columns (ColumnData); rows are addressed through a display order, so sorting,
// inserting and deleting move 4-byte row numbers, never values. Each stored row has a state (one
// byte, a deletion included: a deleted row stays shown, marked, until the changes are accepted, so
// that it can be seen and undone), and the original value of every changed cell is kept until the
// changes are accepted. Edits, inserts and deletes not yet accepted can be undone and redone in
// order; the log holds one entry per change made, nothing per row held.
//
// Rows at the model's interface (the QAbstractItemModel and RowSource functions, and the functions
// below taking "row") are display positions from 0. "Stored rows" (quint32) are storage indexes,
// stable for the life of the rows, used by the apply step.
//
// A filter leaves rows out of the display order, as a sort reorders it: the positions count the rows
// shown only, and the rows left out keep their state and edits, which the apply step writes as any
// other's (storedRows, modifiedCount and the deleted rows cover every row held).
//
// During a retrieval rows are appended as pending and reach the view in batches (flushPending);
// heldRowCount() and the row functions below already see pending rows; the model's rowCount(parent),
// the rows the view shows, does not.
#include "platform/grid/column_data.h"
#include "platform/grid/description.h"
#include "platform/grid/row_order.h"
#include "platform/grid/row_source.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QHash>
#include <QPair>
#include <functional>
#include <vector>

namespace db {
class Cursor;
}

namespace grid {

class RowStore : public QAbstractTableModel, public RowSource {
    Q_OBJECT
public:
    enum class RowState : quint8 { Retrieved, New, Modified, Deleted };
    enum Role { IsNullRole = Qt::UserRole + 1, ChangeMarkRole };
    // What a cell shows of the changes not yet saved (ChangeMarkRole gives it as an int; the
    // background role tints the cell by it).
    enum class ChangeMark { None, ChangedCell, NewRow, DeletedRow };
    // The most characters of a value the view shows; a longer one shows its start and "…".
    static constexpr qsizetype kDisplayChars = 1000;
    // The most bytes a value may have to be edited in the grid; a larger one is read-only there:
    // an editor lays out the whole text, which for a megabyte holds the window for seconds.
    static constexpr qint64 kMaxEditBytes = 256 * 1024;

    explicit RowStore(QObject* parent = nullptr);
    ~RowStore() override;

    // Replaces the columns and drops every row, pending change, sort and filter.
    void setDescription(const Description& description);
    const Description& description() const { return m_description; }
    void setQuery(const QString& sql) { m_description.query = sql; }

    // QAbstractItemModel. The parent arguments have no default here, so columnCount() without
    // arguments calls the RowSource function.
    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // RowSource
    int columnCount() const override;
    QString columnName(int column) const override;
    QString columnHeading(int column) const override;
    db::ColumnType columnType(int column) const override;
    QString tableName() const override;
    QString tableSchema() const override { return m_description.updateSchema; }
    int columnScale(int column) const override;
    qint64 heldRowCount() const override;
    bool isNull(qint64 row, int column) const override;
    QString text(qint64 row, int column) const override;
    void appendUtf8(qint64 row, int column, std::string& out) const override;
    QVariant value(qint64 row, int column) const override;

    // Retrieval: appends the cursor's current row as retrieved and pending. False when the row
    // cannot be stored (a column's text arena is full); nothing is appended then.
    bool appendRetrieved(const db::Cursor& cursor);
    // The same for count rows of a batch from first on, column by column; answers how many were
    // appended, fewer than count when a row could not be stored (then as appendRetrieved).
    size_t appendRetrieved(const db::RowBatch& batch, size_t first, size_t count);
    // Announces pending rows to the views. Every other change announces them first itself.
    void flushPending();
    // Returns capacity not used after a retrieval.
    void squeeze();

    // Editing (display positions from 0).
    qint64 insertRow(qint64 before);  // before outside 0..rowCount-1 appends; returns the position
    // A retrieved row stays shown, marked deleted, until acceptChanges(); a new row goes at once.
    // False for no such row, or one deleted already.
    bool deleteRow(qint64 row);
    bool isDeleted(qint64 row) const { return rowState(row) == RowState::Deleted; }
    void clear();  // every row, change and filter goes; the sort criteria stay
    // Stores a value and keeps the cell's original value; a null QVariant stores NULL, a text is
    // read as the column's type. False when the value does not fit the column. A stored row given
    // the value it already holds stays unchanged, and a cell given back its original value is no
    // longer changed (nor its row, when no other cell of it is).
    bool setValue(qint64 row, int column, const QVariant& value);

    // Undoing the edits, inserts and deletes since the changes were last accepted, one user action
    // at a time (a revert is one action too). False when there is nothing to undo or redo, or
    // while the rows are saved. A new change ends what could be redone.
    bool canUndo() const { return m_done > 0; }
    bool canRedo() const { return m_done < m_actions.size(); }
    bool undo();
    bool redo();
    // Gives the row back what it held when retrieved: its cells' original values, a deletion
    // undone; a new row goes. False when the row has no change to revert.
    bool revertRow(qint64 row);
    // The same for every row held, shown or left out by the filter.
    bool revertAll();
    // Why the cell cannot be edited in the grid although its column can: its value is larger
    // than kMaxEditBytes. Empty when that is not so.
    QString tooLargeToEdit(qint64 row, int column) const;
    // Whether setValue would take the value, without storing it.
    bool acceptsValue(qint64 row, int column, const QVariant& value) const;
    RowState rowState(qint64 row) const
    {
        return validRow(row) ? RowState(m_states[m_order[size_t(row)]]) : RowState::Retrieved;
    }
    bool isCellChanged(qint64 row, int column) const;
    ChangeMark changeMark(qint64 row, int column) const;
    // A heading's tooltip: the column's real name and type, and the table column it comes from.
    static QString columnTip(const ColumnDef& column);
    QVariant originalValue(qint64 row, int column) const;  // the current value when unchanged
    qint64 deletedCount() const { return qint64(m_deleted.size()); }
    qint64 modifiedCount() const;  // new and changed rows, deleted ones not counted
    bool hasChanges() const { return !m_deleted.empty() || !m_changed.isEmpty(); }
    // After a successful apply and commit: every row counts as retrieved, deleted rows are gone.
    void acceptChanges();

    // Sorting: "name [A|D], #2 [A|D], ..." (column names or 1-based numbers). Fails,
    // keeping the previous criteria, when the text names no such column. sortRows() orders the rows
    // by the criteria (a stable sort; NULL first); the model's sort() sets one column and sorts.
    rt::Result setSortCriteria(const QString& criteria);
    void sortRows();
    void sort(int column, Qt::SortOrder order) override;

    // Filtering by value, on the rows held: only the rows whose value in column is the one at row
    // (compared as ColumnData::sameValue does) stay shown, among those every filter already on
    // shows. Each change of the filter tests every row held, the ones inserted since included; until
    // then an inserted or edited row stays shown whatever it holds. The rows shown keep their order
    // and a sort orders the hidden ones too; selections and the current cell follow their rows. A
    // column filtered already is filtered on the new value instead. False, and nothing changed,
    // for no such cell.
    bool filterByValue(qint64 row, int column);
    void clearFilter();
    bool isFiltered() const { return !m_filters.empty(); }
    // Every row held, shown or left out by the filter (heldRowCount() counts the rows shown).
    qint64 unfilteredRowCount() const { return isFiltered() ? qint64(m_allRows.size()) : heldRowCount(); }
    struct FilterTerm {
        int column;
        QString shown;  // the value as the cell showed it
        bool null;
    };
    std::vector<FilterTerm> filterTerms() const;

    // Stored rows for the apply step, shown or left out by the filter.
    std::vector<quint32> storedRows(RowState state) const;  // in display order
    const std::vector<quint32>& deletedStoredRows() const { return m_deleted; }
    RowState storedState(quint32 stored) const { return RowState(m_states[stored]); }
    QVariant storedValue(quint32 stored, int column) const { return m_columns[size_t(column)].bindValue(stored); }
    bool storedCellChanged(quint32 stored, int column) const { return m_changed.contains({ stored, column }); }
    QVariant storedOriginal(quint32 stored, int column) const;  // in the form storedValue gives
    // Writes what the database holds after a save (the cursor's current value of cursorColumn), as a
    // retrieval would have stored it, without counting it as a change. generated: a value the
    // database gave a new row, which discardGeneratedValues() takes back.
    void setHeldValue(quint32 stored, int column, const db::Cursor& cursor, int cursorColumn, bool generated);
    // After the apply's transaction was rolled back: the generated values go again (the rows they
    // keyed were never saved), so nothing in the grid looks saved that is not.
    void discardGeneratedValues();

    qint64 memoryBytes() const;

    // While a writer on another thread reads these rows (Save As): the view edits nothing, and
    // every change, the rows' destruction included, first calls stopReader, which must return
    // only once that writer reads no more. An empty function ends the arrangement.
    void setReader(std::function<void()> stopReader);
    bool hasReader() const { return bool(m_stopReader); }
    // While the database saves these rows' changes: no cell takes a value (the view's and
    // setValue() alike), so that what the save ends by accepting is exactly what it wrote.
    void setSaving(bool saving) { m_saving = saving; }
    bool isSaving() const { return m_saving; }

signals:
    // The filter went on, narrowed or off (also when the rows went: clear(), setDescription()).
    void filterChanged();

private:
    quint32 storedRow(qint64 row) const { return m_order[size_t(row)]; }
    qint64 positionOf(quint32 stored) const;
    bool validRow(qint64 row) const { return row >= 0 && row < qint64(m_order.size()); }
    bool validColumn(int column) const { return column >= 0 && column < int(m_columns.size()); }
    bool editableApartFromSize(qint64 row, int column) const;
    bool isTooLargeToEdit(qint64 row, int column) const;
    void settleReader();  // at the start of every change
    // Makes order (stored rows) the display order, the persistent indexes following their rows:
    // a sort's reordering, and a filter's change of the rows shown.
    void changeOrder(std::vector<quint32> order, QAbstractItemModel::LayoutChangeHint hint);
    // f(stored) for every row held, in display order: shown or left out by the filter.
    template <typename F> void forEachRowHeld(F f) const
    {
        if (isFiltered()) {
            for (const quint32 stored : m_allRows)
                f(stored);
            return;
        }
        for (size_t position = 0; position < m_order.size(); ++position)
            f(m_order[position]);
    }
    void dropFilter();  // with the rows, which announce their own reset

    // One change of the undo log; an action is the changes of one user command.
    struct Step {
        enum class Kind : quint8 { Cell, State, Place, Unplace };
        Kind kind = Kind::Cell;
        quint32 stored = 0;
        int column = -1;
        quint8 stateBefore = 0;
        quint8 stateAfter = 0;
        bool changedBefore = false;  // the cell counted as changed
        bool changedAfter = false;
        qint64 position = 0;  // Place, Unplace: in the display order, and among every row held
        qint64 heldPosition = 0;
        QVariant before;  // Cell: the values in bind form
        QVariant after;
        QVariant original;
        std::vector<std::pair<int, QVariant>> dropped;  // Unplace: a new row's set cells
    };
    using Action = std::vector<Step>;
    void beginAction();
    void endAction();
    void clearUndo();
    void record(Step step);
    void apply(const Step& step, bool forward);
    // The changes themselves, each recorded in the action begun.
    bool changeCell(quint32 stored, int column, const QVariant& value);
    void changeState(quint32 stored, RowState state);
    void placeNewRow(quint32 stored, qint64 position, qint64 heldPosition);
    void unplaceNewRow(quint32 stored);
    // Puts a stored row into the display order (and among every row held while filtered) at the
    // positions, or takes it out; answers the positions it had.
    void putRow(quint32 stored, qint64 position, qint64 heldPosition);
    std::pair<qint64, qint64> takeRow(quint32 stored);
    bool hasChangedCell(quint32 stored) const;
    bool revertStored(quint32 stored);
    void announceRow(quint32 stored);
    // At the accept: the deleted rows leave the display order.
    void removeDeletedRows();

    Description m_description;
    std::vector<ColumnData> m_columns;
    RowOrder m_order;
    std::vector<quint8> m_states;  // stored row -> RowState
    std::vector<quint32> m_deleted;  // stored rows deleted since the last accept
    QHash<QPair<quint32, int>, QVariant> m_changed;  // changed cell -> original value
    std::vector<QPair<quint32, int>> m_generated;  // cells holding a value the database generated
    std::vector<Action> m_actions;  // the undo log: the first m_done done, the rest undone
    size_t m_done = 0;
    bool m_recording = false;  // an action is open
    qint64 m_announced = 0;  // rows the views know of
    std::vector<QPair<int, bool>> m_sortKeys;  // column, ascending
    struct ValueFilter {
        FilterTerm term;
        ColumnData value;  // the one cell the rows are compared with
    };
    std::vector<ValueFilter> m_filters;
    std::vector<quint32> m_allRows;  // while filtered: every row held, in display order
    QFont m_boldFont;
    QFont m_deletedFont;
    QFont m_deletedBoldFont;
    std::function<void()> m_stopReader;
    bool m_saving = false;
};

}  // namespace grid
