// Which statements of a script ask before they run: UPDATE and DELETE without a WHERE of their own,
// DROP and TRUNCATE. A WHERE hidden in a quote, a comment, a body or a subquery is no WHERE.
#include "platform/db/statement_guard.h"

#include <QtTest>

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
        QTest::newRow("where in a subquery only")
            << "update t set v = (select max(v) from u where u.id = t.id)" << R::EveryRow;
        QTest::newRow("where after a subquery")
            << "update t set v = (select 1) where id in (select id from u)" << R::None;
        QTest::newRow("where in a dollar body") << "delete from t returning $x$ where $x$" << R::EveryRow;
        QTest::newRow("where in q quotes") << "delete from t where v = q'[it's ( fine]'" << R::None;
        QTest::newRow("where only in q quotes") << "update t set v = q'{x where y}'" << R::EveryRow;
        QTest::newRow("leading comment") << "/* tidy */ -- now\ndelete from t" << R::EveryRow;
        QTest::newRow("drop") << "drop table t" << R::Drop;
        QTest::newRow("truncate") << "truncate table t" << R::Truncate;
        QTest::newRow("insert") << "insert into t select * from u" << R::None;
        QTest::newRow("select") << "select * from t" << R::None;
        QTest::newRow("word starting with delete") << "deleted_rows_report()" << R::None;
    }
    void risk()
    {
        QFETCH(QString, statement);
        QFETCH(db::StatementRisk, risk);
        QCOMPARE(db::riskOf(statement), risk);
        QCOMPARE(db::riskWords(risk).isEmpty(), risk == db::StatementRisk::None);
    }
};

QTEST_MAIN(TestDbGuard)
#include "test_db_guard.moc"
