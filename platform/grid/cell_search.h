#pragma once
// A find over a model's cells that can stop after a slice and go on later: cells in reading order,
// from the one after (or before) a starting cell, round once. The model is read on the thread that
// owns it, a slice at a time, so the window answers its input between slices.
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <functional>

class QAbstractItemModel;

namespace grid {

class CellSearch {
public:
    // from: the cell the find starts after (before, backward); invalid to start at the first
    // (last) cell. skipColumn says which columns are not looked at (hidden ones).
    CellSearch(const QAbstractItemModel* model, const QString& text, bool forward, Qt::CaseSensitivity sensitivity,
        const QModelIndex& from, std::function<bool(int)> skipColumn);

    enum class State { Searching, Found, NotFound };
    // Looks at cells until one holds the text, every cell has been looked at, msBudget milliseconds
    // have gone or cellBudget cells have been looked at; call again while it answers Searching.
    State step(int msBudget, qint64 cellBudget);
    QModelIndex found() const { return m_found; }
    const QAbstractItemModel* model() const { return m_model; }
    const QString& text() const { return m_text; }

private:
    QPointer<const QAbstractItemModel> m_model;
    QString m_text;
    bool m_forward;
    Qt::CaseSensitivity m_sensitivity;
    std::function<bool(int)> m_skipColumn;
    int m_columns = 0;
    qint64 m_cells = 0;  // as many as the model held at the start; rows added later are not looked at
    qint64 m_at = 0;
    qint64 m_left = 0;
    QModelIndex m_found;
};

}  // namespace grid
