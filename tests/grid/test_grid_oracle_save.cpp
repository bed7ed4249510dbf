// A grid's save on Oracle, against the stand-in client library whose scripted tables keep their
// rows as Oracle stores them and run a save's UPDATE by Oracle's rules of comparing and converting
// (tests/db/oracle_standin/standin_table.h): each value as retrieved compares equal to what the
// table holds, whatever its type, and after a save the row holds what Oracle stored, so that saving
// the row again is not refused as a row changed since it was retrieved.
#include "common/grid_test.h"
#include "common/retrieve_waiting.h"
#include "db/oracle_standin/standin_script.h"
#include "platform/db/connection.h"
#include "platform/grid/data_window.h"

#include <QTest>
#include <string>

using gridtest::ErrorBoxes;

namespace {

QString text(std::string_view v) { return QString::fromUtf8(v.data(), qsizetype(v.size())); }

}  // namespace

class TestGridOracleSave : public QObject {
    Q_OBJECT
private:
    standin::Script s;

    void connect(db::Connection& conn)
    {
        conn.setServerName(QStringLiteral("ORCL"));
        conn.setLogId(QStringLiteral("scott"));
        conn.setLogPass(QStringLiteral("tiger"));
        QCOMPARE(waiting::connect(conn).code, 0L);
    }

private slots:
    void initTestCase() { VT_LOAD_STANDIN(s); }

    void savedTwice_data();
    void savedTwice();
};

void TestGridOracleSave::savedTwice_data()
{
    // The table's key column and its column V (NAME TYPE SIZE PRECISION SCALE NULLABLE; a
    // timestamp's scale is its digits of a fraction), V's value as Oracle stores it, what the first
    // save types into V (empty: nothing), and V as a retrieval shows it after both saves.
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("held");
    const QString id = QStringLiteral("ID 2 22 4 0 0;");
    const auto row = [&](const char* name, const char* v, const char* stored, const char* typed, const char* held) {
        QTest::newRow(name) << id + QLatin1String(v) << QString::fromLatin1(stored) << QString::fromLatin1(typed)
                            << QString::fromLatin1(held);
    };
    row("NUMBER 0.5", "V 2 22 0 -127 1", ".5", "", "0.5");
    row("NUMBER -0.25", "V 2 22 0 -127 1", "-.25", "", "-0.25");
    row("NUMBER typed 1.50", "V 2 22 5 2 1", "2", "1.50", "1.5");
    row("BINARY_DOUBLE", "V 101 8 0 0 1", "1.5E+000", "", "1.5");
    row("BINARY_FLOAT", "V 100 4 0 0 1", "1.10000002E+000", "", "1.10000002");
    row("DATE typed with a fraction", "V 12 7 0 0 1", "2024-01-05 10:30:00", "2024-01-06 11:00:00.5",
        "2024-01-06T11:00:00");
    row("TIMESTAMP on a whole second", "V 187 11 0 6 1", "2024-01-05 10:30:00.000000", "", "2024-01-05T10:30:00");
    row("TIMESTAMP with a fraction", "V 187 11 0 6 1", "2024-01-05 10:30:00.123456", "", "2024-01-05T10:30:00.123456");
    row("TIMESTAMP(0)", "V 187 11 0 0 1", "2024-01-05 10:30:00.", "", "2024-01-05T10:30:00");
    row("TIMESTAMP WITH TIME ZONE", "V 188 13 0 6 1", "2024-01-05 10:30:00.123456 +02:00", "",
        "2024-01-05T10:30:00.123456 +02:00");
    row("TIMESTAMP WITH TIME ZONE typed", "V 188 13 0 6 1", "2024-01-05 10:30:00.123456 +02:00",
        "2024-02-01T08:00:00.5 -05:00", "2024-02-01T08:00:00.500000 -05:00");
    row("TIMESTAMP WITH LOCAL TIME ZONE", "V 232 11 0 6 1", "2024-01-05 10:30:00.123456", "",
        "2024-01-05T10:30:00.123456");
    row("CHAR(10)", "V 96 10 0 0 1", "ab        ", "", "ab        ");
    row("CHAR(10) typed short", "V 96 10 0 0 1", "ab        ", "cd", "cd        ");
    row("INTERVAL DAY TO SECOND", "V 190 11 2 6 1", "+03 04:05:06.000000", "", "+03 04:05:06.000000");
    row("RAW", "V 23 4 0 0 1", "0A0B", "", "\\x0a0b");
    // Longer than a VARCHAR2 of standard strings: read back whole, or the next save compares a cut value.
    static const std::string wide(10000, 'w');
    row("VARCHAR2 of 10,000 bytes typed", "V 1 32767 0 0 1", "short", wide.c_str(), wide.c_str());
    // Keyed by the timestamp itself: the key finds its row.
    QTest::newRow("keyed by a TIMESTAMP WITH TIME ZONE")
        << QStringLiteral("V 188 13 0 6 0;ID 2 22 4 0 1") << QStringLiteral("2024-01-05 10:30:00.123456 +02:00")
        << QString() << QStringLiteral("2024-01-05T10:30:00.123456 +02:00");
}

void TestGridOracleSave::savedTwice()
{
    QFETCH(QString, columns);
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, held);
    const bool keyedByV = columns.startsWith(QLatin1String("V "));
    s.reset();
    const QString rows
        = keyedByV ? stored + QStringLiteral("|1|n1") : QStringLiteral("1|") + stored + QStringLiteral("|n1");
    s.addTable(
        "VT_VALS", (columns + QStringLiteral(";NOTE 1 20 0 0 1")).toUtf8().constData(), rows.toUtf8().constData());
    s.addResult("ALL_TAB_COLUMNS", "COLUMN_NAME 1 128 0 0 0;NULLABLE 1 1 0 0 0", "ID|Y\nV|Y\nNOTE|Y");
    s.addResult("ALL_CONSTRAINTS", "COLUMN_NAME 1 128 0 0 0", keyedByV ? "V" : "ID");
    db::Connection conn;
    connect(conn);
    ErrorBoxes boxes;
    std::unique_ptr<grid::DataWindow> dw(gridtest::makeGrid(&conn, QStringLiteral("SELECT * FROM vt_vals")));
    QVERIFY(dw);
    QCOMPARE(ui::retrieveWaiting(*dw), 1L);

    if (!typed.isEmpty())
        QVERIFY(dw->setItem(1, QStringLiteral("V"), typed));
    QVERIFY(dw->setItem(1, QStringLiteral("NOTE"), QStringLiteral("first")));
    QVERIFY2(ui::saveWaiting(*dw), qPrintable(boxes.texts().join(u'\n') + u'\n' + s.logText()));
    QVERIFY(dw->setItem(1, QStringLiteral("NOTE"), QStringLiteral("second")));
    QVERIFY2(ui::saveWaiting(*dw), qPrintable(boxes.texts().join(u'\n') + u'\n' + s.logText()));
    QCOMPARE(boxes.texts(), QStringList());

    auto cursor = waiting::openCursor(conn, QStringLiteral("SELECT * FROM vt_vals"));
    QVERIFY(cursor);
    QCOMPARE(waiting::next(*cursor), db::Cursor::Step::Row);
    const int v = keyedByV ? 0 : 1;
    QCOMPARE(text(cursor->textValue(2)), QStringLiteral("second"));
    QCOMPARE(text(cursor->textValue(v)), held);
    cursor.reset();
    // The grid holds what a retrieval of the row now holds.
    std::unique_ptr<grid::DataWindow> again(gridtest::makeGrid(&conn, QStringLiteral("SELECT * FROM vt_vals")));
    QVERIFY(again);
    QCOMPARE(ui::retrieveWaiting(*again), 1L);
    QCOMPARE(dw->getItem(1, QStringLiteral("V")), again->getItem(1, QStringLiteral("V")));
}

QTEST_MAIN(TestGridOracleSave)
#include "test_grid_oracle_save.moc"
