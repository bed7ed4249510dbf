// Statement assembly, the row-count query rewrite and the column-name list.
#include "sheets/query_text.h"

#include <QtTest>

class TestQueryText : public QObject {
    Q_OBJECT

private slots:
    void assembleSelect_data()
    {
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("restriction");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all parts") << "a, b"
                                   << "x > 1"
                                   << "a"
                                   << "select a, b from T where x > 1 order by a";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << "select * from T";
        QTest::newRow("blank restriction counts") << ""
                                                  << " "
                                                  << ""
                                                  << "select * from T where  ";
        QTest::newRow("sort only") << ""
                                   << ""
                                   << "b desc"
                                   << "select * from T order by b desc";
        QTest::newRow("texts untrimmed") << " a "
                                         << ""
                                         << ""
                                         << "select  a  from T";
    }
    void assembleSelect()
    {
        QFETCH(QString, columns);
        QFETCH(QString, restriction);
        QFETCH(QString, sort);
        QFETCH(QString, expected);
        QCOMPARE(query_text::assembleSelect(QStringLiteral("T"), columns, restriction, sort), expected);
    }

    void emptyTableYieldsTheBareSelect()
    {
        QCOMPARE(query_text::assembleSelect({}, {}, {}, {}), QStringLiteral("select * from "));
    }

    void countQueryRewrite_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("expected");
        const QString stored = QStringLiteral("  SELECT count(*) as tbl_rows  \r\n    FROM cms.stock");
        QTest::newRow("stored query") << stored << "SCOTT.EMP"
                                      << "  SELECT count(*) as tbl_rows  \r\n    FROM SCOTT.EMP";
        QTest::newRow("emp to dept_emp") << "SELECT count(*) as tbl_rows FROM EMP"
                                         << "DEPT_EMP"
                                         << "SELECT count(*) as tbl_rows FROM DEPT_EMP";
        // A table whose name is part of other words must not spread into them.
        QTest::newRow("name inside other words") << "SELECT count(*) as tbl_rows FROM tbl"
                                                 << "orders"
                                                 << "SELECT count(*) as tbl_rows FROM orders";
        QTest::newRow("name inside count") << "SELECT count(*) as tbl_rows FROM coun"
                                           << "x"
                                           << "SELECT count(*) as tbl_rows FROM x";
        QTest::newRow("quoted names lose their quotes") << "SELECT count(*) as tbl_rows FROM ~\"cms~\".~\"stock~\""
                                                        << "emp"
                                                        << "SELECT count(*) as tbl_rows FROM emp";
        QTest::newRow("lower-case from") << "select count(*) as tbl_rows from a.b"
                                         << "c"
                                         << "select count(*) as tbl_rows from c";
        // A quoted name is one name, blanks and doubled quotes included, in the query and as the table.
        QTest::newRow("quoted name with a blank replaced") << "SELECT count(*) as tbl_rows FROM \"order lines\""
                                                           << "emp"
                                                           << "SELECT count(*) as tbl_rows FROM emp";
        QTest::newRow("quoted name with a blank put in") << "SELECT count(*) as tbl_rows FROM emp"
                                                         << "\"order lines\""
                                                         << "SELECT count(*) as tbl_rows FROM \"order lines\"";
        QTest::newRow("doubled quotes inside") << "SELECT count(*) as tbl_rows FROM \"a \"\"b\"\" c\" where 1 = 1"
                                               << "\"x y\""
                                               << "SELECT count(*) as tbl_rows FROM \"x y\" where 1 = 1";
        QTest::newRow("doubled quotes put in") << "SELECT count(*) as tbl_rows FROM t"
                                               << "\"a \"\"b\"\" c\""
                                               << "SELECT count(*) as tbl_rows FROM \"a \"\"b\"\" c\"";
        QTest::newRow("schema and quoted table") << "SELECT count(*) as tbl_rows FROM public.\"my table\""
                                                 << "public.\"your table\""
                                                 << "SELECT count(*) as tbl_rows FROM public.\"your table\"";
    }
    void countQueryRewrite()
    {
        QFETCH(QString, stored);
        QFETCH(QString, table);
        QFETCH(QString, expected);
        const QString query = query_text::withoutEscapedQuotes(stored);
        QCOMPARE(query_text::withCountedTable(query, table), expected);
        QCOMPARE(query_text::countedTable(query_text::withCountedTable(query, table)), table);
    }

    void countRewriteKnowsTheHeldName()
    {
        // Whatever name a caller believes the query holds, the rewrite always replaces the one it holds.
        QString query = QStringLiteral("SELECT count(*) as tbl_rows FROM cms.stock");
        query = query_text::withCountedTable(query, QStringLiteral("emp"));
        query = query_text::withCountedTable(query, QStringLiteral("dept"));
        QCOMPARE(query, QStringLiteral("SELECT count(*) as tbl_rows FROM dept"));
        query = query_text::withCountedTable(query, QStringLiteral("\"order lines\""));
        query = query_text::withCountedTable(query, QStringLiteral("public.\"my table\""));
        QCOMPARE(query, QStringLiteral("SELECT count(*) as tbl_rows FROM public.\"my table\""));
        QCOMPARE(
            query_text::withCountedTable(QStringLiteral("select 1"), QStringLiteral("x")), QStringLiteral("select 1"));
    }

    void columnNames_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("two columns") << "column(name=emp_id band=detail type=integer)\n"
                                        "column(name=ename band=detail heading=\"x\")"
                                     << QStringList { "emp_id", "ename" };
        QTest::newRow("none") << "style(type=grid)" << QStringList {};
        QTest::newRow("marker without band") << "column(name=a type=x)" << QStringList {};
        QTest::newRow("empty text") << "" << QStringList {};
    }
    void columnNames()
    {
        QFETCH(QString, description);
        QFETCH(QStringList, names);
        QCOMPARE(query_text::columnNames(description), names);
    }
};

QTEST_MAIN(TestQueryText)
#include "test_query_text.moc"
