#pragma once
// The completion list's rows: what each shows, what it puts into the statement, and what kind of
// name it is. One model reset a change, cheap for ten thousand rows.
#include <QAbstractListModel>
#include <vector>

namespace completion {

enum class CandidateKind { Column, Table, View, Schema, Function, Keyword, Loading, Failure };

struct Candidate {
    QString text;  // as the catalog or the dialect names it
    QString insert;  // as the statement writes it; empty for a note
    CandidateKind kind;
};

class CandidateModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setCandidates(std::vector<Candidate> candidates);
    const std::vector<Candidate>& candidates() const { return m_rows; }
    bool isChoosable(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<Candidate> m_rows;
};

}  // namespace completion
