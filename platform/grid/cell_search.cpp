/*
 * Walks the model's cells by one running number, row times columns plus column, so that moving on
 * and wrapping round are arithmetic modulo the cell count. The constructor fixes the start and how
 * many cells are due; step() goes on where the last call stopped, in chunks between clock
 * readings. m_at, m_left and m_found carry the find from call to call.
 */
#include "platform/grid/cell_search.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <algorithm>

namespace grid {
namespace {
// Reading the clock costs more than looking at a cell: it is read after so many cells.
constexpr qint64 kCellsBetweenClockReads = 256;
}  // namespace

CellSearch::CellSearch(const QAbstractItemModel* model, const QString& text, bool forward,
    Qt::CaseSensitivity sensitivity, const QModelIndex& from, std::function<bool(int)> skipColumn)
    : m_model(model)
    , m_text(text)
    , m_forward(forward)
    , m_sensitivity(sensitivity)
    , m_skipColumn(std::move(skipColumn))
    , m_columns(model->columnCount())
    , m_cells(qint64(model->rowCount()) * m_columns)
{
    // With 3 columns, a start at row 1, column 2 is 5, and a forward find begins at 6; without a
    // start, -1 steps to 0.
    m_at = from.isValid() ? qint64(from.row()) * m_columns + from.column() : (forward ? -1 : m_cells);
    m_left = text.isEmpty() ? 0 : m_cells;
}

CellSearch::State CellSearch::step(int msBudget, qint64 cellBudget)
{
    if (m_found.isValid())
        return State::Found;
    if (!m_model)
        return State::NotFound;
    // With a budget of 0 no cell would be looked at, and the answer would stay Searching.
    cellBudget = std::max<qint64>(cellBudget, 1);
    QElapsedTimer clock;
    clock.start();
    qint64 looked = 0;
    while (m_left > 0) {
        const qint64 chunk = std::min({ m_left, kCellsBetweenClockReads, cellBudget - looked });
        for (qint64 i = 0; i < chunk; ++i) {
            m_at = m_forward ? (m_at + 1) % m_cells : (m_at - 1 + m_cells) % m_cells;
            const int column = int(m_at % m_columns);
            if (m_skipColumn(column))
                continue;
            const QModelIndex cell = m_model->index(int(m_at / m_columns), column);
            if (cell.data(Qt::DisplayRole).toString().contains(m_text, m_sensitivity)) {
                m_left -= i + 1;
                m_found = cell;
                return State::Found;
            }
        }
        m_left -= chunk;
        looked += chunk;
        if (m_left > 0 && (looked >= cellBudget || clock.elapsed() >= msBudget))
            return State::Searching;
    }
    return State::NotFound;
}

}  // namespace grid
