// The changes of the rows as steps of an undo log: every edit, insert and delete goes through
// here, recorded as it is made, so that undoing replays the same steps backwards. Rows are named
// by their stored numbers, which a sort or a filter never changes.
#include "platform/grid/row_store.h"

#include <algorithm>
#include <tuple>

namespace grid {

// Does nothing while an action is open, so its steps join that one. Otherwise the undone actions
// are cut off first: with 5 logged and m_done at 3, the log shrinks to 3 and the new action
// becomes the fourth.
void RowStore::beginAction()
{
    if (m_recording)
        return;
    m_actions.resize(m_done);
    m_actions.emplace_back();
    m_recording = true;
}

// An action without steps is taken out again, so that undo() never spends a call on a command that
// changed nothing.
void RowStore::endAction()
{
    m_recording = false;
    if (m_actions.size() > m_done && m_actions.back().empty())
        m_actions.pop_back();
    else
        m_done = m_actions.size();
}

void RowStore::clearUndo()
{
    m_actions.clear();
    m_done = 0;
    m_recording = false;
}

// Outside an open action the step is dropped: the change stands but cannot be undone.
void RowStore::record(Step step)
{
    if (m_recording)
        m_actions.back().push_back(std::move(step));
}

bool RowStore::hasChangedCell(quint32 stored) const
{
    for (int column = 0; column < columnCount(); ++column)
        if (m_changed.contains({ stored, column }))
            return true;
    return false;
}

void RowStore::announceRow(quint32 stored)
{
    const qint64 row = positionOf(stored);
    if (row >= 0 && row < m_announced && !m_columns.empty())
        emit dataChanged(index(int(row), 0), index(int(row), columnCount() - 1));
}

// Stores the value and works out from the original whether the cell still counts as changed. A
// value already held answers true without a step; one the column refuses answers false before
// m_changed, the state or the log is touched.
bool RowStore::changeCell(quint32 stored, int column, const QVariant& value)
{
    ColumnData& data = m_columns[size_t(column)];
    const RowState state = RowState(m_states[stored]);
    const bool isNew = state == RowState::New;
    // A new row's cells count as set even when NULL: the INSERT writes exactly the cells set.
    if (!isNew && data.holds(stored, value))
        return true;
    const QPair<quint32, int> cell { stored, column };
    Step step;
    step.kind = Step::Kind::Cell;
    step.stored = stored;
    step.column = column;
    step.stateBefore = quint8(state);
    step.before = data.bindValue(stored);
    const auto it = m_changed.constFind(cell);
    step.changedBefore = it != m_changed.constEnd();
    // The first change takes the present value as the original, later ones carry it on. For a
    // retrieved 5 set to 7 and then to 5, both steps have the original 5, and the second ends with
    // the cell unchanged.
    step.original = step.changedBefore ? it.value() : step.before;
    if (!data.setValue(stored, value))
        return false;
    // Read back from the column rather than taken from value, which may be a text the column
    // converted; redo then stores what was really held.
    step.after = data.bindValue(stored);
    // Typed back to what the database holds, the cell is as retrieved: nothing to write.
    step.changedAfter = isNew || !data.holds(stored, step.original);
    if (step.changedAfter)
        m_changed.insert(cell, step.original);
    else
        m_changed.remove(cell);
    // Needs m_changed already updated, since hasChangedCell() looks there. New and deleted rows
    // keep their state whatever their cells hold.
    if (!isNew && state != RowState::Deleted)
        m_states[stored] = quint8(hasChangedCell(stored) ? RowState::Modified : RowState::Retrieved);
    step.stateAfter = m_states[stored];
    record(std::move(step));
    announceRow(stored);
    return true;
}

// Meant for steps into or out of Deleted: apply() adds to m_deleted without looking for the row
// there, so a row already deleted must not be deleted again.
void RowStore::changeState(quint32 stored, RowState state)
{
    Step step;
    step.kind = Step::Kind::State;
    step.stored = stored;
    step.stateBefore = m_states[stored];
    step.stateAfter = quint8(state);
    apply(step, true);
    record(std::move(step));
}

void RowStore::placeNewRow(quint32 stored, qint64 position, qint64 heldPosition)
{
    Step step;
    step.kind = Step::Kind::Place;
    step.stored = stored;
    step.position = position;
    step.heldPosition = heldPosition;
    apply(step, true);
    record(std::move(step));
}

// Takes the row out itself instead of through apply(), because the step needs the positions the
// row had. The cell values stay in the columns; only the entries of m_changed move into the step,
// as they would otherwise keep hasChanges() true for a row that is gone.
void RowStore::unplaceNewRow(quint32 stored)
{
    Step step;
    step.kind = Step::Kind::Unplace;
    step.stored = stored;
    for (int column = 0; column < columnCount(); ++column)
        if (const auto it = m_changed.constFind({ stored, column }); it != m_changed.constEnd())
            step.dropped.emplace_back(column, it.value());
    std::tie(step.position, step.heldPosition) = takeRow(stored);
    for (const auto& [column, original] : step.dropped)
        m_changed.remove({ stored, column });
    record(std::move(step));
}

void RowStore::putRow(quint32 stored, qint64 position, qint64 heldPosition)
{
    const qint64 count = qint64(m_order.size());
    // A sort or filter since the step was recorded may have changed the number of rows shown:
    // position 8 with 5 rows becomes 5, the end, and -1, a row that was hidden, becomes 0.
    const qint64 at = std::clamp<qint64>(position, 0, count);
    beginInsertRows({}, int(at), int(at));
    if (isFiltered()) {
        // Steps recorded without a filter may carry -1 here; the row then goes to the end of the
        // rows held.
        const qint64 held = heldPosition < 0 ? qint64(m_allRows.size()) : heldPosition;
        m_allRows.insert(m_allRows.begin() + qptrdiff(std::clamp<qint64>(held, 0, qint64(m_allRows.size()))), stored);
    }
    m_order.insert(size_t(at), stored);
    // Counts every row as announced, so pending rows must be flushed before; otherwise the views
    // would never hear of them.
    m_announced = qint64(m_order.size());
    endInsertRows();
}

std::pair<qint64, qint64> RowStore::takeRow(quint32 stored)
{
    const qint64 position = positionOf(stored);
    qint64 heldPosition = -1;
    if (isFiltered()) {
        const auto it = std::find(m_allRows.begin(), m_allRows.end(), stored);
        heldPosition = qint64(it - m_allRows.begin());
        if (it != m_allRows.end())
            m_allRows.erase(it);
    }
    // A row hidden by the filter has no position; it leaves m_allRows alone, and the views are
    // told nothing.
    if (position >= 0) {
        beginRemoveRows({}, int(position), int(position));
        m_order.erase(size_t(position));
        m_announced = qint64(m_order.size());
        endRemoveRows();
    }
    return { position, heldPosition };
}

// Carries out a step in either direction without recording it, so undo and redo leave the log's
// contents as they are.
void RowStore::apply(const Step& step, bool forward)
{
    switch (step.kind) {
    case Step::Kind::Cell: {
        (void)m_columns[size_t(step.column)].setValue(step.stored, forward ? step.after : step.before);
        // After 5, 7, 9, undoing the last edit gives 7 with the original 5 still kept; undoing the
        // first gives 5 and drops the entry.
        if (forward ? step.changedAfter : step.changedBefore)
            m_changed.insert({ step.stored, step.column }, step.original);
        else
            m_changed.remove({ step.stored, step.column });
        m_states[step.stored] = forward ? step.stateAfter : step.stateBefore;
        announceRow(step.stored);
        break;
    }
    case Step::Kind::State: {
        const auto deleted = RowState(forward ? step.stateAfter : step.stateBefore) == RowState::Deleted;
        m_states[step.stored] = forward ? step.stateAfter : step.stateBefore;
        if (deleted)
            m_deleted.push_back(step.stored);
        else
            m_deleted.erase(std::remove(m_deleted.begin(), m_deleted.end(), step.stored), m_deleted.end());
        announceRow(step.stored);
        break;
    }
    case Step::Kind::Place:
    case Step::Kind::Unplace: {
        // Placing done and unplacing undone both put the row in; the other two cases take it out.
        if ((step.kind == Step::Kind::Place) == forward) {
            putRow(step.stored, step.position, step.heldPosition);
            for (const auto& [column, original] : step.dropped)
                m_changed.insert({ step.stored, column }, original);
        } else {
            (void)takeRow(step.stored);
            for (const auto& [column, original] : step.dropped)
                m_changed.remove({ step.stored, column });
        }
        break;
    }
    }
}

bool RowStore::undo()
{
    if (m_saving || !canUndo())
        return false;
    settleReader();
    flushPending();
    const Action& action = m_actions[--m_done];
    // Backwards, because later steps build on earlier ones: reverting a deleted, edited row
    // records the state first and the cells after, so the cells must return before the deletion
    // does.
    for (auto step = action.rbegin(); step != action.rend(); ++step)
        apply(*step, false);
    return true;
}

bool RowStore::redo()
{
    if (m_saving || !canRedo())
        return false;
    settleReader();
    flushPending();
    for (const Step& step : m_actions[m_done++])
        apply(step, true);
    return true;
}

bool RowStore::revertStored(quint32 stored)
{
    const RowState state = RowState(m_states[stored]);
    if (state == RowState::Retrieved)
        return false;
    if (state == RowState::New) {
        unplaceNewRow(stored);
        return true;
    }
    // The deletion goes first, since changeCell() leaves a deleted row's state alone. With edits
    // left the row becomes Modified, and the last cell put back below makes it Retrieved.
    if (state == RowState::Deleted)
        changeState(stored, hasChangedCell(stored) ? RowState::Modified : RowState::Retrieved);
    for (int column = 0; column < columnCount(); ++column)
        if (const auto it = m_changed.constFind({ stored, column }); it != m_changed.constEnd())
            (void)changeCell(stored, column, QVariant(it.value()));
    return true;
}

bool RowStore::revertRow(qint64 row)
{
    if (m_saving || !validRow(row))
        return false;
    settleReader();
    flushPending();
    beginAction();
    const bool reverted = revertStored(storedRow(row));
    endAction();
    return reverted;
}

bool RowStore::revertAll()
{
    if (m_saving)
        return false;
    settleReader();
    flushPending();
    // Gathered before anything is reverted, because taking out a new row erases from the very list
    // forEachRowHeld() walks.
    std::vector<quint32> changed;
    forEachRowHeld([&](quint32 stored) {
        if (RowState(m_states[stored]) != RowState::Retrieved)
            changed.push_back(stored);
    });
    // One action for all rows, so a single undo brings everything back. New rows at 2 and 3 are
    // both recorded as leaving 2; undone in reverse, the second returns to 2 and the first then
    // pushes it to 3.
    beginAction();
    for (const quint32 stored : changed)
        (void)revertStored(stored);
    endAction();
    return !changed.empty();
}

// Goes by the row states, so it must run before they are reset; m_deleted itself is left as it is.
void RowStore::removeDeletedRows()
{
    if (m_deleted.empty())
        return;
    const auto isDeletedStored = [this](quint32 stored) { return RowState(m_states[stored]) == RowState::Deleted; };
    // Runs of deleted rows leave together, from the end, so that each removal keeps the positions before it.
    for (qint64 last = qint64(m_order.size()) - 1; last >= 0; --last) {
        if (!isDeletedStored(m_order[size_t(last)]))
            continue;
        qint64 first = last;
        while (first > 0 && isDeletedStored(m_order[size_t(first - 1)]))
            --first;
        beginRemoveRows({}, int(first), int(last));
        m_order.erase(size_t(first), size_t(last));
        m_announced = qint64(m_order.size());
        endRemoveRows();
        // The search goes on below the run just removed. With rows 1, 2 and 4 deleted, 4 leaves
        // first, then 1 and 2 together.
        last = first;
    }
    if (isFiltered())
        m_allRows.erase(std::remove_if(m_allRows.begin(), m_allRows.end(), isDeletedStored), m_allRows.end());
}

}  // namespace grid
