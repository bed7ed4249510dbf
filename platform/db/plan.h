#pragma once
// What a database says it does to run a statement (Connection::explainAsync): its plan as a tree of
// steps, with the estimates and, where the statement was run to measure it, what each step did.
#include <QString>
#include <QStringList>
#include <vector>

namespace db {

struct PlanNode {
    QString operation;  // "Hash Join", "SCAN t", "TABLE ACCESS FULL"
    QString detail;  // what it works on: the relation, the index, the condition
    double estimatedRows = -1;  // per loop; -1 where the database gives none
    double cost = -1;
    // Measured (a run with ANALYZE); -1 when the statement was not run.
    double actualRows = -1;  // per loop
    double loops = -1;
    double totalMs = -1;  // the step with its children, every loop
    double selfMs = -1;  // the step alone
    int parent = -1;  // index in Plan::nodes; -1 for a root
    int depth = 0;
};

struct Plan {
    std::vector<PlanNode> nodes;  // a node before its children, children in order
    bool analyzed = false;  // the statement ran, and the measures are its own
    // The database's own words on the plan (Oracle's DBMS_XPLAN lines; notes such as a missing
    // privilege), shown beside the tree.
    QStringList notes;

    // The nodes that took the most time by themselves, slowest first: at most count, and only
    // those that took any time (none without ANALYZE).
    std::vector<int> slowest(int count = 3) const;
    // The tree as indented lines with its figures, then the notes: what Copy copies and Print prints.
    QString asText() const;
    // Each node's self time from its total and its children's (PostgreSQL gives totals per loop).
    void computeSelfTimes();
};

}  // namespace db
