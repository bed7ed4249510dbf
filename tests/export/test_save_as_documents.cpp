// HTML, XML, JSON, SQL, Excel and PDF Save As, each read back by a reader that is not ours:
// Python's html.parser, json and zipfile, Qt's QXmlStreamReader, SQLite running the statements,
// and pdftotext.
#include "platform/grid/export/save_as.h"
#include "readers.h"

#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <algorithm>
#include <memory>
#include <sqlite3.h>

namespace {

// Deleter for the in-memory databases below. sqlite3_close refuses to close while a statement is
// still unfinalized, so a test must declare its statement's owner after the database's:
// destruction runs in reverse order.
struct SqliteClose {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};

// Compact JSON has no optional whitespace, so two arrays with the same values in the same order
// give the same bytes.
QByteArray compact(const QJsonArray& array) { return QJsonDocument(array).toJson(QJsonDocument::Compact); }

// More digits than a double (and so an Excel or JSON reader) keeps.
bool beyondDouble(const QString& number)
{
    // Only digits count, not the sign or the point: "12345678901234567890.123" has 23 and is
    // beyond, "9007199254740993" has 16 and is beyond, "-0.001" has 4 and is not. Leading and
    // trailing zeros count too.
    return std::count_if(number.begin(), number.end(), [](QChar ch) { return ch.isDigit(); }) > 15;
}

// A date and time as Excel stores it: whole days since the base date, plus the time as a fraction
// of a day. 2024-02-29 13:45:30 gives 45351 + 49530000 / 86400000, about 45351.5733.
double excelSerial(const QDateTime& stamp)
{
    // Excel counts a 29 February 1900 that never was. Starting at 1899-12-30 absorbs that extra
    // day, so the serials agree with Excel from 1 March 1900 on, but not before.
    return double(QDate(1899, 12, 30).daysTo(stamp.date())) + stamp.time().msecsSinceStartOfDay() / 86400000.0;
}

// Rows whose numeric column declares three decimals, as numeric(9,3) does (two would be Excel's own
// format 2, which the reader names by number only).
class ScaledRows : public MemoryRowSource {
public:
    ScaledRows()
        : MemoryRowSource({ { QStringLiteral("amount"), db::ColumnType::Numeric, {} } })
    {
    }
    // The same scale for whatever column is asked, which is enough for the single column here.
    int columnScale(int) const override { return 3; }
};

}  // namespace

// Each test writes a row source to a file through save(), reads the file back with an independent
// reader and compares the result with the row source itself. Qt Test runs the private slots on one
// object, so the folder and the fixture are shared by all of them: no test may change m_rows. A
// slot whose name ends in _data fills the table for the test of the same name, which then runs
// once per table row and overwrites its own file each time.
class TestSaveAsDocuments : public QObject {
    Q_OBJECT

private slots:
    void htmlReadsBack();
    void xmlReadsBack();
    void xmlCarriesOnlyWhatXmlCan_data();
    void xmlCarriesOnlyWhatXmlCan();
    void jsonReadsBack();
    void sqlRunsInSqlite();
    void sqlTableName_data();
    void sqlTableName();
    void untypedColumnKeepsEachValuesType_data();
    void untypedColumnKeepsEachValuesType();
    void xlsxReadsBack();
    void xlsxNumericsKeepTheirScale();
    void pdfReadsBack();

private:
    QString save(const grid::RowSource& rows, grid::FileFormat format, const QString& name);

    // Removed with its files when the test object is destroyed.
    QTemporaryDir m_dir;
    // Only read by the tests, which take their expected values from it. Its default table name,
    // "emp data", is spelled out in sqlRunsInSqlite().
    MemoryRowSource m_rows = exportFixture();
};

// A failed save gives only a warning and still returns the path, so the failure shows up in the
// caller when reading the file yields nothing or something stale.
QString TestSaveAsDocuments::save(const grid::RowSource& rows, grid::FileFormat format, const QString& name)
{
    return saveInto(m_dir, rows, format, name);
}

void TestSaveAsDocuments::htmlReadsBack()
{
    const QString path = save(m_rows, grid::FileFormat::Html, QStringLiteral("fixture.html"));
    QVERIFY(readAll(path).startsWith("<!DOCTYPE html>"));
    // HTML shows the headings, not the column names. NULL is expected as JSON null and an empty
    // text as "", so the two must stay distinguishable in the file.
    const QJsonArray expected = readers::expectedTable(m_rows, readers::Header::Headings, QJsonValue());
    // Python's text mode turns a raw \r\n into \n, so the fixture's "cr\r\nlf" compares equal only
    // if the carriage return is written as a character reference.
    const QJsonArray actual = readers::read(readers::kHtmlReader, path).array();
    // Compared first, since the loop below visits only the expected rows and would miss extra
    // ones.
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype row = 0; row < expected.size(); ++row)
        QCOMPARE(compact(actual.at(row).toArray()), compact(expected.at(row).toArray()));
}

// Walks the elements in step with the fixture: the root holds one element per row, and each row
// one element per column, in column order.
void TestSaveAsDocuments::xmlReadsBack()
{
    QFile file(save(m_rows, grid::FileFormat::Xml, QStringLiteral("fixture.xml")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QVERIFY(xml.readNextStartElement());
    QCOMPARE(xml.name(), QStringLiteral("rows"));
    QCOMPARE(xml.attributes().value(QStringLiteral("table")), m_rows.tableName());
    qint64 row = 0;
    // readNextStartElement() returns false at the end tag of the current element, so the inner
    // loop stops at the end of a row and this one at the end of the root.
    while (xml.readNextStartElement()) {
        QCOMPARE(xml.name(), QStringLiteral("row"));
        // Guards the fixture lookups below against a file with too many rows.
        QVERIFY(row < m_rows.heldRowCount());
        int column = 0;
        while (xml.readNextStartElement()) {
            const QXmlStreamAttributes attributes = xml.attributes();
            // A column name that cannot be an element name, such as "first name" with its space,
            // comes in a name attribute; otherwise the tag is the name.
            const QString name = attributes.hasAttribute(QStringLiteral("name"))
                ? attributes.value(QStringLiteral("name")).toString()
                : xml.name().toString();
            QCOMPARE(name, m_rows.columnName(column));
            // Looked up by namespace, so the prefix the file uses does not matter.
            const bool nil
                = attributes.value(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"), QStringLiteral("nil"))
                == QStringLiteral("true");
            // The nil mark is what tells NULL from an empty text, as both elements read back as an
            // empty string.
            QCOMPARE(nil, m_rows.isNull(row, column));
            // Also moves the reader past the cell's end tag, which the next turn of the loop
            // relies on to find the following cell.
            QCOMPARE(xml.readElementText(), m_rows.text(row, column));
            ++column;
        }
        // Catches a row that ends early, which the loop alone would accept.
        QCOMPARE(column, m_rows.columnCount());
        ++row;
    }
    // A parse error ends the loops just as the end of the file does, so it has to be asked for
    // separately.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(row, m_rows.heldRowCount());
}

void TestSaveAsDocuments::xmlCarriesOnlyWhatXmlCan_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("readBack");
    // U+FFFD, expected in place of each character that XML 1.0 does not allow.
    const QString replacement(QChar::ReplacementCharacter);
    // The literal is split because a \x escape takes every hex digit that follows: "\x01b" would
    // be the single character 0x1b.
    QTest::newRow("control characters") << QStringLiteral("a\x01"
                                                          "b\x1f")
                                        << QStringLiteral("a%1b%1").arg(replacement);
    // Each of the two gets its own replacement, so the length of the text stays the same.
    QTest::newRow("non-character") << QString(QChar(0xFFFE)) + QChar(0xFFFF) << replacement + replacement;
    // XML forbids this sequence in plain character data, so it reads back only if it is escaped.
    QTest::newRow("end of a CDATA section") << QStringLiteral("]]>") << QStringLiteral("]]>");
    // The text already holds "&amp;" and must come back so, not as "&". The carriage return needs
    // a character reference, since XML parsers turn a raw \r\n into \n.
    QTest::newRow("markup and breaks") << QStringLiteral("<a href=\"x\">&amp;</a>\r\n\t")
                                       << QStringLiteral("<a href=\"x\">&amp;</a>\r\n\t");
    // The emoji is two UTF-16 units in a QString. It must count as one valid character, not as two
    // invalid ones.
    QTest::newRow("beyond the BMP") << QStringLiteral("🎉 東京") << QStringLiteral("🎉 東京");
}

void TestSaveAsDocuments::xmlCarriesOnlyWhatXmlCan()
{
    QFETCH(QString, text);
    QFETCH(QString, readBack);
    // Column names that are no element names travel in an attribute, which escapes more.
    MemoryRowSource rows({ { QStringLiteral("note"), db::ColumnType::Text, QString() },
                             { QStringLiteral("a \"b\"\t<c>"), db::ColumnType::Text, QString() } },
        QStringLiteral("t&\"u\""));
    // The same text goes under both columns, so it is checked in a cell named by its tag and in
    // one named by an attribute.
    rows.addRow({ text, text });
    const QString path = save(rows, grid::FileFormat::Xml, QStringLiteral("carried.xml"));
    // Python's parser, stricter than most, reads the file and gives back what it holds.
    const QByteArray read = runPython(QStringLiteral(R"py(
import json, sys, xml.etree.ElementTree as tree
root = tree.parse(sys.argv[1]).getroot()
cells = [[cell.get("name", cell.tag), cell.text or ""] for cell in root.find("row")]
print(json.dumps({"table": root.get("table"), "cells": cells}))
)py"),
        { path });
    // The script fails on a file that is not well-formed, and runPython() then returns a null
    // array.
    QVERIFY(!read.isNull());
    const QJsonObject parsed = QJsonDocument::fromJson(read).object();
    QCOMPARE(parsed.value(QStringLiteral("table")).toString(), rows.tableName());
    const QJsonArray cells = parsed.value(QStringLiteral("cells")).toArray();
    QCOMPARE(cells.size(), 2);
    for (int column = 0; column < 2; ++column) {
        // The second name holds a tab, which parsers turn into a space inside an attribute unless
        // it is written as a character reference.
        QCOMPARE(cells.at(column).toArray().at(0).toString(), rows.columnName(column));
        QCOMPARE(cells.at(column).toArray().at(1).toString(), readBack);
    }
}

// Builds the structure kJsonReader prints: for each row a list of [name, value] pairs, each value
// tagged with its kind. Numbers are compared as the text in the file, so "12.50" must keep its
// last zero.
void TestSaveAsDocuments::jsonReadsBack()
{
    const QString path = save(m_rows, grid::FileFormat::Json, QStringLiteral("fixture.json"));
    QJsonArray expected;
    for (qint64 row = 0; row < m_rows.heldRowCount(); ++row) {
        QJsonArray pairs;
        for (int column = 0; column < m_rows.columnCount(); ++column) {
            const QString text = m_rows.text(row, column);
            QJsonValue value;
            // For NULL the value stays as constructed, which is JSON null.
            if (!m_rows.isNull(row, column)) {
                switch (m_rows.columnType(column)) {
                // These stay numbers whatever their length: 9007199254740993 is expected as a
                // number though it has 16 digits.
                case db::ColumnType::Integer:
                case db::ColumnType::Real:
                    value = QJsonArray { QStringLiteral("number"), text };
                    break;
                case db::ColumnType::Numeric:
                    // Beyond a double's 15 digits a decimal stays a string, to keep its digits.
                    value
                        = QJsonArray { beyondDouble(text) ? QStringLiteral("string") : QStringLiteral("number"), text };
                    break;
                case db::ColumnType::Boolean:
                    value = QJsonArray { QStringLiteral("bool"), text == QLatin1String("t") };
                    break;
                default:
                    value = QJsonArray { QStringLiteral("string"), text };
                }
            }
            // Pairs in an array keep the column order, which a QJsonObject would lose by sorting
            // its keys.
            pairs.append(QJsonArray { m_rows.columnName(column), value });
        }
        expected.append(pairs);
    }
    QCOMPARE(compact(readers::read(readers::kJsonReader, path).array()), compact(expected));
    // Qt's own parser takes the file as well.
    QJsonParseError error;
    QJsonDocument::fromJson(readAll(path), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
}

// Runs the saved statements in an empty in-memory database, then compares the stored table with
// the fixture cell by cell.
void TestSaveAsDocuments::sqlRunsInSqlite()
{
    const QByteArray script = readAll(save(m_rows, grid::FileFormat::Sql, QStringLiteral("fixture.sql")));
    QVERIFY(script.startsWith("INSERT INTO \"emp data\" (\"id\", \"name\", \"amount\", \"ratio\", \"day\", \"stamp\", "
                              "\"flag\", \"first name\") VALUES ("));
    sqlite3* handle = nullptr;
    QCOMPARE(sqlite3_open(":memory:", &handle), SQLITE_OK);
    std::unique_ptr<sqlite3, SqliteClose> db(handle);
    // The columns have no declared type, so SQLite stores each literal as written, without
    // converting it to a column's type.
    const char* create = "create table \"emp data\" (id, name, amount, ratio, day, stamp, flag, \"first name\")";
    QCOMPARE(sqlite3_exec(db.get(), create, nullptr, nullptr, nullptr), SQLITE_OK);
    QVERIFY2(
        sqlite3_exec(db.get(), script.constData(), nullptr, nullptr, nullptr) == SQLITE_OK, sqlite3_errmsg(db.get()));

    sqlite3_stmt* statement = nullptr;
    // In this fresh table rowid order is the order of insertion, so the n-th result row belongs to
    // the n-th fixture row.
    QCOMPARE(
        sqlite3_prepare_v2(db.get(), "select * from \"emp data\" order by rowid", -1, &statement, nullptr), SQLITE_OK);
    // Takes ownership only; the calls below go on using the plain pointer. Declared after db, so
    // it is finalized before the database is closed.
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> select(statement, sqlite3_finalize);
    qint64 row = 0;
    for (; sqlite3_step(statement) == SQLITE_ROW; ++row) {
        for (int column = 0; column < m_rows.columnCount(); ++column) {
            const QByteArray where = QStringLiteral("row %1 column %2").arg(row).arg(column).toUtf8();
            // The type is asked first, because SQLite's column functions turn NULL into 0 or an
            // empty value, which would hide a lost NULL.
            if (m_rows.isNull(row, column)) {
                QVERIFY2(sqlite3_column_type(statement, column) == SQLITE_NULL, where.constData());
                continue;
            }
            const QVariant expected = m_rows.value(row, column);
            switch (m_rows.columnType(column)) {
            case db::ColumnType::Integer:
                // Read as a 64-bit integer because the fixture's 9007199254740993 is 2^53 + 1,
                // which no double can hold.
                QCOMPARE(sqlite3_column_int64(statement, column), expected.toLongLong());
                break;
            case db::ColumnType::Boolean:
                QCOMPARE(sqlite3_column_int(statement, column), expected.toBool() ? 1 : 0);
                break;
            case db::ColumnType::Real:
            case db::ColumnType::Numeric:
                // Both sides go through double, so digits beyond its precision, as in
                // 12345678901234567890.123, are not checked here. QCOMPARE also allows a tiny
                // relative difference between doubles.
                QCOMPARE(sqlite3_column_double(statement, column), expected.toDouble());
                break;
            default:
                QCOMPARE(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column))),
                    m_rows.text(row, column));
            }
        }
    }
    // The loop also ends when a step fails; the count tells that from a complete read.
    QCOMPARE(row, m_rows.heldRowCount());
}

void TestSaveAsDocuments::sqlTableName_data()
{
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QByteArray>("start");
    // With neither schema nor table, the statement still needs a target and uses "result".
    QTest::newRow("none") << QString() << QString() << QByteArray("INSERT INTO \"result\" (");
    QTest::newRow("schema") << QStringLiteral("scott") << QStringLiteral("emp")
                            << QByteArray("INSERT INTO \"scott\".\"emp\" (");
    // A quote inside a quoted SQL name is written twice.
    QTest::newRow("quote") << QString() << QStringLiteral("we\"ird") << QByteArray("INSERT INTO \"we\"\"ird\" (");
    // Schema and table are quoted separately, so a dot inside a name is not taken for the
    // separator.
    QTest::newRow("dots inside names") << QStringLiteral("my.s") << QStringLiteral("my.t")
                                       << QByteArray("INSERT INTO \"my.s\".\"my.t\" (");
}

void TestSaveAsDocuments::sqlTableName()
{
    QFETCH(QString, schema);
    QFETCH(QString, table);
    QFETCH(QByteArray, start);
    MemoryRowSource rows({ { QStringLiteral("a"), db::ColumnType::Integer, {} } }, table, schema);
    rows.addRow({ qint64(1) });
    // The whole file is compared, from the opening words to the final line break, so leftovers of
    // the previous table row's file would fail the test.
    QCOMPARE(readAll(save(rows, grid::FileFormat::Sql, QStringLiteral("table.sql"))), start + "\"a\") VALUES (1);\n");
}

// Each row gives a value, the tagged form kJsonReader should print for it, and what SQLite's
// typeof() should say once the saved statement has run.
void TestSaveAsDocuments::untypedColumnKeepsEachValuesType_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("json");  // as the Python reader reports it
    QTest::addColumn<QByteArray>("sqliteType");
    QTest::newRow("integer") << QVariant(qint64(42)) << QByteArray(R"(["number","42"])") << QByteArray("integer");
    QTest::newRow("real") << QVariant(2.5) << QByteArray(R"(["number","2.5"])") << QByteArray("real");
    // JSON has no infinity, so the value is expected as a string there and as text in SQL.
    QTest::newRow("non-finite real") << QVariant(qInf()) << QByteArray(R"(["string","inf"])") << QByteArray("text");
    // A text that looks like a number must not become one.
    QTest::newRow("text") << QVariant(QStringLiteral("12")) << QByteArray(R"(["string","12"])") << QByteArray("text");
    // SQLite has no boolean storage class and keeps true as the integer 1.
    QTest::newRow("boolean") << QVariant(true) << QByteArray(R"(["bool",true])") << QByteArray("integer");
    QTest::newRow("date") << QVariant(QDate(2024, 1, 2)) << QByteArray(R"(["string","2024-01-02"])")
                          << QByteArray("text");
    // The size is given so that both bytes are taken as they are. JSON carries them as hex digits,
    // SQL as a real blob.
    QTest::newRow("binary") << QVariant(QByteArray("\x01\xff", 2)) << QByteArray(R"(["string","01ff"])")
                            << QByteArray("blob");
    QTest::newRow("NULL") << QVariant() << QByteArray("null") << QByteArray("null");
}

// Columns of SQLite expressions have no declared type: each value is written as what it is.
void TestSaveAsDocuments::untypedColumnKeepsEachValuesType()
{
    QFETCH(QVariant, value);
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, sqliteType);
    MemoryRowSource rows({ { QStringLiteral("v"), db::ColumnType::Any, {} } }, QStringLiteral("t"));
    rows.addRow({ value });

    const QJsonArray read
        = readers::read(readers::kJsonReader, save(rows, grid::FileFormat::Json, QStringLiteral("any.json"))).array();
    // Unwraps the reader's nesting: first row, first [name, value] pair, then the value at index
    // 1.
    const QJsonValue got = read.at(0).toArray().at(0).toArray().at(1);
    // A JSON document needs an array or object at the top, so the value is wrapped in an array and
    // the expected text in brackets.
    QCOMPARE(QJsonDocument(QJsonArray { got }).toJson(QJsonDocument::Compact), "[" + json + "]");

    sqlite3* handle = nullptr;
    QCOMPARE(sqlite3_open(":memory:", &handle), SQLITE_OK);
    std::unique_ptr<sqlite3, SqliteClose> db(handle);
    // One script creates the table, runs the saved INSERT and stores the type of the value, so a
    // single call covers all three. same_blob has a meaning only for the binary row, where it
    // checks the bytes that typeof() says nothing about.
    const QByteArray script = "create table t (v);"
        + readAll(save(rows, grid::FileFormat::Sql, QStringLiteral("any.sql")))
        + "create table r as select typeof(v) as type, v = x'01ff' as same_blob from t;";
    QVERIFY2(
        sqlite3_exec(db.get(), script.constData(), nullptr, nullptr, nullptr) == SQLITE_OK, sqlite3_errmsg(db.get()));
    sqlite3_stmt* statement = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db.get(), "select type, same_blob from r", -1, &statement, nullptr), SQLITE_OK);
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> select(statement, sqlite3_finalize);
    QCOMPARE(sqlite3_step(statement), SQLITE_ROW);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))), sqliteType);
    if (sqliteType == "blob")
        QCOMPARE(sqlite3_column_int(statement, 1), 1);
}

void TestSaveAsDocuments::xlsxReadsBack()
{
    const QJsonObject cells
        = readers::read(readers::kXlsxReader, save(m_rows, grid::FileFormat::Xlsx, QStringLiteral("fixture.xlsx")))
              .object();
    QVERIFY(!cells.isEmpty());
    // The cell's entry by zero-based column and sheet row: (0, 0) is "A1", (7, 3) is "H4". A cell
    // the file lacks gives an empty array. One letter per column limits this to 26 columns.
    auto cell = [&cells](int column, qint64 row) {
        return cells.value(QString(QChar('A' + column)) + QString::number(row + 1)).toArray();
    };
    for (int column = 0; column < m_rows.columnCount(); ++column) {
        const QJsonArray heading = cell(column, 0);
        QCOMPARE(heading.at(0).toString(), QStringLiteral("str"));
        QCOMPARE(heading.at(1).toString(), m_rows.columnHeading(column));
        // Index 3 is the bold flag: headings must be bold.
        QVERIFY(heading.at(3).toBool());
    }
    for (qint64 row = 0; row < m_rows.heldRowCount(); ++row) {
        for (int column = 0; column < m_rows.columnCount(); ++column) {
            // Sheet row 0 is the heading row, so fixture row 0 is found in Excel's row 2.
            const QJsonArray got = cell(column, row + 1);
            const QString text = m_rows.text(row, column);
            const QByteArray where = QStringLiteral("row %1 column %2").arg(row).arg(column).toUtf8();
            // NULL and empty text both leave no cell at all, so unlike in the other formats they
            // cannot be told apart here.
            if (m_rows.isNull(row, column) || text.isEmpty()) {
                QVERIFY2(got.isEmpty(), where.constData());
                continue;
            }
            const QString kind = got.at(0).toString();
            // Becomes 0 when the cell holds text, so it is used only in the branches for numbers
            // and dates.
            const double number = got.at(1).toString().toDouble();
            switch (m_rows.columnType(column)) {
            case db::ColumnType::Integer:
            case db::ColumnType::Numeric:
                // Numbers beyond Excel's 15 digits stay text, to keep every digit.
                if (beyondDouble(text)) {
                    // The fixture reaches this with the 16 digits of 9007199254740993 and the 23
                    // of 12345678901234567890.123.
                    QCOMPARE(kind, QStringLiteral("str"));
                    QCOMPARE(got.at(1).toString(), text);
                } else {
                    QCOMPARE(kind, QStringLiteral("n"));
                    QCOMPARE(number, text.toDouble());
                }
                break;
            case db::ColumnType::Real:
                QCOMPARE(kind, QStringLiteral("n"));
                QCOMPARE(number, text.toDouble());
                break;
            case db::ColumnType::Date:
                QCOMPARE(got.at(2).toString(), QStringLiteral("yyyy-mm-dd"));
                // A date is a stamp at midnight, so its serial is a whole number: 45351 for
                // 2024-02-29.
                QCOMPARE(number, excelSerial(QDateTime(m_rows.value(row, column).toDate(), QTime(0, 0))));
                break;
            case db::ColumnType::DateTime:
                QCOMPARE(got.at(2).toString(), QStringLiteral("yyyy-mm-dd hh:mm:ss"));
                // The tolerance of 1e-8 day is just under a millisecond. The fixture's stamp with
                // 250 ms, about 2.9e-6 day, therefore passes only if the milliseconds are stored,
                // though the format shows whole seconds.
                QVERIFY(qAbs(number - excelSerial(m_rows.value(row, column).toDateTime())) < 1e-8);
                break;
            case db::ColumnType::Boolean:
                QCOMPARE(kind, QStringLiteral("b"));
                QCOMPARE(got.at(1).toString(), text == QLatin1String("t") ? QStringLiteral("1") : QStringLiteral("0"));
                break;
            default:
                QCOMPARE(kind, QStringLiteral("str"));
                // The reader decodes _xHHHH_ escapes, so carriage returns and other escaped
                // characters must come back exactly.
                QCOMPARE(got.at(1).toString(), text);
            }
        }
    }
}

// Values with two decimals and with one must both get the column's three-decimal format, while the
// stored number stays as it was.
void TestSaveAsDocuments::xlsxNumericsKeepTheirScale()
{
    ScaledRows rows;
    rows.addRow({ QStringLiteral("523.06") });
    rows.addRow({ QStringLiteral("523.1") });
    const QJsonObject cells
        = readers::read(readers::kXlsxReader, save(rows, grid::FileFormat::Xlsx, QStringLiteral("scaled.xlsx")))
              .object();
    // Row 1 holds the heading, so the two values are in A2 and A3.
    for (const char* at : { "A2", "A3" }) {
        const QJsonArray cell = cells.value(QLatin1String(at)).toArray();
        QCOMPARE(cell.at(0).toString(), QStringLiteral("n"));
        QCOMPARE(cell.at(2).toString(), QStringLiteral("0.000"));
    }
    QCOMPARE(cells.value(QStringLiteral("A2")).toArray().at(1).toString().toDouble(), 523.06);
}

// Checks a selection of headings and values in the extracted text, not every cell or the layout.
void TestSaveAsDocuments::pdfReadsBack()
{
    const QString path = save(m_rows, grid::FileFormat::Pdf, QStringLiteral("fixture.pdf"));
    QVERIFY(readAll(path).startsWith("%PDF"));
    QProcess pdftotext;
    // The final "-" makes pdftotext write to its standard output instead of a file.
    pdftotext.start(
        QStringLiteral("pdftotext"), { QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-") });
    // Also false when the program could not be started, so the test needs pdftotext installed.
    QVERIFY(pdftotext.waitForFinished(60000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    QStringList expected { QStringLiteral("First Name"), QStringLiteral("Amount"), QStringLiteral("comma, inside"),
        QStringLiteral("say \"hi\""), QStringLiteral("Ærø"), QStringLiteral("O'Brien"),
        QStringLiteral("9007199254740993"), QStringLiteral("2024-02-29") };
    // CJK text can only come out when some installed font has the glyphs.
    if (!QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
        expected.append(QStringLiteral("Ærø 東京"));
    // A failure prints the whole extracted text, to show what became of the missing word.
    for (const QString& word : expected)
        QVERIFY2(text.contains(word), qPrintable(word + QStringLiteral(" missing from:\n") + text));
}

// Gives the tests a GUI application object, which QFontDatabase needs; QTEST_GUILESS_MAIN would
// not create one.
QTEST_MAIN(TestSaveAsDocuments)
#include "test_save_as_documents.moc"
