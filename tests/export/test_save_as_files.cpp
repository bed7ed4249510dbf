// Save As and files: failures leave nothing behind, an existing file is replaced whole, empty
// grids, format choice by suffix and filter, and the facility's own dialog driven as a user would.
#include "export_fixture.h"
#include "generated_rows.h"
#include "platform/db/program_settings.h"
#include "platform/grid/export/save_as.h"
#include "platform/grid/export/write_progress.h"
#include "platform/runtime/program.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <sys/resource.h>

using grid::FileFormat;

namespace {

// The per-format tests run once for each entry, and filtersRoundTrip compares this list's size
// with grid::fileFilters(). A format offered by the dialog therefore has to be listed here too, or
// that test fails.
const QList<FileFormat> kFormats { FileFormat::Csv, FileFormat::Tab, FileFormat::Html, FileFormat::Xml,
    FileFormat::Json, FileFormat::Sql, FileFormat::Xlsx, FileFormat::Pdf };

// The dialog's choice, written at once (the grid writes it on a thread of its own, see
// test_save_as_job); false when nothing was chosen or the writing failed.
bool saveWithDialog(const grid::RowSource& rows)
{
    // Dismissing the dialog gives an empty optional, and the && below then skips saveAs, so a
    // dismissed dialog cannot create a file through this path.
    const std::optional<grid::SaveAsTarget> target = grid::chooseSaveAsTarget(rows, nullptr);
    return target && grid::saveAs(rows, target->format, target->path, nullptr, target->options).ok();
}

// Hidden and system entries are listed as well, so a leftover temporary file whose name starts
// with a dot still shows up in the comparisons. Subfolders are not listed.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Rows that make every format's file larger than 64 KiB.
MemoryRowSource rowsFillingADisk()
{
    MemoryRowSource rows({ { QStringLiteral("id"), db::ColumnType::Integer, {} },
        { QStringLiteral("text"), db::ColumnType::Text, {} } });
    // Each text is at least 38 characters long, so 20000 of them come to more than 760,000
    // characters before any markup. The running number makes the rows differ, which leaves less
    // repetition for a compressed format such as xlsx to squeeze out.
    for (int i = 0; i < 20000; ++i)
        rows.addRow({ qint64(i), QStringLiteral("row %1, with some text to fill the disk").arg(i) });
    return rows;
}

// Generated rows that cancel the writing the first time a writer reads row cancelAt: the cancel
// then lands in the middle of the rows, whatever the writer's speed.
class CancellingRows : public GeneratedRows {
public:
    // The progress is kept by reference and must outlive the rows. It has to be the same object
    // that is handed to saveAs, otherwise the cancel never reaches the writer.
    CancellingRows(qint64 rows, qint64 cancelAt, grid::WriteProgress& progress)
        : GeneratedRows(rows)
        , m_cancelAt(cancelAt)
        , m_progress(progress)
    {
    }
    // The cancel depends on the writer asking isNull for a cell of row cancelAt. It may be called
    // again for further columns of that row, and the cell is still answered normally, so the
    // writer sees ordinary data and can learn of the cancel only from the progress.
    bool isNull(qint64 row, int column) const override
    {
        if (row == m_cancelAt)
            m_progress.cancel();
        return GeneratedRows::isNull(row, column);
    }

private:
    qint64 m_cancelAt;
    grid::WriteProgress& m_progress;
};

// The QFile closes when it goes out of scope, which flushes the text to disk before the caller
// starts its save. Leaving it open would also keep the small file system in fullDisk busy at
// unmount.
void writeEarlierContents(const QString& path)
{
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("earlier contents");
}

// A failed write says which file, and leaves the earlier file as it was and nothing beside it.
void checkWriteFailed(const QString& error, const QString& path)
{
    // The folder may hold nothing but the target file when this is called, since the last check
    // compares the whole listing with that one name.
    QVERIFY(!error.isEmpty());
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    QCOMPARE(readAll(path), QByteArray("earlier contents"));
    QCOMPARE(entriesOf(QFileInfo(path).absolutePath()), QStringList { QFileInfo(path).fileName() });
}

}  // namespace

// Qt Test runs the private slots as tests in the order declared. A slot ending in _data fills the
// table for the slot named before that ending, which then runs once for each row.
class TestSaveAsFiles : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test and again before every data row, so no row sees the files of another.
    void init();
    void unwritableTarget_data();
    void unwritableTarget();
    void replacesExistingFile_data();
    void replacesExistingFile();
    void cancelLeavesTheEarlierFile_data();
    void cancelLeavesTheEarlierFile();
    void fullDisk_data();
    void fullDisk();
    void fileSizeLimit_data();
    void fileSizeLimit();
    void emptyGrid_data();
    void emptyGrid();
    void formatFromSuffix_data();
    void formatFromSuffix();
    void filtersRoundTrip();
    void dialogSaves_data();
    void dialogSaves();
    void dialogCancelled();
    void dialogRemembersTheTextChoicesPerFormat();
    void dialogAsksBeforeExcelCutsCells_data();
    void dialogAsksBeforeExcelCutsCells();

private:
    // Replacing the pointer in init destroys the previous folder object, which deletes that folder
    // and its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Shared by the tests that need ordinary rows. Tests that depend on exact cells build a source
    // of their own.
    MemoryRowSource m_rows = exportFixture();
};

void TestSaveAsFiles::init() { m_dir = std::make_unique<QTemporaryDir>(); }

void TestSaveAsFiles::unwritableTarget_data()
{
    QTest::addColumn<FileFormat>("format");
    QTest::addColumn<QString>("place");
    for (const FileFormat format : kFormats) {
        const QString suffix = grid::defaultSuffix(format);
        // Each place ends in a dot, and the test appends the suffix: for CSV this one becomes
        // missing/sub/out.csv inside the temporary folder.
        QTest::addRow("%s in a missing folder", qPrintable(suffix)) << format << QStringLiteral("missing/sub/out.");
        QTest::addRow("%s under a file", qPrintable(suffix)) << format << QStringLiteral("plain/out.");
        // Tests run as root, who may write anywhere but in /proc.
        QTest::addRow("%s in /proc", qPrintable(suffix)) << format << QStringLiteral("/proc/vantorin-out.");
    }
}

void TestSaveAsFiles::unwritableTarget()
{
    QFETCH(FileFormat, format);
    QFETCH(QString, place);
    // The file is made for every row, needed or not, so the listing expected at the end is the
    // same for all three places. For "plain/out." it stands where a folder would have to be.
    QFile plain(m_dir->filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    // absoluteFilePath puts a relative place under the temporary folder but returns an absolute
    // one unchanged, so the /proc row really points to /proc.
    const QString path = QDir(m_dir->path()).absoluteFilePath(place + grid::defaultSuffix(format));

    const QString error = grid::saveAs(m_rows, format, path).error();
    QVERIFY(!error.isEmpty());
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(entriesOf(m_dir->path()), QStringList { QStringLiteral("plain") });
}

// One row per format. The tests for cancelling, a full disk and the file-size limit reuse this
// table, so a column added here must be fetched or tolerated by them too.
void TestSaveAsFiles::replacesExistingFile_data()
{
    QTest::addColumn<FileFormat>("format");
    for (const FileFormat format : kFormats)
        QTest::newRow(qPrintable(grid::defaultSuffix(format))) << format;
}

void TestSaveAsFiles::replacesExistingFile()
{
    QFETCH(FileFormat, format);
    const QString name = QStringLiteral("out.") + grid::defaultSuffix(format);
    const QString path = m_dir->filePath(name);
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // This is 1,048,576 bytes of x. If a shorter new file were written over it in place without
    // truncation, a run of x would remain at the end, and the search for "xxxx" below would find
    // it.
    old.write(QByteArray(1 << 20, 'x'));
    old.close();

    const rt::Result saved = grid::saveAs(m_rows, format, path);
    QVERIFY2(saved.ok(), qPrintable(saved.error()));
    QVERIFY(saved.error().isEmpty());
    const QByteArray written = readAll(path);
    QVERIFY(!written.contains("xxxx"));
    // An empty file would pass the search for x as well, so the size is checked separately.
    QVERIFY(written.size() > 0);
    // No temporary file stays beside it, and the file is readable by others as a new file is.
    QCOMPARE(entriesOf(m_dir->path()), QStringList { name });
    // Temporary files are commonly created readable by their owner only, and renaming one into
    // place keeps those rights. The check assumes a umask that leaves new files readable by
    // others, such as 022.
    QVERIFY(QFileInfo(path).permissions().testFlag(QFile::ReadOther));
}

// A cancel stops every writer at its next row: the answer says so, the rows after it are never
// read, and an earlier file of that name stays as it was with nothing beside it.
void TestSaveAsFiles::cancelLeavesTheEarlierFile_data() { replacesExistingFile_data(); }
void TestSaveAsFiles::cancelLeavesTheEarlierFile()
{
    QFETCH(FileFormat, format);
    const QString path = m_dir->filePath(QStringLiteral("out.") + grid::defaultSuffix(format));
    writeEarlierContents(path);
    grid::WriteProgress progress;
    // Rows count from 0, so row 5000 is the 5001st. A writer that still counts the row in which it
    // was cancelled reports 5001, which is the most accepted below, far short of the 20000
    // available.
    const CancellingRows rows(20000, 5000, progress);
    const rt::Result saved = grid::saveAs(rows, format, path, &progress);
    // The message is compared whole and does not name the file, so checkWriteFailed, which looks
    // for the path in the error, does not fit here.
    QCOMPARE(saved.error(), grid::cancelledMessage());
    QVERIFY2(progress.rows() <= 5001, qPrintable(QString::number(progress.rows())));
    QCOMPARE(readAll(path), QByteArray("earlier contents"));
    QCOMPARE(entriesOf(m_dir->path()), QStringList { QFileInfo(path).fileName() });
}

void TestSaveAsFiles::fullDisk_data() { replacesExistingFile_data(); }

// A disk that fills up part way: a 64 KiB memory file system, where mounting is allowed (root).
void TestSaveAsFiles::fullDisk()
{
    QFETCH(FileFormat, format);
    const QString disk = m_dir->filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkpath(disk));
    // A result other than 0 covers a refused mount as well as a mount program that could not be
    // started. Either way the row is skipped rather than failed.
    if (QProcess::execute(QStringLiteral("mount"),
            { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=64k"),
                QStringLiteral("tmpfs"), disk })
        != 0)
        QSKIP("cannot mount a small file system here");
    // The destructor unmounts on every way out of the test, including the early return of a failed
    // check. It has to happen before the next init deletes the temporary folder, which cannot
    // remove a mount point still in use. It is declared after the mount succeeded, so a skipped
    // row unmounts nothing.
    struct Unmount {
        QString folder;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), { folder }); }
    } unmount { disk };

    const QString path = QDir(disk).filePath(QStringLiteral("out.") + grid::defaultSuffix(format));
    writeEarlierContents(path);
    const QString error = grid::saveAs(rowsFillingADisk(), format, path).error();
    checkWriteFailed(error, path);
}

void TestSaveAsFiles::fileSizeLimit_data() { replacesExistingFile_data(); }

// A file-size limit of the process (ulimit -f) reached part way fails like a full disk; the
// system's signal for it would otherwise end the program.
void TestSaveAsFiles::fileSizeLimit()
{
    QFETCH(FileFormat, format);
    // This must come before the limit is lowered. A write past RLIMIT_FSIZE raises SIGXFSZ, whose
    // default action ends the process; only when that signal is ignored or handled does the write
    // return an error that saveAs can report.
    rt::prepareProcess();
    const QString path = m_dir->filePath(QStringLiteral("out.") + grid::defaultSuffix(format));
    writeEarlierContents(path);
    const MemoryRowSource rows = rowsFillingADisk();
    rlimit unlimited {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    rlimit limited = unlimited;
    // Only the soft limit is lowered. The hard limit keeps its value, which lets the process raise
    // the soft one again afterwards without special rights.
    limited.rlim_cur = 64 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const QString error = grid::saveAs(rows, format, path).error();
    // The limit holds for the whole process, including a test log written to a file, so it is
    // lifted straight after the save and before any check that could return early.
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &unlimited), 0);
    checkWriteFailed(error, path);
}

void TestSaveAsFiles::emptyGrid_data()
{
    QTest::addColumn<FileFormat>("format");
    QTest::addColumn<QByteArray>("content");  // the whole file, when it is short text
    QTest::newRow("csv") << FileFormat::Csv << QByteArray("id,first name\n");
    QTest::newRow("tab") << FileFormat::Tab << QByteArray("id\tfirst name\n");
    QTest::newRow("json") << FileFormat::Json << QByteArray("[\n]\n");
    QTest::newRow("sql") << FileFormat::Sql << QByteArray("");
    // The content stays empty for XML and Excel because emptyGrid checks those two by their
    // structure and does not compare it.
    QTest::newRow("xml") << FileFormat::Xml << QByteArray();
    QTest::newRow("xlsx") << FileFormat::Xlsx << QByteArray();
}

void TestSaveAsFiles::emptyGrid()
{
    QFETCH(FileFormat, format);
    QFETCH(QByteArray, content);
    const MemoryRowSource rows({ { QStringLiteral("id"), db::ColumnType::Integer, {} },
        { QStringLiteral("first name"), db::ColumnType::Text, {} } });
    const QString path = m_dir->filePath(QStringLiteral("empty.") + grid::defaultSuffix(format));
    const rt::Result saved = grid::saveAs(rows, format, path);
    QVERIFY2(saved.ok(), qPrintable(saved.error()));
    // With no rows the SQL file is zero bytes long, so reading it back as empty would not by
    // itself show that it was created.
    QVERIFY(QFileInfo::exists(path));
    const QByteArray written = readAll(path);
    if (format == FileFormat::Xml) {
        QXmlStreamReader xml(written);
        QVERIFY(xml.readNextStartElement());
        QCOMPARE(xml.name(), QStringLiteral("rows"));
        // The first call stops at the root element. This one returns false at the end of rows,
        // meaning it has no child, but it would also return false on malformed XML, so hasError
        // has to be asked as well.
        QVERIFY(!xml.readNextStartElement());
        QVERIFY(!xml.hasError());
    } else if (format == FileFormat::Xlsx) {
        // An xlsx file is a zip archive, and those begin with the letters PK.
        QVERIFY(written.startsWith("PK"));
    } else {
        QCOMPARE(written, content);
    }
}

void TestSaveAsFiles::formatFromSuffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");  // -1: none of ours
    QTest::newRow("csv, upper case") << QStringLiteral("/a/b/Report.CSV") << int(FileFormat::Csv);
    QTest::newRow("tsv") << QStringLiteral("x.tsv") << int(FileFormat::Tab);
    QTest::newRow("txt") << QStringLiteral("x.txt") << int(FileFormat::Tab);
    QTest::newRow("htm") << QStringLiteral("x.htm") << int(FileFormat::Html);
    // Only the part after the last dot counts: "x.old.json" is JSON, and "old" is ignored.
    QTest::newRow("two dots") << QStringLiteral("x.old.json") << int(FileFormat::Json);
    QTest::newRow("xlsx") << QStringLiteral("book.xlsx") << int(FileFormat::Xlsx);
    QTest::newRow("unknown") << QStringLiteral("x.doc") << -1;
    QTest::newRow("no suffix") << QStringLiteral("x") << -1;
}

void TestSaveAsFiles::formatFromSuffix()
{
    QFETCH(QString, name);
    QFETCH(int, format);
    const auto found = grid::formatFromSuffix(name);
    // An empty optional is turned into -1 so that a match and "none of ours" can share one int
    // column.
    QCOMPARE(found ? int(*found) : -1, format);
}

void TestSaveAsFiles::filtersRoundTrip()
{
    QCOMPARE(grid::fileFilters().size(), kFormats.size());
    for (const FileFormat format : kFormats) {
        // Going from format to filter text and back must give the same format, which also means
        // that no two formats may share a filter text. The next line asks the same of the default
        // suffixes.
        QCOMPARE(grid::formatFromFilter(grid::fileFilter(format)), format);
        QCOMPARE(grid::formatFromSuffix(QStringLiteral("x.") + grid::defaultSuffix(format)), format);
    }
    QVERIFY(!grid::formatFromFilter(QStringLiteral("All files (*)")));
}

void TestSaveAsFiles::dialogSaves_data()
{
    QTest::addColumn<FileFormat>("filter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("default suffix follows the filter")
        << FileFormat::Json << QStringLiteral("out") << QStringLiteral("out.json") << QByteArray("[\n{\"id\":1,");
    QTest::newRow("excel") << FileFormat::Xlsx << QStringLiteral("book") << QStringLiteral("book.xlsx")
                           << QByteArray("PK");
    QTest::newRow("a known suffix wins over the filter")
        << FileFormat::Csv << QStringLiteral("rows.sql") << QStringLiteral("rows.sql") << QByteArray("INSERT INTO ");
}

void TestSaveAsFiles::dialogSaves()
{
    QFETCH(FileFormat, filter);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QByteArray, start);
    const QString folder = m_dir->path();
    QStringList offered;
    // The handler is registered before saveWithDialog, which returns only once the dialog has been
    // closed. It captures local variables by reference, and their values are compared after that
    // return.
    onModal(QStringLiteral("saveas_dialog"), [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return;
        offered = dialog->nameFilters();
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        // Choose the filter with the keyboard, as a user would, so the dialog hears of it.
        types->setFocus();
        // Home selects the first entry, so pressing Down as many times as the filter's index lands
        // on it: index 4 takes four presses. A filter that is not in the box gives -1 and no press
        // at all.
        QTest::keyClick(types, Qt::Key_Home);
        for (int i = 0; i < types->findText(grid::fileFilter(filter)); ++i)
            QTest::keyClick(types, Qt::Key_Down);
        dialog->setDirectory(folder);
        saveAsTyped(dialog, typed);
    });
    QVERIFY(saveWithDialog(m_rows));
    QCOMPARE(offered, grid::fileFilters());
    QCOMPARE(entriesOf(folder), QStringList { written });
    // The name alone would not show which writer ran. For "rows.sql" typed under the CSV filter,
    // the start "INSERT INTO " proves that the suffix chose the format of the contents too.
    QVERIFY2(readAll(QDir(folder).filePath(written)).startsWith(start), qPrintable(written));
}

// The choices at the dialog's foot shape the file and are offered again, for their format only;
// the next Save As starts in the folder saved in, read back from the program's settings file.
void TestSaveAsFiles::dialogRemembersTheTextChoicesPerFormat()
{
    QSettings settings(db::programSettingsPath(), QSettings::IniFormat);
    // Choices left by an earlier test would change the defaults expected below. The remembered
    // folder is stored under files/ and is not cleared by this.
    settings.remove(QStringLiteral("saveas"));
    const QString folder = m_dir->path();
    // The column's name and heading differ and its single cell is null, so the two lines of the
    // file, "Unit Price" and "NULL", show the effect of one choice each.
    MemoryRowSource rows({ { QStringLiteral("unit_price"), db::ColumnType::Text, QStringLiteral("Unit Price") } });
    rows.addRow({ QVariant() });
    onModal(QStringLiteral("saveas_dialog"), [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        auto* panel = modal->findChild<QWidget*>(QStringLiteral("saveas_options"));
        QVERIFY(dialog && panel && panel->isVisible());
        auto* grid = qobject_cast<QGridLayout*>(modal->layout());
        // Being visible is not enough: the panel must also be part of the dialog's own grid
        // layout, so that it takes up space there instead of lying over other controls.
        QVERIFY(grid && grid->indexOf(panel) >= 0);
        modal->findChild<QComboBox*>(QStringLiteral("saveas_header"))->setCurrentIndex(1);  // headings
        modal->findChild<QLineEdit*>(QStringLiteral("saveas_null"))->setText(QStringLiteral("NULL"));
        dialog->setDirectory(folder);
        saveAsTyped(dialog, QStringLiteral("rows.csv"));
    });
    QVERIFY(saveWithDialog(rows));
    QCOMPARE(readAll(QDir(folder).filePath(QStringLiteral("rows.csv"))), QByteArray("Unit Price\nNULL\n"));

    // The program writes its settings through another object. Syncing picks up what has reached
    // the file before the values are read.
    settings.sync();
    QCOMPARE(settings.value(QStringLiteral("files/save_as_folder")).toString(), QFileInfo(folder).absoluteFilePath());
    QCOMPARE(settings.value(QStringLiteral("saveas/csv/null")).toString(), QStringLiteral("NULL"));

    QString nullShown;
    QString tabNullShown;
    QString startedIn;
    onModal(QStringLiteral("saveas_dialog"), [&](QWidget* modal) {
        // This handler sets no folder, so the one read here is where the dialog opened by itself.
        startedIn = qobject_cast<QFileDialog*>(modal)->directory().absolutePath();
        nullShown = modal->findChild<QLineEdit*>(QStringLiteral("saveas_null"))->text();
        auto* types = modal->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        types->setFocus();
        QTest::keyClick(types, Qt::Key_Down);  // tab-separated text
        // Read only after the Down key has moved the type from CSV to tab-separated text. That
        // format has no remembered choice, since the group was cleared at the start, so its own
        // default \N must appear and not the NULL typed for CSV.
        tabNullShown = modal->findChild<QLineEdit*>(QStringLiteral("saveas_null"))->text();
        qobject_cast<QDialog*>(modal)->reject();
    });
    QVERIFY(!saveWithDialog(rows));
    QCOMPARE(nullShown, QStringLiteral("NULL"));
    QCOMPARE(tabNullShown, QStringLiteral("\\N"));
    QCOMPARE(startedIn, QFileInfo(folder).absoluteFilePath());
    settings.remove(QStringLiteral("saveas"));
}

void TestSaveAsFiles::dialogCancelled()
{
    onModal(QStringLiteral("saveas_dialog"), [this](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        dialog->setDirectory(m_dir->path());
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("never"));
        dialog->reject();
    });
    // chooseSaveAsTarget is called directly because saveWithDialog returns false for a failed
    // write too. Here the choice itself must be empty, even though a name had been entered.
    QVERIFY(!grid::chooseSaveAsTarget(m_rows, nullptr));
    QVERIFY(entriesOf(m_dir->path()).isEmpty());
}

void TestSaveAsFiles::dialogAsksBeforeExcelCutsCells_data()
{
    QTest::addColumn<int>("answer");  // the box's button
    QTest::addColumn<QStringList>("written");
    QTest::newRow("Yes: cut them") << 1 << QStringList { QStringLiteral("long.xlsx") };
    QTest::newRow("No: another format") << 2 << QStringList { QStringLiteral("long.csv") };
    QTest::newRow("Cancel") << 3 << QStringList();
}

void TestSaveAsFiles::dialogAsksBeforeExcelCutsCells()
{
    QFETCH(int, answer);
    QFETCH(QStringList, written);
    MemoryRowSource rows({ { QStringLiteral("id"), db::ColumnType::Integer, {} },
        { QStringLiteral("note"), db::ColumnType::Text, {} } });
    // The limit is 32,767 characters in a cell. The texts of 40000 and 32768 characters exceed it,
    // the latter by one, while 32767 fits exactly. The 16384 accented letters take 32768 bytes in
    // UTF-8 but count as 16384 characters. That makes two cells, the number the question must
    // name.
    rows.addRow({ qint64(1), QString(40000, u'a') });
    rows.addRow({ qint64(2), QString(32767, u'b') });  // just fits
    rows.addRow({ qint64(3), QString(16384, u'\u00e9') });  // two bytes each, yet fits
    rows.addRow({ qint64(4), QString(32768, u'c') });
    const QString folder = m_dir->path();
    QString asked;
    int dialogs = 0;
    onModal(QStringLiteral("saveas_dialog"), [&](QWidget* modal) {
        ++dialogs;
        // The question appears while the typed name is being accepted below, so its handler has to
        // be in place before saveAsTyped is called.
        onModal(QStringLiteral("messagebox"), [&](QWidget* box) {
            asked = qobject_cast<QMessageBox*>(box)->text();
            if (answer == 2) {
                // Only "No" brings the file dialog back, so only then is a second handler
                // registered, and it must be there before the button is clicked. Typing long.csv
                // is enough to change the format, because a known suffix wins over the filter.
                onModal(QStringLiteral("saveas_dialog"), [&](QWidget* again) {
                    ++dialogs;
                    qobject_cast<QFileDialog*>(again)->setDirectory(folder);
                    saveAsTyped(qobject_cast<QFileDialog*>(again), QStringLiteral("long.csv"));
                });
            }
            box->findChild<QAbstractButton*>(QStringLiteral("button%1").arg(answer))->click();
        });
        qobject_cast<QFileDialog*>(modal)->setDirectory(folder);
        saveAsTyped(qobject_cast<QFileDialog*>(modal), QStringLiteral("long.xlsx"));
    });
    QCOMPARE(saveWithDialog(rows), answer != 3);
    QVERIFY2(asked.startsWith(QStringLiteral("2 cells hold more than 32,767 characters")), qPrintable(asked));
    // Yes and Cancel finish with the first dialog. The listing after this shows that neither No
    // nor Cancel leaves a long.xlsx behind.
    QCOMPARE(dialogs, answer == 2 ? 2 : 1);
    QCOMPARE(entriesOf(folder), written);
}

// The file dialog remembers folders in the user's settings: these runs keep to a home of their own.
int main(int argc, char** argv)
{
    const QTemporaryDir home;
    // The environment is changed before the application object exists, so that nothing in Qt has
    // looked up the real home yet. The folder is declared first and is therefore deleted last,
    // after the application has gone.
    qputenv("HOME", QFile::encodeName(home.path()));
    // When set, this variable takes precedence over the .config folder under HOME, and the
    // settings would end up outside the temporary home.
    qunsetenv("XDG_CONFIG_HOME");
    QApplication app(argc, argv);
    TestSaveAsFiles test;
    // qExec returns the number of failed tests, so the exit code is 0 only when none failed.
    return QTest::qExec(&test, argc, argv);
}
#include "test_save_as_files.moc"
