// Figures, not assertions: how fast each writer streams rows of eight columns (a million for the
// text formats) to memory-backed storage, and, with a test database, how long psql's \copy takes
// for the same shape.
#include "export_fixture.h"
#include "platform/grid/export/save_as.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <charconv>

namespace {

constexpr qint64 kRows = 1000000;

// Rows made up on the fly, with the cheap appendUtf8 a compact grid store has.
class GeneratedRows : public grid::RowSource {
public:
    explicit GeneratedRows(qint64 rows)
        : m_rows(rows)
    {
    }
    int columnCount() const override { return 8; }
    QString columnName(int column) const override { return QString::fromLatin1(kNames[column]); }
    QString columnHeading(int column) const override { return columnName(column); }
    db::ColumnType columnType(int column) const override { return kTypes[column]; }
    QString tableName() const override { return QStringLiteral("generated"); }
    qint64 rowCount() const override { return m_rows; }
    bool isNull(qint64 row, int column) const override { return column == 7 && row % 7 == 0; }
    QString text(qint64 row, int column) const override
    {
        std::string out;
        appendUtf8(row, column, out);
        return QString::fromStdString(out);
    }
    void appendUtf8(qint64 row, int column, std::string& out) const override
    {
        char buffer[32];
        auto number = [&](qint64 value) {
            out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
        };
        switch (column) {
        case 0: number(row + 1); break;
        case 1: number((row * 37) % 1000); break;
        case 2:
            number(row % 10000);
            out += row % 2 ? ".25" : ".50";
            break;
        case 3:
            out += "name ";
            number(row);
            break;
        case 4: out += row % 3 ? "t" : "f"; break;
        case 5:
            out += "2024-0";
            number(1 + row % 9);
            out += "-1";
            number(row % 10);
            break;
        case 6: out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, double(row) / 4).ptr); break;
        default: out += row % 10 ? "plain note" : "note, with comma"; break;
        }
    }
    QVariant value(qint64 row, int column) const override
    {
        if (isNull(row, column))
            return {};
        switch (kTypes[column]) {
        case db::ColumnType::Integer: return text(row, column).toLongLong();
        case db::ColumnType::Real: return double(row) / 4;
        case db::ColumnType::Boolean: return row % 3 != 0;
        default: return text(row, column);
        }
    }

private:
    static constexpr const char* kNames[8] = {"id", "qty", "price", "name", "flag", "day", "ratio", "note"};
    static constexpr db::ColumnType kTypes[8] = {db::ColumnType::Integer, db::ColumnType::Integer,
                                                 db::ColumnType::Numeric, db::ColumnType::Text,
                                                 db::ColumnType::Boolean, db::ColumnType::Date,
                                                 db::ColumnType::Real,    db::ColumnType::Text};
    qint64 m_rows;
};

QString fastFolder()
{
    return QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

}  // namespace

class TestSaveAsThroughput : public QObject {
    Q_OBJECT

private slots:
    void writers_data();
    void writers();
    void psqlCopy();
};

void TestSaveAsThroughput::writers_data()
{
    QTest::addColumn<grid::FileFormat>("format");
    QTest::addColumn<qint64>("rows");
    QTest::newRow("csv") << grid::FileFormat::Csv << kRows;
    QTest::newRow("tab") << grid::FileFormat::Tab << kRows;
    QTest::newRow("json") << grid::FileFormat::Json << kRows;
    QTest::newRow("sql") << grid::FileFormat::Sql << kRows;
    QTest::newRow("html") << grid::FileFormat::Html << kRows;
    QTest::newRow("xml") << grid::FileFormat::Xml << kRows;
    QTest::newRow("xlsx") << grid::FileFormat::Xlsx << kRows / 10;
    QTest::newRow("pdf") << grid::FileFormat::Pdf << kRows / 50;
}

void TestSaveAsThroughput::writers()
{
    QFETCH(grid::FileFormat, format);
    QFETCH(qint64, rows);
    QTemporaryDir dir(fastFolder() + QStringLiteral("/vantorin-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("out.") + grid::defaultSuffix(format));
    const GeneratedRows source(rows);
    QString error;
    QElapsedTimer timer;
    timer.start();
    QVERIFY2(grid::saveAs(source, format, path, error), qPrintable(error));
    const qint64 ms = timer.elapsed();
    const double megabytes = double(QFileInfo(path).size()) / (1 << 20);
    qInfo("%s: %lld rows x 8 columns in %lld ms (%.1f MiB, %.0f MiB/s)", QTest::currentDataTag(), rows, ms,
          megabytes, megabytes * 1000 / double(qMax<qint64>(ms, 1)));
}

void TestSaveAsThroughput::psqlCopy()
{
    const QString uri = qEnvironmentVariable("VANTORIN_TEST_PG_URI");
    if (uri.isEmpty())
        QSKIP("VANTORIN_TEST_PG_URI is not set");
    QTemporaryDir dir(fastFolder() + QStringLiteral("/vantorin-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("psql.csv"));
    const QString query = QStringLiteral(
        "select i as id, (i * 37) % 1000 as qty, (i % 10000) + case when i % 2 = 1 then 0.25 else 0.50 end as price, "
        "'name ' || i as name, i % 3 <> 0 as flag, make_date(2024, 1 + i % 9, 10 + i % 10) as day, i / 4.0::float8 "
        "as ratio, case when i % 7 = 0 then null when i % 10 = 0 then 'note, with comma' else 'plain note' end as "
        "note from generate_series(0, %1) as i")
                              .arg(kRows - 1);
    QProcess psql;
    QElapsedTimer timer;
    timer.start();
    psql.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-d"), uri,
                                        QStringLiteral("-c"),
                                        QStringLiteral("\\copy (%1) to '%2' csv header").arg(query, path)});
    QVERIFY(psql.waitForFinished(300000));
    const qint64 ms = timer.elapsed();
    QVERIFY2(psql.exitCode() == 0, psql.readAllStandardError().constData());
    qInfo("psql \\copy csv: %lld rows x 8 columns in %lld ms (%.1f MiB)", kRows, ms,
          double(QFileInfo(path).size()) / (1 << 20));
}

QTEST_MAIN(TestSaveAsThroughput)
#include "tst_save_as_throughput.moc"
