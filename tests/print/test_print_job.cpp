// The print job and grid printing, read back from the PDF with pdftotext: text lines, a grid over
// several pages with its headings on each, the top margin, cancelling, the documents-folder
// fallback when there is no printer, and an unwritable output.
#include "export/export_fixture.h"
#include "platform/grid/export/print_rows.h"
#include "platform/print/job.h"
#include "platform/runtime/status_line.h"

#include <QDir>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

MemoryRowSource employees(int count)
{
    MemoryRowSource rows({ { QStringLiteral("empno"), db::ColumnType::Integer, QStringLiteral("Number") },
        { QStringLiteral("ename"), db::ColumnType::Text, QStringLiteral("Employee Name") },
        { QStringLiteral("hired"), db::ColumnType::Date, QStringLiteral("Hired") } });
    for (int i = 1; i <= count; ++i)
        rows.addRow({ qint64(i), QStringLiteral("person %1").arg(i), QDate(2000, 1, 1).addDays(i) });
    return rows;
}

QStringList pdfPages(const QString& path, const QStringList& options = {})
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
        options + QStringList { QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-") });
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The top of the first word on the first page, in points, from pdftotext's word boxes.
double firstWordTop(const QString& path, const QString& word)
{
    const QString html = pdfPages(path, { QStringLiteral("-bbox") }).value(0);
    const QRegularExpression box(QStringLiteral("yMin=\"([0-9.]+)\"[^>]*>%1</word>").arg(word));
    const auto match = box.match(html);
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

QString printGrid(const QString& path, const grid::RowSource& rows, int margin)
{
    print::Job::setOutputOverride(path);
    print::Job job;
    if (job.open() <= 0)
        return {};
    grid::printRows(rows, job, margin);
    job.close();
    return path;
}

}  // namespace

class TestPrintJob : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void textLinesThenGridOverPages();
    void emptyGridPrintsHeadings();
    void topMarginInThousandthsOfAnInch_data();
    void topMarginInThousandthsOfAnInch();
    void wideGridContinuesOnLaterPages();
    void pagesAreNumbered();
    void gridsThatFitOnlyTurnedPrintTurned_data();
    void gridsThatFitOnlyTurnedPrintTurned();
    void cancelLeavesNothing_data();
    void cancelLeavesNothing();
    void noPrinterWritesToDocuments();
    void unwritableOutputReportsPrintError();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPrintJob::init() { m_dir = std::make_unique<QTemporaryDir>(); }
void TestPrintJob::cleanup() { print::Job::setOutputOverride({}); }

void TestPrintJob::textLinesThenGridOverPages()
{
    const QString path = m_dir->filePath(QStringLiteral("report.pdf"));
    print::Job::setOutputOverride(path);
    print::Job job;
    const int number = job.open();
    QVERIFY(number > 0);
    QCOMPARE(job.number(), number);
    job.textLine(QStringLiteral("select empno, ename\r\nfrom emp\nwhere 1 = 1"));
    QStringList words;
    for (int i = 0; i < 80; ++i)
        words.append(QStringLiteral("word%1").arg(i));
    job.textLine(words.join(QLatin1Char(' ')));
    QVERIFY(grid::printRows(employees(150), job, 250));
    QVERIFY(!QFileInfo::exists(path));  // the PDF takes its name only when the job closes
    QVERIFY(job.close());
    QVERIFY(rt::statusText().contains(QDir::toNativeSeparators(path)));

    const QStringList pages = pdfPages(path);
    QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));
    const QStringList firstLines = pages.first().split(QLatin1Char('\n'));
    QCOMPARE(firstLines.mid(0, 3),
        (QStringList {
            QStringLiteral("select empno, ename"), QStringLiteral("from emp"), QStringLiteral("where 1 = 1") }));
    QVERIFY(pages.first().contains(QStringLiteral("word79")));  // a long line wraps, nothing is cut
    for (const QString& page : pages) {
        QVERIFY2(page.contains(QStringLiteral("Employee Name")) && page.contains(QStringLiteral("Hired")),
            qPrintable(page.left(200)));
    }
    QVERIFY(pages.last().contains(QStringLiteral("person 150")));
    QVERIFY(pages.last().contains(QStringLiteral("2000-05-30")));
}

void TestPrintJob::emptyGridPrintsHeadings()
{
    const QStringList pages = pdfPages(printGrid(m_dir->filePath(QStringLiteral("empty.pdf")), employees(0), 250));
    QCOMPARE(pages.size(), 1);
    QVERIFY(pages.first().contains(QStringLiteral("Employee Name")));
    QVERIFY(pages.first().contains(QStringLiteral("Number")));
}

void TestPrintJob::topMarginInThousandthsOfAnInch_data()
{
    QTest::addColumn<int>("margin");
    QTest::newRow("quarter inch") << 250;
    QTest::newRow("one inch") << 1000;
}

void TestPrintJob::topMarginInThousandthsOfAnInch()
{
    QFETCH(int, margin);
    const double flush = firstWordTop(
        printGrid(m_dir->filePath(QStringLiteral("flush.pdf")), employees(3), 0), QStringLiteral("Employee"));
    const double lowered = firstWordTop(
        printGrid(m_dir->filePath(QStringLiteral("margin.pdf")), employees(3), margin), QStringLiteral("Employee"));
    QVERIFY(flush >= 0 && lowered >= 0);
    const double points = margin * 72.0 / 1000;
    QVERIFY2(qAbs(lowered - flush - points) < 1, qPrintable(QStringLiteral("%1 -> %2").arg(flush).arg(lowered)));
}

void TestPrintJob::wideGridContinuesOnLaterPages()
{
    std::vector<MemoryColumn> columns;
    QVariantList values;
    for (int i = 1; i <= 10; ++i) {
        columns.push_back({ QStringLiteral("c%1").arg(i), db::ColumnType::Text, QStringLiteral("Column%1").arg(i) });
        values.append(QStringLiteral("value%1 ").arg(i).repeated(6));
    }
    MemoryRowSource rows(columns);
    rows.addRow(values);
    const QStringList pages = pdfPages(printGrid(m_dir->filePath(QStringLiteral("wide.pdf")), rows, 0));
    QVERIFY(pages.size() >= 2);
    QVERIFY(pages.first().contains(QStringLiteral("Column1")));
    QVERIFY(!pages.first().contains(QStringLiteral("Column10")));
    QVERIFY(pages.last().contains(QStringLiteral("Column10")));
    QVERIFY(pages.last().contains(QStringLiteral("value10")));
    // The pages that continue the row start with its leftmost column again.
    for (qsizetype page = 1; page < pages.size(); ++page) {
        QVERIFY2(pages[page].contains(QRegularExpression(QStringLiteral("\\bColumn1\\b"))), qPrintable(pages[page]));
        QVERIFY2(pages[page].contains(QRegularExpression(QStringLiteral("\\bvalue1\\b"))), qPrintable(pages[page]));
    }
}

// Every page of a printout ends with "Page n of m", the statement above the rows and the grid's
// bands of columns counted in.
void TestPrintJob::pagesAreNumbered()
{
    const QString path = m_dir->filePath(QStringLiteral("numbered.pdf"));
    print::Job::setOutputOverride(path);
    {
        print::Job job;
        QVERIFY(job.open() > 0);
        QVERIFY(grid::printReport(
            employees(300), job, [](print::Job& heading) { heading.textLine(QStringLiteral("select * from emp")); }));
        QVERIFY(job.close());
    }
    const QStringList pages = pdfPages(path);
    QVERIFY(pages.size() >= 3);
    for (qsizetype page = 0; page < pages.size(); ++page)
        QVERIFY2(pages[page].contains(QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages.size())),
            qPrintable(pages[page].right(200)));
    QVERIFY(pages.first().contains(QStringLiteral("select * from emp")));
    QVERIFY(pages.last().contains(QStringLiteral("person 300")));
}

void TestPrintJob::gridsThatFitOnlyTurnedPrintTurned_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("turned");
    QTest::newRow("fits upright") << 3 << false;
    QTest::newRow("fits only turned") << 8 << true;
    QTest::newRow("fits neither way") << 30 << false;
}

// A grid whose columns fit across a landscape page but not a portrait one prints turned, every
// column on its first page.
void TestPrintJob::gridsThatFitOnlyTurnedPrintTurned()
{
    QFETCH(int, columns);
    QFETCH(bool, turned);
    std::vector<MemoryColumn> defs;
    QVariantList values;
    for (int i = 1; i <= columns; ++i) {
        defs.push_back({ QStringLiteral("c%1").arg(i), db::ColumnType::Text, QStringLiteral("Col%1").arg(i) });
        values.append(QStringLiteral("abcdefghijklmn"));
    }
    MemoryRowSource rows(defs);
    rows.addRow(values);
    const QString path = m_dir->filePath(QStringLiteral("turned.pdf"));
    print::Job::setOutputOverride(path);
    print::Job job;
    QVERIFY(job.open() > 0);
    QCOMPARE(grid::printsBetterInLandscape(rows, job), turned);
    if (!turned)
        return;
    job.cancel();
    job.setLandscape(true);
    QVERIFY(job.open() > 0);
    QVERIFY(!grid::printsBetterInLandscape(rows, job));
    QVERIFY(grid::printReport(rows, job, {}));
    QVERIFY(job.close());
    const QStringList pages = pdfPages(path);
    QCOMPARE(pages.size(), 1);
    QVERIFY(pages.first().contains(QStringLiteral("Col%1").arg(columns)));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), { path });
    QVERIFY(info.waitForFinished(30000));
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)"))
                                             .match(QString::fromUtf8(info.readAllStandardOutput()));
    QVERIFY(size.hasMatch());
    QVERIFY(size.captured(1).toDouble() > size.captured(2).toDouble());
}

void TestPrintJob::cancelLeavesNothing_data()
{
    QTest::addColumn<bool>("destroyOpen");
    QTest::newRow("cancel") << false;
    QTest::newRow("job destroyed while open") << true;
}

void TestPrintJob::cancelLeavesNothing()
{
    QFETCH(bool, destroyOpen);
    const QString path = m_dir->filePath(QStringLiteral("cancelled.pdf"));
    print::Job::setOutputOverride(path);
    {
        print::Job job;
        QVERIFY(job.open() > 0);
        job.textLine(QStringLiteral("Report on: 3/9/1998   14:05"));
        grid::printRows(employees(100), job);
        if (!destroyOpen) {
            job.cancel();
            QVERIFY(!job.isOpen());
            QVERIFY(!job.close());
        }
    }
    QVERIFY(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestPrintJob::noPrinterWritesToDocuments()
{
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("this machine has a default printer");
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_dir->path()));
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DOCUMENTS_DIR");
    QStringList statuses;
    int previous = 0;
    for (int i = 0; i < 2; ++i) {
        print::Job job;
        const int number = job.open();
        QVERIFY(number > previous);
        previous = number;
        job.textLine(QStringLiteral("fallback %1").arg(i));
        QVERIFY(job.close());
        statuses.append(rt::statusText());
    }
    qputenv("HOME", home);

    const QDir documents(m_dir->filePath(QStringLiteral("Documents")));
    const QStringList files = documents.entryList({ QStringLiteral("Vantorin print *.pdf") }, QDir::Files);
    QCOMPARE(files.size(), 2);  // two jobs in the same second still get two files
    QVERIFY(QRegularExpression(QStringLiteral("^Vantorin print \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d"))
                .match(files.first())
                .hasMatch());
    for (const QString& file : files) {
        QVERIFY(statuses.filter(QDir::toNativeSeparators(documents.filePath(file))).size() == 1);
        QVERIFY(pdfPages(documents.filePath(file)).value(0).contains(QStringLiteral("fallback")));
    }
}

void TestPrintJob::unwritableOutputReportsPrintError()
{
    const QString path = QStringLiteral("/proc/vantorin-print.pdf");
    print::Job::setOutputOverride(path);
    QString title;
    QString text;
    onModal(QStringLiteral("messagebox"), [&](QWidget* box) {
        title = box->windowTitle();
        text = qobject_cast<QMessageBox*>(box)->text();
        qobject_cast<QMessageBox*>(box)->accept();
    });
    print::Job job;
    QCOMPARE(job.open(), -1);
    QCOMPARE(title, QStringLiteral("Print error"));
    QVERIFY2(text.contains(path), qPrintable(text));
    // A job that failed to open takes the rest of the steps without effect.
    job.textLine(QStringLiteral("ignored"));
    QVERIFY(!grid::printRows(employees(1), job));
    QVERIFY(!job.close());
    QVERIFY(!QFileInfo::exists(path));
}

QTEST_MAIN(TestPrintJob)
#include "test_print_job.moc"
