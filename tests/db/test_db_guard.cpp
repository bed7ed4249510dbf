// Which statements of a script ask before they run: UPDATE and DELETE without a WHERE of their own,
// DROP and TRUNCATE. A WHERE hidden in a quote, a comment, a body or a subquery is no WHERE. Which
// statements a script runs without asking the database whether they return rows.
#include "platform/db/statement_guard.h"

#include <QtTest>

// Checks the classification of single SQL statements from their text alone, with no connection
// opened. QtTest runs each test slot once per row of the slot that shares its name plus _data, and
// QFETCH finds a column by its name and type, so the two must change together. One pair covers the
// risk and its wording, the other whether a statement is known to return no rows. The metatype
// declaration lets the risk enum be stored as a test column.
Q_DECLARE_METATYPE(db::StatementRisk)

class TestDbGuard : public QObject {
    Q_OBJECT

private slots:
    void risk_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<db::StatementRisk>("risk");
        using R = db::StatementRisk;
        QTest::newRow("delete with where") << "delete from t where id = 1" << R::None;
        QTest::newRow("delete without") << "DELETE FROM t" << R::EveryRow;
        QTest::newRow("update with where") << "update t set v = 1 WHERE id = 2" << R::None;
        QTest::newRow("update without") << "update t set v = 'where'" << R::EveryRow;
        QTest::newRow("where in a double-quoted name") << "update \"where\" set v = 1" << R::EveryRow;
        QTest::newRow("where in a line comment") << "delete from t -- where id = 1\n" << R::EveryRow;
        QTest::newRow("where in a block comment") << "delete from t /* where id = 1 */" << R::EveryRow;
        // The only WHERE stands inside the parentheses, so it limits the rows u yields and not the
        // rows of t that change.
        QTest::newRow("where in a subquery only")
            << "update t set v = (select max(v) from u where u.id = t.id)" << R::EveryRow;
        // The first subquery has closed before the WHERE, which therefore belongs to the UPDATE
        // itself; the subquery after it changes nothing.
        QTest::newRow("where after a subquery")
            << "update t set v = (select 1) where id in (select id from u)" << R::None;
        QTest::newRow("where in a dollar body") << "delete from t returning $x$ where $x$" << R::EveryRow;
        // The apostrophe in "it's" does not end a q'[ literal, and the unmatched parenthesis
        // within it opens no subquery.
        QTest::newRow("where in q quotes") << "delete from t where v = q'[it's ( fine]'" << R::None;
        QTest::newRow("where only in q quotes") << "update t set v = q'{x where y}'" << R::EveryRow;
        QTest::newRow("leading comment") << "/* tidy */ -- now\ndelete from t" << R::EveryRow;
        QTest::newRow("drop") << "drop table t" << R::Drop;
        QTest::newRow("truncate") << "truncate table t" << R::Truncate;
        QTest::newRow("insert") << "insert into t select * from u" << R::None;
        QTest::newRow("select") << "select * from t" << R::None;
        // The first word must match whole: "deleted_rows_report" merely begins with the letters of
        // DELETE.
        QTest::newRow("word starting with delete") << "deleted_rows_report()" << R::None;
    }
    void risk()
    {
        QFETCH(QString, statement);
        QFETCH(db::StatementRisk, risk);
        QCOMPARE(db::riskOf(statement), risk);
        // Words to show must exist exactly when there is a risk, so a risk added without wording
        // fails here once a row uses it.
        QCOMPARE(db::riskWords(risk).isEmpty(), risk == db::StatementRisk::None);
    }
    void noRows_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("noRows");
        QTest::newRow("insert values") << "insert into t values (1, 'a')" << true;
        QTest::newRow("insert select") << "INSERT INTO t SELECT * FROM u" << true;
        QTest::newRow("update") << "update t set v = 1 where id = 2" << true;
        QTest::newRow("delete") << "delete from t" << true;
        QTest::newRow("insert returning") << "insert into t values (1) RETURNING id" << false;
        QTest::newRow("delete returning") << "delete from t returning *" << false;
        QTest::newRow("returning in a quote") << "insert into t values ('returning')" << true;
        // RETURNING counts only outside parentheses; here it is a name inside the subquery.
        QTest::newRow("returning in a subquery") << "update t set v = (select returning from u)" << true;
        // False means "not known", not "returns rows": the statement opens with WITH, so the
        // INSERT behind it is not credited. CREATE below is false in the same way.
        QTest::newRow("with before insert") << "with x as (select 1) insert into t select * from x" << false;
        QTest::newRow("select") << "select * from t" << false;
        QTest::newRow("values") << "values (1)" << false;
        QTest::newRow("pragma") << "pragma table_info(t)" << false;
        QTest::newRow("create") << "create table t (id integer)" << false;
        QTest::newRow("word starting with insert") << "inserted_rows()" << false;
        QTest::newRow("empty") << "" << false;
    }
    void noRows()
    {
        QFETCH(QString, statement);
        QFETCH(bool, noRows);
        QCOMPARE(db::returnsNoRows(statement), noRows);
    }
};

QTEST_MAIN(TestDbGuard)
#include "test_db_guard.moc"
