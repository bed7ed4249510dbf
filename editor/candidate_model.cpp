/*
 * Serves a vector of candidates to a Qt view as a flat list. A row with an empty insert text is a
 * note: it is drawn in italics and cannot be selected. New candidates replace the whole vector
 * inside a model reset, so views drop their old indexes.
 */
#include "editor/candidate_model.h"

#include <QFont>

namespace completion {

namespace {
QString kindText(CandidateKind kind)
{
    switch (kind) {
    case CandidateKind::Column:
        return QObject::tr("column");
    case CandidateKind::Table:
        return QObject::tr("table");
    case CandidateKind::View:
        return QObject::tr("view");
    case CandidateKind::Schema:
        return QObject::tr("schema");
    case CandidateKind::Function:
        return QObject::tr("function");
    case CandidateKind::Keyword:
        return QObject::tr("keyword");
    // Loading and Failure rows get no label, and data() then shows their text alone.
    default:
        return {};
    }
}
}  // namespace

void CandidateModel::setCandidates(std::vector<Candidate> candidates)
{
    beginResetModel();
    m_rows = std::move(candidates);
    endResetModel();
}

bool CandidateModel::isChoosable(int row) const
{
    // The range is checked before indexing, so flags() can pass on the row of an invalid index,
    // which is -1.
    return row >= 0 && row < int(m_rows.size()) && !m_rows[size_t(row)].insert.isEmpty();
}

// A valid parent is itself a row, and rows in a flat list have no children.
int CandidateModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant CandidateModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Candidate& row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: {
        const QString kind = kindText(row.kind);
        return kind.isEmpty() ? row.text : QStringLiteral("%1  \u2014 %2").arg(row.text, kind);
    }
    case Qt::EditRole:
        return row.text;
    case Qt::ToolTipRole:
        return row.insert.isEmpty() ? row.text : row.insert;
    case Qt::FontRole:
        if (row.insert.isEmpty()) {
            QFont italic;
            italic.setItalic(true);
            return italic;
        }
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags CandidateModel::flags(const QModelIndex& index) const
{
    return isChoosable(index.row()) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}

}  // namespace completion
