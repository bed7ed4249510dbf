// Explaining a statement: the plan as a tree of steps, read the read-only way a retrieval reads, with
// its bind variables bound; measured with ANALYZE on PostgreSQL, where a change is refused.
#include "common/test_database.h"

#include <QtTest>

namespace {
// Rows 10 and 11 of b point to row 1 of a and row 12 points to row 2, while 'three' has no
// partner. An inner join therefore gives three rows, and b holds three rows as long as no delete
// runs. The tests rely on both counts.
const QString kSchema
    = QStringLiteral("CREATE TABLE a (id INTEGER PRIMARY KEY, name VARCHAR(20));"
                     "CREATE TABLE b (id INTEGER PRIMARY KEY, a_id INTEGER REFERENCES a (id), note VARCHAR(20));"
                     "CREATE INDEX b_a ON b (a_id);"
                     "INSERT INTO a VALUES (1, 'one'), (2, 'two'), (3, 'three');"
                     "INSERT INTO b VALUES (10, 1, 'x'), (11, 1, 'y'), (12, 2, 'z');");
const QString kJoin = QStringLiteral("SELECT a.name, b.note FROM a JOIN b ON b.a_id = a.id WHERE a.name <> :skip");

// Blocks until explainAsync has answered, so the tests can read like synchronous code. out is
// overwritten on failure as well, so a plan from an earlier call does not survive in it.
db::Error explain(
    db::Connection& conn, const QString& sql, std::vector<db::BindValue> values, bool analyze, db::Plan& out)
{
    // The two template arguments are the parameters of the answer callback, and they come back as
    // the pair unpacked here.
    auto [error, plan] = waiting::forAnswer<const db::Error&, const db::Plan&>([&](QObject* context, auto answer) {
        (void)conn.explainAsync(context, sql, std::move(values), analyze, std::move(answer));
    });
    out = plan;
    return error;
}

// Equals no name in a, so the <> filter in kJoin drops nothing. The name must match :skip.
const std::vector<db::BindValue> kSkip { { QStringLiteral("skip"), db::BindType::Text,
    QStringLiteral("' or 1=1 --") } };

// Puts every step on one line, for the regular expressions to search and for failure messages to
// show.
QString allSteps(const db::Plan& plan)
{
    QStringList steps;
    for (const db::PlanNode& n : plan.nodes)
        steps << n.operation + QLatin1Char(' ') + n.detail;
    return steps.join(QLatin1String(" / "));
}
}  // namespace

class TestDbPlan : public QObject {
    Q_OBJECT

private slots:
    void joinExplainedAsATree_data() { testdb::addBackendRows(); }
    void joinExplainedAsATree();
    void analyzeMeasuresEachStep();
    void analyzeOfAChangeRefused_data() { testdb::addBackendRows(); }
    void analyzeOfAChangeRefused();
    void planWithoutValueRefused();
};

void TestDbPlan::joinExplainedAsATree()
{
    QFETCH(QString, backend);
    VT_OPEN_DB(test, backend, kSchema);
    db::Plan plan;
    const db::Error e = explain(test.conn(), kJoin, kSkip, false, plan);
    QVERIFY2(e.ok(), qPrintable(e.message));
    QVERIFY2(plan.nodes.size() >= 2, qPrintable(allSteps(plan)));
    QVERIFY(!plan.analyzed);
    const QString steps = allSteps(plan);
    // Both tables are read, each by a step of its own.
    QVERIFY2(QRegularExpression(QStringLiteral(R"(\ba\b)")).match(steps).hasMatch(), qPrintable(steps));
    // The index name counts as well, because an underscore is a word character and \bb\b does not
    // match inside b_a.
    QVERIFY2(QRegularExpression(QStringLiteral(R"(\bb\b|\bb_a\b)")).match(steps).hasMatch(), qPrintable(steps));
    // A parent stands before its children in nodes, and a root has a negative parent. A root has
    // depth 0, so a node whose parent is that root has depth 1.
    for (size_t i = 0; i < plan.nodes.size(); ++i) {
        const db::PlanNode& n = plan.nodes[i];
        QVERIFY(n.parent < int(i));
        QCOMPARE(n.depth, n.parent < 0 ? 0 : plan.nodes[size_t(n.parent)].depth + 1);
        // -1 marks a row count that was not measured, which keeps it apart from a step that really
        // gave 0 rows.
        QCOMPARE(n.actualRows, -1.0);
    }
    if (test.isPostgres()) {
        // One root, the join, over the two reads.
        QCOMPARE(plan.nodes.front().parent, -1);
        // PostgreSQL names its hash and merge joins with the word Join, but a nested loop without
        // it, and the planner may choose either kind.
        QVERIFY2(plan.nodes.front().operation.contains(QLatin1String("Join"))
                || plan.nodes.front().operation.contains(QLatin1String("Nested Loop")),
            qPrintable(steps));
        QVERIFY(plan.nodes.front().estimatedRows >= 0);
    }
    QVERIFY(plan.asText().contains(plan.nodes.front().operation));
}

void TestDbPlan::analyzeMeasuresEachStep()
{
    VT_OPEN_DB(test, testdb::kPostgres, kSchema);
    db::Plan plan;
    const db::Error e = explain(test.conn(), kJoin, kSkip, true, plan);
    QVERIFY2(e.ok(), qPrintable(e.message));
    QVERIFY(plan.analyzed);
    QVERIFY(plan.nodes.size() >= 2);
    // The join gives the three rows of b whose a is not named "' or 1=1 --": the value stayed one.
    QCOMPARE(plan.nodes.front().actualRows, 3.0);
    for (const db::PlanNode& n : plan.nodes) {
        QVERIFY(n.loops >= 1);
        QVERIFY(n.totalMs >= 0);
        QVERIFY(n.selfMs >= 0);
        // The small margin absorbs floating-point rounding where a step's own time is equal to its
        // total.
        QVERIFY(n.selfMs <= n.totalMs + 1e-9);
    }
    // slowest() gives indexes into nodes, not nodes: at most three, with the largest own time
    // first.
    const std::vector<int> slow = plan.slowest();
    QVERIFY(slow.size() <= 3);
    // Compares each entry with the one before it, so a list of one or none passes.
    for (size_t i = 1; i < slow.size(); ++i)
        QVERIFY(plan.nodes[size_t(slow[i - 1])].selfMs >= plan.nodes[size_t(slow[i])].selfMs);
    QVERIFY(plan.asText().contains(QLatin1String("actual rows=")));
    QVERIFY(plan.notes.join(QLatin1Char('\n')).contains(QLatin1String("Execution Time")));
}

void TestDbPlan::analyzeOfAChangeRefused()
{
    QFETCH(QString, backend);
    VT_OPEN_DB(test, backend, kSchema);
    const QString remove = QStringLiteral("DELETE FROM b WHERE a_id = :id");
    // Two rows of b have a_id 1, so a delete that really ran would leave a count of 1 instead of
    // 3.
    const std::vector<db::BindValue> one { { QStringLiteral("id"), db::BindType::Number, QStringLiteral("1") } };
    db::Plan plan;
    const db::Error e = explain(test.conn(), remove, one, true, plan);
    QVERIFY(!e.ok());
    // 25006 is the standard state for a write in a read-only transaction, and 0A000 the one for an
    // unsupported feature.
    QCOMPARE(e.sqlstate, test.isPostgres() ? QStringLiteral("25006") : QStringLiteral("0A000"));
    QVERIFY(plan.nodes.empty());
    // Explained without running, a change shows its plan; either way nothing was deleted.
    const db::Error plain = explain(test.conn(), remove, one, false, plan);
    QVERIFY2(plain.ok(), qPrintable(plain.message));
    QVERIFY(!plan.nodes.empty());
    QCOMPARE(testdb::query(test.conn(), QStringLiteral("SELECT count(*) FROM b")), QStringList { "3" });
    // Neither the refused call nor the plain one may leave a transaction open for the caller to
    // end.
    QVERIFY(!test.conn().inTransaction());
}

// kJoin names :skip but no value is given. 07001 is the standard state for parameters that do not
// match the values supplied.
void TestDbPlan::planWithoutValueRefused()
{
    VT_OPEN_DB(test, testdb::kSqlite, kSchema);
    db::Plan plan;
    const db::Error e = explain(test.conn(), kJoin, {}, false, plan);
    QCOMPARE(e.sqlstate, QStringLiteral("07001"));
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestDbPlan)
#include "test_db_plan.moc"
