// CSV and tab-separated Save As: read back by Python's csv module and a Python reader of
// PostgreSQL's text format, and compared byte for byte with what PostgreSQL's \copy writes for the
// same values when a test database is available.
#include "common/pg_fixture.h"
#include "platform/grid/export/save_as.h"
#include "readers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The fixture's values (without the timestamp column, whose text form differs) as PostgreSQL
// literals, on one line for psql's \copy.
const char* const kFixtureQuery
    = "select * from (values "
      "(1::int8, 'plain'::text, 12.50::numeric, 0.1::float8, '2024-02-29'::date, true, 'Ann'::text), "
      "(2, 'comma, inside', -0.001, 1e20, '1999-12-31', false, 'say \"hi\"'), "
      "(-3, E'line1\\nline2', null, null, null, null, null), "
      "(4, '', 0, -2.5, '2024-02-29', true, ''), "
      "(5, E'tab\\there', 12345678901234567890.123, 3.0, '2024-02-29', false, E'back\\\\slash'), "
      "(6, 'Ærø 東京 🎉', 7, 0.5, '2024-02-29', true, E'cr\\r\\nlf'), "
      "(9007199254740993, '<tag> & ''apos'' ; --', 1.5, 2.25, '2024-02-29', false, 'O''Brien')"
      ") as t(id, name, amount, ratio, day, flag, \"first name\")";

constexpr int kStampColumn = 5;

MemoryRowSource withoutStamp(const MemoryRowSource& rows)
{
    std::vector<MemoryColumn> columns;
    for (int column = 0; column < rows.columnCount(); ++column) {
        if (column != kStampColumn)
            columns.push_back({ rows.columnName(column), rows.columnType(column), rows.columnHeading(column) });
    }
    MemoryRowSource result(columns, rows.tableName());
    for (qint64 row = 0; row < rows.heldRowCount(); ++row) {
        QVariantList values;
        for (int column = 0; column < rows.columnCount(); ++column) {
            if (column != kStampColumn)
                values.append(rows.value(row, column));
        }
        result.addRow(values);
    }
    return result;
}

QByteArray compactJson(const QByteArray& json) { return QJsonDocument::fromJson(json).toJson(QJsonDocument::Compact); }

// The rows a reader should find: the header of column names, then the texts, NULL as null.
QByteArray expectedJson(const MemoryRowSource& rows, const QJsonValue& null)
{
    return QJsonDocument(readers::expectedTable(rows, readers::Header::Names, null)).toJson(QJsonDocument::Compact);
}

}  // namespace

Q_DECLARE_METATYPE(grid::TextOptions)

class TestSaveAsText : public QObject {
    Q_OBJECT

private slots:
    void csvFields_data();
    void csvFields();
    void textChoicesShapeTheFile_data();
    void textChoicesShapeTheFile();
    void csvReadsBack();
    void tabReadsBack();
    void matchesPostgresCopy_data();
    void matchesPostgresCopy();

private:
    QString save(const grid::RowSource& rows, grid::FileFormat format, const QString& name);

    QTemporaryDir m_dir;
};

QString TestSaveAsText::save(const grid::RowSource& rows, grid::FileFormat format, const QString& name)
{
    return saveInto(m_dir, rows, format, name);
}

void TestSaveAsText::textChoicesShapeTheFile_data()
{
    QTest::addColumn<grid::FileFormat>("format");
    QTest::addColumn<grid::TextOptions>("options");
    QTest::addColumn<QByteArray>("expected");
    using grid::TextOptions;
    const QByteArray body = QStringLiteral("1,a;b,caf\u00e9\n2,,x\n").toUtf8();
    QTest::newRow("csv as it was") << grid::FileFormat::Csv << TextOptions::defaultsFor(grid::FileFormat::Csv)
                                   << "id,unit_price,note\n" + body;
    TextOptions semicolons;
    semicolons.delimiter = QStringLiteral(";");
    semicolons.quoting = TextOptions::Quoting::Always;
    semicolons.header = TextOptions::Header::Headings;
    semicolons.nullText = QStringLiteral("NULL");
    semicolons.encoding = TextOptions::Encoding::Latin1;
    QTest::newRow("csv: semicolons, every field quoted, headings, NULL, Latin-1")
        << grid::FileFormat::Csv << semicolons
        << QByteArray("\"Id\";\"Unit Price\";\"Note\"\n\"1\";\"a;b\";\"caf\xe9\"\n\"2\";NULL;\"x\"\n");
    TextOptions bare = TextOptions::defaultsFor(grid::FileFormat::Tab);
    bare.header = TextOptions::Header::None;
    bare.nullText = QString();
    bare.encoding = TextOptions::Encoding::Utf8WithBom;
    QTest::newRow("tab: no header, NULL empty, a BOM")
        << grid::FileFormat::Tab << bare << "\xEF\xBB\xBF" + QStringLiteral("1\ta;b\tcaf\u00e9\n2\t\tx\n").toUtf8();
    TextOptions wide = TextOptions::defaultsFor(grid::FileFormat::Csv);
    wide.encoding = TextOptions::Encoding::Utf16;
    const QString wideText = QStringLiteral("id,unit_price,note\n1,a;b,caf\u00e9\n2,,x\n");
    QTest::newRow("csv in UTF-16") << grid::FileFormat::Csv << wide
                                   << QByteArray("\xFF\xFE")
            + QByteArray(reinterpret_cast<const char*>(wideText.utf16()), wideText.size() * 2);
}

void TestSaveAsText::textChoicesShapeTheFile()
{
    QFETCH(grid::FileFormat, format);
    QFETCH(grid::TextOptions, options);
    QFETCH(QByteArray, expected);
    MemoryRowSource rows({ { QStringLiteral("id"), db::ColumnType::Integer, QStringLiteral("Id") },
        { QStringLiteral("unit_price"), db::ColumnType::Text, QStringLiteral("Unit Price") },
        { QStringLiteral("note"), db::ColumnType::Text, QStringLiteral("Note") } });
    rows.addRow({ qint64(1), QStringLiteral("a;b"), QStringLiteral("caf\u00e9") });
    rows.addRow({ qint64(2), QVariant(), QStringLiteral("x") });
    const QString path = m_dir.filePath(QStringLiteral("choices.") + grid::defaultSuffix(format));
    QVERIFY(grid::saveAs(rows, format, path, nullptr, options).ok());
    QCOMPARE(readAll(path), expected);
}

void TestSaveAsText::csvFields_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("alone");  // the only column, where a lone \. must be quoted
    QTest::addColumn<QByteArray>("field");

    QTest::newRow("plain") << QVariant(QStringLiteral("plain")) << false << QByteArray("plain");
    QTest::newRow("spaces kept bare") << QVariant(QStringLiteral(" a b ")) << false << QByteArray(" a b ");
    QTest::newRow("comma") << QVariant(QStringLiteral("a,b")) << false << QByteArray("\"a,b\"");
    QTest::newRow("quote") << QVariant(QStringLiteral("say \"hi\"")) << false << QByteArray("\"say \"\"hi\"\"\"");
    QTest::newRow("LF") << QVariant(QStringLiteral("l1\nl2")) << false << QByteArray("\"l1\nl2\"");
    QTest::newRow("CR") << QVariant(QStringLiteral("l1\rl2")) << false << QByteArray("\"l1\rl2\"");
    QTest::newRow("empty text") << QVariant(QString("")) << false << QByteArray("\"\"");
    QTest::newRow("NULL") << QVariant() << false << QByteArray("");
    QTest::newRow("end marker alone") << QVariant(QStringLiteral("\\.")) << true << QByteArray("\"\\.\"");
    QTest::newRow("end marker beside others") << QVariant(QStringLiteral("\\.")) << false << QByteArray("\\.");
    QTest::newRow("non-ASCII, no BOM") << QVariant(QStringLiteral("Ærø 東京 🎉")) << false
                                       << QStringLiteral("Ærø 東京 🎉").toUtf8();
}

void TestSaveAsText::csvFields()
{
    QFETCH(QVariant, value);
    QFETCH(bool, alone);
    QFETCH(QByteArray, field);

    std::vector<MemoryColumn> columns { { QStringLiteral("v"), db::ColumnType::Text, {} } };
    QVariantList row { value };
    if (!alone) {
        columns.push_back({ QStringLiteral("w"), db::ColumnType::Integer, {} });
        row.append(qint64(7));
    }
    MemoryRowSource rows(columns);
    rows.addRow(row);
    const QByteArray expected = alone ? "v\n" + field + "\n" : "v,w\n" + field + ",7\n";
    QCOMPARE(readAll(save(rows, grid::FileFormat::Csv, QStringLiteral("field.csv"))), expected);
}

void TestSaveAsText::csvReadsBack()
{
    const MemoryRowSource rows = exportFixture();
    const QString path = save(rows, grid::FileFormat::Csv, QStringLiteral("fixture.csv"));
    // Python's reader cannot tell an unquoted empty field (NULL) from "" (empty text); csvFields
    // checks that difference byte by byte.
    QCOMPARE(compactJson(runPython(QString::fromUtf8(readers::kCsvReader), { path })), expectedJson(rows, QString()));
}

void TestSaveAsText::tabReadsBack()
{
    const MemoryRowSource rows = exportFixture();
    const QString path = save(rows, grid::FileFormat::Tab, QStringLiteral("fixture.txt"));
    QCOMPARE(
        compactJson(runPython(QString::fromUtf8(readers::kTabReader), { path })), expectedJson(rows, QJsonValue()));
}

void TestSaveAsText::matchesPostgresCopy_data()
{
    QTest::addColumn<grid::FileFormat>("format");
    QTest::addColumn<QString>("options");
    QTest::newRow("csv") << grid::FileFormat::Csv << QStringLiteral("csv header");
    QTest::newRow("text") << grid::FileFormat::Tab << QStringLiteral("(format text, header)");
}

void TestSaveAsText::matchesPostgresCopy()
{
    QFETCH(grid::FileFormat, format);
    QFETCH(QString, options);
    VT_REQUIRE_PG();
    const QString uri = pgfixture::uri();

    const QString theirs = m_dir.filePath(QStringLiteral("postgres.out"));
    QProcess psql;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("UTF8"));
    psql.setProcessEnvironment(environment);
    psql.start(QStringLiteral("psql"),
        { QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
            QStringLiteral("-d"), uri, QStringLiteral("-c"),
            QStringLiteral("\\copy (%1) to '%2' %3").arg(QString::fromUtf8(kFixtureQuery), theirs, options) });
    QVERIFY(psql.waitForFinished(60000));
    QVERIFY2(psql.exitCode() == 0, psql.readAllStandardError().constData());

    const QString ours = save(withoutStamp(exportFixture()), format, QStringLiteral("ours.out"));
    QCOMPARE(readAll(ours), readAll(theirs));
}

QTEST_MAIN(TestSaveAsText)
#include "test_save_as_text.moc"
