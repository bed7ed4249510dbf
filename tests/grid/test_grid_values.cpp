// Values through the grid exactly as the database holds them, on SQLite and PostgreSQL: opening and
// closing a cell's editor changes nothing for any type the backends offer; long texts and precise
// date-times survive an edit whole; binary values keep their bytes on screen and in Save As; the
// view shows a bounded start of a long value.
#include "common/grid_test.h"
#include "common/retrieve_waiting.h"
#include "common/test_database.h"
#include "platform/grid/data_window.h"
#include "platform/grid/row_store.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

using gridtest::ErrorBoxes;
using testdb::TestDatabase;

namespace {

struct TypeCase {
    const char* name;
    QString sqlType;
    QStringList values;  // SQL expressions, one row each
};

// SQL for a text of n copies of the ASCII character ch.
QString repeated(const QString& backend, char ch, int n)
{
    if (backend == testdb::kPostgres)
        return QStringLiteral("repeat('%1', %2)").arg(QLatin1Char(ch)).arg(n);
    return QStringLiteral("substr(replace(hex(zeroblob(%2)), '0', '%1'), 1, %2)").arg(QLatin1Char(ch)).arg(n);
}

// Texts with every kind of character both backends store.
QStringList texts(const QString& backend)
{
    const bool pg = backend == testdb::kPostgres;
    auto chr = [pg](int code) { return QStringLiteral("%1(%2)").arg(pg ? "chr" : "char").arg(code); };
    return { QStringLiteral("''"), QStringLiteral("'plain'"), QStringLiteral("'  padded  '"),
        QStringLiteral("'it''s \"quoted\" \\x41 ~ %'"),
        QStringLiteral("'a' || %1 || 'b' || %2 || %3 || 'c' || %2 || 'd'").arg(chr(9), chr(13), chr(10)),
        QStringLiteral("'Ærø 東京 🎉 שלום'"),
        QStringLiteral("'e' || %1 || ' nb' || %2 || 'sp'").arg(chr(0x301), chr(0xa0)),
        QStringLiteral("'line' || %1 || 'sep' || %2").arg(chr(0x2028), chr(0x2029)), repeated(backend, 'a', 40000),
        repeated(backend, 'z', 10 * 1024 * 1024) };
}

QList<TypeCase> sqliteCases()
{
    const QString b = testdb::kSqlite;
    return {
        { "integer", "integer", { "-9223372036854775808", "9223372036854775807", "0", "-1" } },
        { "real", "real", { "0.1", "1e308", "-2.5e-310", "1.0 / 3", "-0.0", "123456789.125" } },
        { "numeric", "numeric", { "12.50", "'12345678901234567890.123456789'", "42", "'abc'" } },
        { "decimal(10,2)", "decimal(10,2)", { "10.5", "'-99999999.99'" } },
        { "text", "text",
            texts(b) + QStringList { "'a' || char(0) || 'b'", "cast(x'ff61c3' as text)", "x'00ff'", "7" } },
        { "varchar", "varchar(10)", { "'abc'" } },
        { "date", "date", { "'2024-02-29'", "'0001-01-01'", "'9999-12-31'", "'not a date'" } },
        { "timestamp", "timestamp",
            { "'2024-01-02 07:08:09.123456'", "'2024-01-02T07:08:09Z'", "'2024-01-02 07:08:09.5+05:30'",
                "'2024-01-02'" } },
        { "datetime", "datetime", { "'2024-01-02 07:08:09'", "datetime('now')" } },
        { "boolean", "boolean", { "0", "1", "'true'", "2" } },
        { "blob", "blob", { "x'000102ff'", "x''", "zeroblob(100000)", "'text in a blob'" } },
        { "json", "json", { "'{\"a\": 1,  \"b\": [1, 2]}'", "'[]'" } },
        { "no type", "", { "42", "1.5", "'text'", "x'00ff'" } },
    };
}

QList<TypeCase> postgresCases()
{
    const QString b = testdb::kPostgres;
    return {
        { "smallint", "smallint", { "-32768", "32767" } },
        { "integer", "integer", { "-2147483648", "2147483647" } },
        { "bigint", "bigint", { "-9223372036854775808", "9223372036854775807" } },
        { "numeric", "numeric",
            { "'123456789012345678901234567890.123456789012345678901234567890'", "'-0.000000000000000001'", "'NaN'",
                "'0.10'", "'1e-20'" } },
        { "numeric(10,2)", "numeric(10,2)", { "10.5", "-99999999.99" } },
        { "real", "real", { "'3.4028235e+38'", "'1.4e-45'", "'NaN'", "'Infinity'", "'-Infinity'", "'-0'", "0.1" } },
        { "double precision", "double precision", { "'1.7976931348623157e+308'", "'5e-324'", "0.1", "'-0'" } },
        { "text", "text", texts(b) },
        { "varchar", "varchar(50)", { "'abc'" } },
        { "char", "char(5)", { "'ab'" } },
        { "date", "date", { "'2024-02-29'", "'4713-01-01 BC'", "'5874897-12-31'", "'infinity'", "'-infinity'" } },
        { "time", "time", { "'07:08:09.123456'", "'24:00:00'" } },
        { "timetz", "timetz", { "'07:08:09.123456+05:30'" } },
        { "timestamp", "timestamp",
            { "'2024-01-02 07:08:09.123456'", "'0044-03-15 12:00:00 BC'", "'infinity'",
                "'294276-12-31 23:59:59.999999'" } },
        { "timestamptz", "timestamptz", { "'2024-01-02 07:08:09.123456+05:30'", "'-infinity'" } },
        { "interval", "interval", { "'1 year 2 mons 3 days 04:05:06.789'" } },
        { "boolean", "boolean", { "true", "false" } },
        { "bytea", "bytea", { "'\\x000102ff'", "'\\x'", "decode(repeat('ab', 100000), 'hex')" } },
        { "json", "json", { "'{\"a\": 1,  \"b\": [1, 2]}'" } },
        { "jsonb", "jsonb", { "'{\"b\": [1, 2], \"a\": 1}'" } },
        { "integer[]", "integer[]", { "'{1,2,NULL}'" } },
        { "text[]", "text[]", { "'{\"a b\",\"c,d\",NULL}'" } },
        { "uuid", "uuid", { "'123e4567-e89b-12d3-a456-426614174000'" } },
    };
}

// A table t (id, v) holding each value and a NULL.
QString tableScript(const QString& sqlType, const QStringList& values)
{
    QString script = QStringLiteral("create table t (id integer primary key, v %1);").arg(sqlType);
    for (int i = 0; i < values.size(); ++i)
        script += QStringLiteral("insert into t values (%1, %2);").arg(i + 1).arg(values[i]);
    return script + QStringLiteral("insert into t values (%1, null);").arg(values.size() + 1);
}

// Every row of t in a form that shows any change: the storage class and bytes on SQLite; on
// PostgreSQL the text form and the row version, which any UPDATE renews even to an equal value.
QStringList snapshot(db::Connection& conn, const QString& backend)
{
    return testdb::query(conn,
        backend == testdb::kPostgres ? QStringLiteral("select id, xmin::text, v::text from t order by id")
                                     : QStringLiteral("select id, typeof(v), hex(v) from t order by id"));
}

QWidget* openEditor(grid::DataWindow& dw)
{
    if (auto* line = dw.viewport()->findChild<QLineEdit*>())
        return line;
    return dw.viewport()->findChild<QPlainTextEdit*>();
}

QString editorText(QWidget* editor)
{
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return line->text();
    return qobject_cast<QPlainTextEdit*>(editor)->toPlainText();
}

// A grid over t, retrieved, shown and focused for typing.
std::unique_ptr<grid::DataWindow> shownGrid(db::Connection& conn)
{
    std::unique_ptr<grid::DataWindow> dw(gridtest::makeGrid(&conn, QStringLiteral("select id, v from t order by id")));
    if (!dw || ui::retrieveWaiting(*dw) < 0)
        return {};
    dw->resize(600, 400);
    dw->show();
    dw->activateWindow();
    dw->setFocus();
    return QTest::qWaitForWindowActive(dw.get()) ? std::move(dw) : nullptr;
}

}  // namespace

class TestGridValues : public QObject {
    Q_OBJECT
private slots:
    void editorsOpenedAndClosedChangeNothing_data();
    void editorsOpenedAndClosedChangeNothing();
    void editsKeepWholeValues_data();
    void editsKeepWholeValues();
    // PostgreSQL's jsonb: SQLite gives a column declared json a number's affinity.
    void jsonIsCheckedBeforeItIsStored_data()
    {
        testdb::addBackendColumn();
        QTest::newRow("postgresql") << testdb::kPostgres;
    }
    void jsonIsCheckedBeforeItIsStored();
    void binaryValuesKeepTheirBytes_data() { testdb::addBackendRows(); }
    void binaryValuesKeepTheirBytes();
    void headingsReadAsWordsAndTipTheRealColumn_data() { testdb::addBackendRows(); }
    void headingsReadAsWordsAndTipTheRealColumn();
    void floatsShowTheirShortestText_data();
    void floatsShowTheirShortestText();
    void longValuesShowABoundedStart_data() { testdb::addBackendRows(); }
    void longValuesShowABoundedStart();
};

void TestGridValues::editorsOpenedAndClosedChangeNothing_data()
{
    testdb::addBackendColumn();
    QTest::addColumn<QString>("sqlType");
    QTest::addColumn<QStringList>("values");
    for (const QString& backend : testdb::backends())
        for (const TypeCase& c : backend == testdb::kPostgres ? postgresCases() : sqliteCases())
            QTest::addRow("%s: %s", qPrintable(backend), c.name) << backend << c.sqlType << c.values;
}

void TestGridValues::editorsOpenedAndClosedChangeNothing()
{
    QFETCH(QString, backend);
    QFETCH(QString, sqlType);
    QFETCH(QStringList, values);
    VT_OPEN_DB(test, backend, tableScript(sqlType, values));
    const std::unique_ptr<db::Connection> reader = test.connect();
    QVERIFY(reader);
    const QStringList before = snapshot(*reader, backend);
    QCOMPARE(before.size(), values.size() + 1);
    ErrorBoxes boxes;  // a value too large to edit says so
    const auto dw = shownGrid(test.conn());
    QVERIFY(dw);
    QCOMPARE(dw->rowCount(), long(values.size() + 1));
    for (int row = 0; row < values.size() + 1; ++row) {
        for (int column = 0; column < 2; ++column) {
            dw->setCurrentIndex(dw->model()->index(row, column));
            QTest::keyClick(dw.get(), Qt::Key_F2);
            if (QWidget* editor = openEditor(*dw)) {
                QTest::keyClick(editor, Qt::Key_Return);
                QTRY_VERIFY(!openEditor(*dw));
            }
        }
    }
    QCOMPARE(dw->modifiedCount(), 0L);
    QVERIFY(!dw->hasChanges());
    QVERIFY(ui::saveWaiting(*dw));
    QCOMPARE(boxes.reports.size(), sqlType == QLatin1String("text") ? 1 : 0);
    QCOMPARE(snapshot(*reader, backend), before);
}

void TestGridValues::editsKeepWholeValues_data()
{
    testdb::addBackendColumn();
    QTest::addColumn<QString>("sqlType");
    QTest::addColumn<QString>("initial");  // SQL
    QTest::addColumn<bool>("replace");  // the typed text replaces the value, else it is appended
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("check");  // SQL over t's one row
    QTest::addColumn<QString>("expected");
    const QString pg = testdb::kPostgres;
    for (const QString& backend : testdb::backends()) {
        QTest::addRow("%s: 40,000 characters", qPrintable(backend))
            << backend << "text" << repeated(backend, 'a', 40000) << false << "b"
            << "select length(v), substr(v, 39999) from t where id = 1"
            << "40001|aab";
        QTest::addRow("%s: timestamp typed into NULL", qPrintable(backend))
            << backend << "timestamp"
            << "null" << true << "2024-05-06 07:08:09.654321"
            << (backend == pg ? "select v::text from t where id = 1" : "select v from t where id = 1")
            << (backend == pg ? "2024-05-06 07:08:09.654321" : "2024-05-06T07:08:09.654321");
    }
    QTest::newRow("sqlite: timestamp with zone typed into NULL") << testdb::kSqlite << "timestamp"
                                                                 << "null" << true << "2024-05-06 07:08:09.654321+05:30"
                                                                 << "select v from t where id = 1"
                                                                 << "2024-05-06T07:08:09.654321+05:30";
    QTest::newRow("postgresql: timestamp edited")
        << pg << "timestamp"
        << "'2024-01-02 07:08:09.123456'" << true << "2024-05-06 07:08:09.654321"
        << "select v::text from t where id = 1"
        << "2024-05-06 07:08:09.654321";
    QTest::newRow("postgresql: timestamptz edited")
        << pg << "timestamptz"
        << "'2024-01-02 07:08:09.123456+05:30'" << true << "2024-05-06 07:08:09.654321+05:30"
        << "select (v at time zone 'UTC')::text from t where id = 1"
        << "2024-05-06 01:38:09.654321";
}

void TestGridValues::editsKeepWholeValues()
{
    QFETCH(QString, backend);
    QFETCH(QString, sqlType);
    QFETCH(QString, initial);
    QFETCH(bool, replace);
    QFETCH(QString, typed);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    VT_OPEN_DB(test, backend, tableScript(sqlType, { initial }));
    ErrorBoxes boxes;
    const auto dw = shownGrid(test.conn());
    QVERIFY(dw);
    const QModelIndex cell = dw->model()->index(0, 1);
    dw->setCurrentIndex(cell);
    QTest::keyClick(dw.get(), Qt::Key_F2);
    QWidget* editor = openEditor(*dw);
    QVERIFY(editor);
    // The cell's whole value, as the grid shows it (a date and its time apart by a space).
    QCOMPARE(editorText(editor), cell.data(Qt::EditRole).toString());
    if (replace) {
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
        plain->moveCursor(QTextCursor::End);
    }
    QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!openEditor(*dw));
    QCOMPARE(boxes.texts(), QStringList());
    QVERIFY(ui::saveWaiting(*dw));
    const std::unique_ptr<db::Connection> reader = test.connect();
    QVERIFY(reader);
    QCOMPARE(testdb::query(*reader, check), QStringList { expected });
}

// JSON opens indented in the larger editor, and text that is not JSON stays in it with the reason.
void TestGridValues::jsonIsCheckedBeforeItIsStored()
{
    QFETCH(QString, backend);
    VT_OPEN_DB(test, backend,
        QStringLiteral("create table t (id integer primary key, v jsonb); insert into t values (1, '{\"a\": 1}');"));
    ErrorBoxes boxes;
    const auto dw = shownGrid(test.conn());
    QVERIFY(dw);
    dw->setCurrentIndex(dw->model()->index(0, 1));
    QTest::keyClick(dw.get(), Qt::Key_F2);
    auto* editor = qobject_cast<QPlainTextEdit*>(openEditor(*dw));
    QVERIFY(editor);
    QCOMPARE(editor->toPlainText(), QStringLiteral("{\n    \"a\": 1\n}"));
    editor->setPlainText(QStringLiteral("{\"a\": 1,}"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(boxes.texts().size(), qsizetype(1));
    QVERIFY2(boxes.texts().front().contains(QStringLiteral("holds JSON")), qPrintable(boxes.texts().front()));
    QCOMPARE(openEditor(*dw), editor);
    QVERIFY(!dw->hasChanges());
    editor->setPlainText(QStringLiteral("{\"a\": 2}"));
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY2(boxes.texts().size() == 1, qPrintable(boxes.texts().join(u'\n')));  // the first only
    QTRY_VERIFY(!openEditor(*dw));
    QVERIFY(ui::saveWaiting(*dw));
    const std::unique_ptr<db::Connection> reader = test.connect();
    QVERIFY(reader);
    QCOMPARE(testdb::query(*reader, QStringLiteral("select v from t")), QStringList { QStringLiteral("{\"a\": 2}") });
}

void TestGridValues::binaryValuesKeepTheirBytes()
{
    QFETCH(QString, backend);
    const QByteArray bytes = QByteArray::fromHex("000102030405060708090a0b0c0d0eff");
    const QString literal = backend == testdb::kPostgres ? QStringLiteral("'\\x%1'") : QStringLiteral("x'%1'");
    VT_OPEN_DB(test, backend,
        QStringLiteral("create table t (id integer primary key, b %1);"
                       "insert into t values (1, %2); insert into t values (2, %3);")
            .arg(backend == testdb::kPostgres ? "bytea" : "blob", literal.arg(QString::fromLatin1(bytes.toHex())),
                literal.arg(QString())));
    const std::unique_ptr<grid::DataWindow> dw(
        gridtest::makeGrid(&test.conn(), QStringLiteral("select id, b from t order by id")));
    QVERIFY(dw);
    QCOMPARE(ui::retrieveWaiting(*dw), 2L);
    QCOMPARE(dw->getItem(1, QStringLiteral("b")).toByteArray(), bytes);
    QCOMPARE(dw->model()->index(0, 1).data().toString(), QStringLiteral("(16 bytes) 0001020304050607…"));
    QCOMPARE(dw->model()->index(1, 1).data().toString(), QStringLiteral("(0 bytes)"));

    const QTemporaryDir folder;
    const QString sqlPath = folder.filePath(QStringLiteral("rows.sql"));
    const QString jsonPath = folder.filePath(QStringLiteral("rows.json"));
    QVERIFY(dw->saveAs(sqlPath, QStringLiteral("sql")).ok());
    QVERIFY(dw->saveAs(jsonPath, QStringLiteral("json")).ok());

    QFile sql(sqlPath);
    QVERIFY(sql.open(QIODevice::ReadOnly));
    TestDatabase target;
    QVERIFY2(target.create(testdb::kSqlite, QStringLiteral("create table t (id integer primary key, b blob);")),
        qPrintable(target.error()));
    QVERIFY(target.run(QString::fromUtf8(sql.readAll())));
    QCOMPARE(testdb::query(target.conn(), QStringLiteral("select id, typeof(b), lower(hex(b)) from t order by id")),
        (QStringList { QStringLiteral("1|blob|") + QString::fromLatin1(bytes.toHex()), QStringLiteral("2|blob|") }));

    QFile json(jsonPath);
    QVERIFY(json.open(QIODevice::ReadOnly));
    const QJsonArray rows = QJsonDocument::fromJson(json.readAll()).array();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].toObject().value(QStringLiteral("b")).toString(), QString::fromLatin1(bytes.toHex()));
    QCOMPARE(rows[1].toObject().value(QStringLiteral("b")).toString(), QString());
}

void TestGridValues::longValuesShowABoundedStart()
{
    QFETCH(QString, backend);
    const int length = 10 * 1024 * 1024;
    VT_OPEN_DB(test, backend,
        QStringLiteral("create table t (id integer primary key, v text);"
                       "insert into t values (1, 'é€😀' || %1);")
            .arg(repeated(backend, 'x', length)));
    ErrorBoxes boxes;
    const auto dw = shownGrid(test.conn());
    QVERIFY(dw);
    const QModelIndex cell = dw->model()->index(0, 1);
    for (const int role : { int(Qt::DisplayRole), int(Qt::AccessibleTextRole) }) {
        const QString shown = cell.data(role).toString();
        QVERIFY2(shown.size() <= grid::RowStore::kDisplayChars + 1, qPrintable(QString::number(shown.size())));
        QVERIFY(shown.startsWith(QStringLiteral("é€😀xxx")));
        QVERIFY(shown.endsWith(QChar(0x2026)));
    }
    QCOMPARE(dw->rowStore()->text(0, 1).size(), length + 4);

    // Too large to edit in the grid: trying says so, and the value stays as it is.
    QVERIFY(!cell.data(Qt::ToolTipRole).toString().isEmpty());
    dw->setCurrentIndex(cell);
    QTest::keyClick(dw.get(), Qt::Key_F2);
    QVERIFY(!openEditor(*dw));
    QCOMPARE(boxes.reports.size(), 1);
    QCOMPARE(boxes.reports[0].title, QStringLiteral("Value Too Large"));
    QVERIFY(!dw->hasChanges());
}

QTEST_MAIN(TestGridValues)
// A heading reads as words; its tooltip names the column as the database has it, its type and the
// table column it comes from.
void TestGridValues::headingsReadAsWordsAndTipTheRealColumn()
{
    QFETCH(QString, backend);
    VT_OPEN_DB(test, backend,
        QStringLiteral("create table goods (goods_id integer primary key, unit_price numeric(8,2));"
                       "insert into goods values (1, 34.99);"));
    std::unique_ptr<grid::DataWindow> dw(
        gridtest::makeGrid(&test.conn(), QStringLiteral("select goods_id, unit_price from goods")));
    QVERIFY(dw && ui::retrieveWaiting(*dw) == 1);
    const QAbstractItemModel* model = dw->model();
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Unit Price"));
    const QString price = model->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString();
    QVERIFY2(price.startsWith(QStringLiteral("unit_price ")) && price.contains(QStringLiteral("from goods.unit_price")),
        qPrintable(price));
    QVERIFY2(price.contains(QStringLiteral("numeric"), Qt::CaseInsensitive), qPrintable(price));
    const QString key = model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString();
    QVERIFY2(key.endsWith(QStringLiteral(", primary key")), qPrintable(key));
}

void TestGridValues::floatsShowTheirShortestText_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("shown");  // for 34.99, 0.1 and 1e-7 stored in that type
    QTest::newRow("sqlite real") << QString(testdb::kSqlite) << "real"
                                 << "34.99|0.1|1e-07";
    QTest::newRow("postgresql double precision") << QString(testdb::kPostgres) << "double precision"
                                                 << "34.99|0.1|1e-07";
    QTest::newRow("postgresql real") << QString(testdb::kPostgres) << "real"
                                     << "34.99|0.1|1e-07";
}

// A floating-point value shows the shortest text that reads back as the same value of its type, in
// the grid and in what is saved from it.
void TestGridValues::floatsShowTheirShortestText()
{
    QFETCH(QString, backend);
    QFETCH(QString, type);
    QFETCH(QString, shown);
    VT_OPEN_DB(test, backend,
        QStringLiteral("create table f (id integer primary key, v %1);"
                       "insert into f values (1, 34.99), (2, 0.1), (3, 0.0000001);")
            .arg(type));
    std::unique_ptr<grid::DataWindow> dw(
        gridtest::makeGrid(&test.conn(), QStringLiteral("select v from f order by id")));
    QVERIFY(dw && ui::retrieveWaiting(*dw) == 3);
    QStringList inGrid;
    for (int row = 0; row < 3; ++row)
        inGrid << dw->model()->index(row, 0).data().toString();
    QCOMPARE(inGrid.join(u'|'), shown);
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("f.csv"));
    QVERIFY(dw->saveAs(csv, QStringLiteral("csv")).ok());
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    lines.removeFirst();  // the heading
    for (QString& line : lines)
        line = line.trimmed();
    QCOMPARE(lines.join(u'|'), shown);
}

#include "test_grid_values.moc"
