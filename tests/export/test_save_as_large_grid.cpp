// Each writer streams a large grid whole: every row once and in order, the first and the last as
// they are, and the values that need quoting or escaping intact, read back by readers that are not
// ours. Content, not time: how fast the writers are is a figure of scripts/bench.
#include "generated_rows.h"
#include "readers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <memory>
#include <sqlite3.h>

namespace {

// The columns every reader gives back as the grid's text: id, name and note.
constexpr int kChecked[] = { GeneratedRows::kId, GeneratedRows::kName, GeneratedRows::kNote };
// Rows worth a look besides the first and the last: a marked note, a NULL one, a broken one.
constexpr qint64 kSamples[] = { 10, 14, 15 };

QByteArray compact(const QJsonArray& cells) { return QJsonDocument(cells).toJson(QJsonDocument::Compact); }

// The checked cells of a row as a reader should give them; CSV cannot tell NULL from empty text.
QJsonArray expectedCells(const GeneratedRows& rows, qint64 row, grid::FileFormat format)
{
    QJsonArray cells;
    for (const int column : kChecked) {
        if (rows.isNull(row, column))
            cells.append(format == grid::FileFormat::Csv ? QJsonValue(QString()) : QJsonValue());
        else
            cells.append(rows.text(row, column));
    }
    return cells;
}

QJsonArray checkedOf(const QJsonArray& fields)
{
    QJsonArray cells;
    for (const int column : kChecked)
        cells.append(fields.at(column));
    return cells;
}

// CSV, tab-separated and HTML: a heading row, then every row's fields.
QList<QJsonArray> tableRows(const char* reader, const QString& path)
{
    const QJsonArray all = readers::read(reader, path).array();
    QList<QJsonArray> rows;
    for (qsizetype row = 1; row < all.size(); ++row)
        rows.append(checkedOf(all.at(row).toArray()));
    return rows;
}

// JSON, read by Qt's parser: an object a row, the id a number.
QList<QJsonArray> jsonRows(const QString& path)
{
    QList<QJsonArray> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(readAll(path)).array()) {
        const QJsonObject object = row.toObject();
        rows.append(QJsonArray { QString::number(object.value(QStringLiteral("id")).toInteger()),
            object.value(QStringLiteral("name")), object.value(QStringLiteral("note")) });
    }
    return rows;
}

QList<QJsonArray> xmlRows(const QString& path)
{
    QFile file(path);
    QList<QJsonArray> rows;
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    QXmlStreamReader xml(&file);
    xml.readNextStartElement();
    while (xml.readNextStartElement()) {
        QJsonArray fields;
        while (xml.readNextStartElement()) {
            const bool nil = xml.attributes().value(
                                 QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"), QStringLiteral("nil"))
                == QStringLiteral("true");
            const QString text = xml.readElementText();
            fields.append(nil ? QJsonValue() : QJsonValue(text));
        }
        rows.append(checkedOf(fields));
    }
    if (xml.hasError())
        qWarning("%s", qPrintable(xml.errorString()));
    return rows;
}

// SQL: the statements run in SQLite, the rows read back in the order they went in.
QList<QJsonArray> sqlRows(const QString& path)
{
    QList<QJsonArray> rows;
    sqlite3* raw = nullptr;
    sqlite3_open(":memory:", &raw);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    const QByteArray script = "create table generated (id, qty, price, name, flag, day, ratio, note);" + readAll(path);
    if (sqlite3_exec(raw, script.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        qWarning("%s", sqlite3_errmsg(raw));
        return rows;
    }
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(raw, "select id, name, note from generated order by rowid", -1, &statement, nullptr);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> select(statement, sqlite3_finalize);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        QJsonArray cells;
        for (int column = 0; column < 3; ++column) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            cells.append(text ? QJsonValue(QString::fromUtf8(text)) : QJsonValue());
        }
        rows.append(cells);
    }
    return rows;
}

// Excel: a heading row, then a row a grid row; an empty cell is not in the sheet.
QList<QJsonArray> xlsxRows(const QString& path)
{
    const QJsonObject cells = readers::read(readers::kXlsxReader, path).object();
    QList<QJsonArray> rows;
    for (qint64 row = 2; cells.contains(QStringLiteral("A%1").arg(row)); ++row) {
        QJsonArray fields;
        for (const int column : kChecked) {
            const QJsonArray cell = cells.value(QString(QChar(u'A' + column)) + QString::number(row)).toArray();
            fields.append(cell.isEmpty() ? QJsonValue() : cell.at(1));
        }
        rows.append(fields);
    }
    return rows;
}

QString pdfText(const QString& path)
{
    QProcess pdftotext;
    pdftotext.start(
        QStringLiteral("pdftotext"), { QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-") });
    pdftotext.waitForFinished(60000);
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

}  // namespace

class TestSaveAsLargeGrid : public QObject {
    Q_OBJECT

private slots:
    void everyRowInOrder_data();
    void everyRowInOrder();
    void pdfHasEveryRow();

private:
    QTemporaryDir m_dir;
};

void TestSaveAsLargeGrid::everyRowInOrder_data()
{
    // Rows for a file of more than a megabyte, past the 1 MiB chunks the text writers write out in;
    // Excel, streamed by its own library, in a few thousand.
    QTest::addColumn<grid::FileFormat>("format");
    QTest::addColumn<qint64>("rows");
    QTest::newRow("csv") << grid::FileFormat::Csv << qint64(20000);
    QTest::newRow("tab") << grid::FileFormat::Tab << qint64(20000);
    QTest::newRow("json") << grid::FileFormat::Json << qint64(10000);
    QTest::newRow("sql") << grid::FileFormat::Sql << qint64(8000);
    QTest::newRow("html") << grid::FileFormat::Html << qint64(7000);
    QTest::newRow("xml") << grid::FileFormat::Xml << qint64(7000);
    QTest::newRow("xlsx") << grid::FileFormat::Xlsx << qint64(3000);
}

void TestSaveAsLargeGrid::everyRowInOrder()
{
    QFETCH(grid::FileFormat, format);
    QFETCH(qint64, rows);
    const GeneratedRows grid(rows);
    const QString path = saveInto(m_dir, grid, format, QStringLiteral("large.") + grid::defaultSuffix(format));
    if (format != grid::FileFormat::Xlsx)
        QVERIFY(QFileInfo(path).size() > 1 << 20);

    QList<QJsonArray> read;
    switch (format) {
    case grid::FileFormat::Csv:
        read = tableRows(readers::kCsvReader, path);
        break;
    case grid::FileFormat::Tab:
        read = tableRows(readers::kTabReader, path);
        break;
    case grid::FileFormat::Html:
        read = tableRows(readers::kHtmlReader, path);
        break;
    case grid::FileFormat::Json:
        read = jsonRows(path);
        break;
    case grid::FileFormat::Xml:
        read = xmlRows(path);
        break;
    case grid::FileFormat::Sql:
        read = sqlRows(path);
        break;
    default:
        read = xlsxRows(path);
        break;
    }
    QCOMPARE(read.size(), rows);
    qint64 outOfOrder = -1;
    for (qint64 row = 0; row < rows && outOfOrder < 0; ++row) {
        if (read.at(row).at(0).toString() != grid.text(row, GeneratedRows::kId))
            outOfOrder = row;
    }
    QCOMPARE(outOfOrder, qint64(-1));
    for (const qint64 row : { qint64(0), kSamples[0], kSamples[1], kSamples[2], rows - 1 })
        QCOMPARE(compact(read.at(row)), compact(expectedCells(grid, row, format)));
}

void TestSaveAsLargeGrid::pdfHasEveryRow()
{
    constexpr qint64 kRows = 500;  // some ten pages
    const GeneratedRows grid(kRows);
    const QString text = pdfText(saveInto(m_dir, grid, grid::FileFormat::Pdf, QStringLiteral("large.pdf")));
    static const QRegularExpression name(QStringLiteral("\\bname (\\d+)\\b"));
    qint64 found = 0, outOfOrder = -1;
    for (QRegularExpressionMatchIterator it = name.globalMatch(text); it.hasNext(); ++found) {
        if (it.next().captured(1).toLongLong() != found && outOfOrder < 0)
            outOfOrder = found;
    }
    QCOMPARE(found, kRows);
    QCOMPARE(outOfOrder, qint64(-1));
    QVERIFY(text.contains(QString::fromUtf8(GeneratedRows::kMarkedNote)));
}

QTEST_MAIN(TestSaveAsLargeGrid)
#include "test_save_as_large_grid.moc"
