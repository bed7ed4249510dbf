/*
 * Prints through one QPainter, either on a printer or into a PDF, as decided when the job is
 * opened. Output moves down the page at a running y, and a piece that does not fit starts a new
 * page after the footer is drawn. The same calls can first run in counting mode, which advances
 * pages and y without drawing text, to learn the page total. A PDF is written under a temporary
 * path and committed by close only after a check; failed and cancelled jobs end in discard.
 */
#include "platform/print/job.h"

#include "platform/print/job_p.h"
#include "platform/runtime/message_box.h"
#include "platform/runtime/status_line.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QObject>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextLayout>
#include <atomic>

namespace print {
namespace {

constexpr qreal kTextPointSize = 10;
constexpr qreal kPdfMarginMm = 15;

// Jobs open on the window's thread and on Save As's own.
std::atomic<int>& lastJobNumber()
{
    static std::atomic<int> number { 0 };
    return number;
}

QString& overridePath()
{
    static QString path;
    return path;
}

// A new name each time, so a printout never overwrites an earlier one.
rt::ResultOf<QString> documentsPdfPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The home folder stands in when the system names no documents folder.
    if (folder.isEmpty())
        folder = QDir::homePath();
    if (!QDir().mkpath(folder))
        return rt::Result::failure(QObject::tr("Cannot create the folder %1.").arg(QDir::toNativeSeparators(folder)));
    const QString stem = QStringLiteral("Vantorin print ")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    QString path = QDir(folder).filePath(stem + QStringLiteral(".pdf"));
    // The time in the name counts whole seconds, so a file from the same second may exist already;
    // the next one then ends in " (2).pdf".
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(QStringLiteral("%1 (%2).pdf").arg(stem).arg(n));
    return path;
}

// The PDF engine does not report failed writes (a full disk), so a finished PDF is checked: its
// last line is the end marker and its cross-reference table stands where the trailer says.
bool isCompletePdf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 64)
        return false;
    // The end marker and the offset before it fit in the last 64 bytes, which is also why a
    // shorter file is turned down above.
    file.seek(file.size() - 64);
    const QByteArray tail = file.read(64);
    static const QRegularExpression trailer(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"));
    const QRegularExpressionMatch match = trailer.match(QString::fromLatin1(tail));
    const qint64 offset = match.hasMatch() ? match.captured(1).toLongLong() : -1;
    // With "startxref 48213 %%EOF" at the end, the four bytes at 48213 must read "xref". Without a
    // match the offset is -1 and the file counts as incomplete.
    return offset > 0 && file.seek(offset) && file.read(4) == "xref";
}

}  // namespace

bool JobPrivate::startPdf(const QString& path)
{
    if (const rt::Result created = pdf.create(path); !created.ok()) {
        error = created.error();
        return false;
    }
    // A target that is not empty marks a PDF job: the error texts, the abort in discard and the
    // checks in close go by it.
    target = pdf.targetPath();
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    // The engine writes to the temporary path, so the target is left to commit in close.
    printer->setOutputFileName(pdf.tempPath());
    printer->setPageMargins(QMarginsF(kPdfMarginMm, kPdfMarginMm, kPdfMarginMm, kPdfMarginMm), QPageLayout::Millimeter);
    return true;
}

void JobPrivate::orient() { printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait); }

bool JobPrivate::startPainter()
{
    // Set before the painter begins, so that the first page already has the right orientation.
    orient();
    printer->setCreator(QStringLiteral("Vantorin"));
    printer->setDocName(QStringLiteral("Vantorin"));
    painter = std::make_unique<QPainter>();
    if (!painter->begin(printer.get())) {
        painter.reset();
        error = target.isEmpty() ? QObject::tr("The printer %1 cannot be used.").arg(printer->printerName())
                                 : QObject::tr("Cannot write %1.").arg(QDir::toNativeSeparators(target));
        return false;
    }
    font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(kTextPointSize);
    painter->setFont(font);
    pages = 1;
    y = 0;
    counting = false;
    // Each start clears the total, so setPageTotal has to be called after the job is opened.
    pageTotal = 0;
    // Numbers start at 1, which leaves 0 for a job that is not open and -1 for a failed open.
    number = ++lastJobNumber();
    return true;
}

// Measured for the printer, whose resolution differs from the screen's. The extra half line keeps
// a gap above the page number.
qreal JobPrivate::footerHeight() const { return painter ? QFontMetricsF(font, printer.get()).height() * 1.5 : 0; }

void JobPrivate::drawFooter()
{
    // A counting pass must leave no marks on the page.
    if (counting || !painter)
        return;
    // The full printable page, not Job::pageRect, which leaves out the strip the footer stands in.
    const QRectF page = printer->pageRect(QPrinter::DevicePixel);
    const QString text
        = pageTotal > 0 ? QObject::tr("Page %1 of %2").arg(pages).arg(pageTotal) : QObject::tr("Page %1").arg(pages);
    const qreal height = QFontMetricsF(font, printer.get()).height();
    // Callers draw with this same painter, so their settings are put back afterwards.
    painter->save();
    painter->setFont(font);
    painter->drawText(
        QRectF(0, page.height() - height, page.width(), height), Qt::AlignHCenter | Qt::AlignBottom, text);
    painter->restore();
}

void JobPrivate::fail(const QString& reason)
{
    // Kept even when nothing is shown to the user, so errorString can give it.
    error = reason;
    if (reportErrors)
        tellEnded(reason, {});
}

// Leaves error and target as they are: open still has the reason to report after this, and
// outputFile still names the file after close.
void JobPrivate::discard()
{
    if (painter) {
        // A painter still here means the job is being given up. Only a printer of our own is
        // aborted; a PDF is ended normally and its file then discarded.
        if (target.isEmpty() && !borrowed)
            printer->abort();
        painter->end();
    }
    // The painter goes before the printer it paints on.
    painter.reset();
    dropPrinter();
    pdf.discard();
    number = 0;
}

Job::Job()
    : d(std::make_unique<JobPrivate>())
{
}

Job::~Job() { cancel(); }

int Job::open(Telling telling) { return open(telling, overridePath()); }

int Job::open(Telling telling, const QString& outputOverride)
{
    // A job still open on this object is given up, not finished.
    cancel();
    d->error.clear();
    d->target.clear();
    d->reportErrors = telling == Telling::User;
    d->announceFile = telling == Telling::User;
    QString path = outputOverride;
    if (path.isEmpty()) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (!info.isNull()) {
            // Paper leaves no file to announce.
            d->announceFile = false;
            d->printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
            if (d->startPainter())
                return d->number;
            // A default printer that cannot be used is an error; there is no falling back to a
            // PDF.
            d->printer.reset();
            d->fail(d->error);
            return -1;
        }
        const rt::ResultOf<QString> chosen = documentsPdfPath();
        path = chosen.value();
        d->error = chosen.error();
    }
    // The order matters: the painter needs the printer that startPdf makes.
    if (path.isEmpty() || !d->startPdf(path) || !d->startPainter()) {
        // Everything is released before fail, which may show a message box.
        d->discard();
        d->fail(d->error);
        return -1;
    }
    return d->number;
}

int Job::openPdf(const QString& path)
{
    cancel();
    d->error.clear();
    d->reportErrors = false;
    d->announceFile = false;
    if (!d->startPdf(path) || !d->startPainter()) {
        d->discard();
        return -1;
    }
    return d->number;
}

int Job::openOn(QPrinter* printer)
{
    cancel();
    d->error.clear();
    d->target.clear();
    d->reportErrors = false;
    d->announceFile = false;
    d->printer.reset(printer);
    // The caller's printer sits in the same holder as one of our own; this flag keeps discard from
    // aborting it.
    d->borrowed = true;
    if (!d->startPainter()) {
        d->discard();
        return -1;
    }
    return d->number;
}

bool Job::isOpen() const { return d->painter != nullptr; }
int Job::number() const { return d->number; }
QString Job::errorString() const { return d->error; }
QString Job::outputFile() const { return d->target; }

void Job::textLine(const QString& text)
{
    if (!isOpen())
        return;
    QString lines = text;
    // CR LF pairs go first; replacing a single CR first would turn each pair into two line breaks.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const qreal width = pageRect().width();
    d->painter->setFont(d->font);
    for (const QString& line : lines.split(QLatin1Char('\n'))) {
        QTextLayout layout(line, d->font, d->printer.get());
        QTextOption option;
        // A word wider than the page is broken inside rather than running off the edge.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
            // The width comes first, because it decides how much text the row takes and how high
            // it is.
            row.setLineWidth(width);
            // May start a new page and reset y, so it has to come before the row is drawn.
            ensureSpace(row.height());
            row.setPosition(QPointF(0, 0));
            // Counting takes the same path and only skips the drawing, so both passes break pages
            // at the same rows.
            if (!d->counting)
                row.draw(d->painter.get(), QPointF(pageRect().left(), d->y));
            d->y += row.height();
        }
        layout.endLayout();
    }
}

QPainter* Job::painter() const { return d->painter.get(); }

QRectF Job::pageRect() const
{
    if (!d->printer)
        return {};
    // The painter's origin is the top left corner of the printable area; the footer keeps the foot.
    const QRectF page = d->printer->pageRect(QPrinter::DevicePixel);
    return QRectF(0, 0, page.width(), page.height() - d->footerHeight());
}

qreal Job::resolution() const { return d->printer ? d->printer->resolution() : 0; }
QFont Job::font() const { return d->font; }
qreal Job::y() const { return d->y; }
void Job::setY(qreal y) { d->y = y; }
qreal Job::remaining() const { return pageRect().bottom() - d->y; }

bool Job::ensureSpace(qreal height)
{
    // At the top of a page there is no break, since a new page would give a too tall piece no more
    // room. Elsewhere, with 50 left, a height of 40 stays and 60 moves on.
    if (!isOpen() || height <= remaining() || d->y <= pageRect().top())
        return false;
    newPage();
    return true;
}

void Job::newPage()
{
    if (!isOpen())
        return;
    // Drawn before the number goes up, because it belongs to the page being left.
    d->drawFooter();
    if (!d->counting)
        d->printer->newPage();
    ++d->pages;
    d->y = pageRect().top();
}

int Job::pageCount() const { return isOpen() ? d->pages : 0; }

void Job::beginCounting()
{
    // A second call changes nothing, so the place to return to is not overwritten.
    if (!isOpen() || d->counting)
        return;
    d->counting = true;
    d->countedFromPages = d->pages;
    d->countedFromY = d->y;
}

int Job::endCounting()
{
    if (!d->counting)
        return pageCount();
    // The page number reached, not the pages added: counting from page 1 across two page ends
    // gives 3, and the job is then back on page 1.
    const int counted = d->pages;
    d->counting = false;
    d->pages = d->countedFromPages;
    d->y = d->countedFromY;
    return counted;
}

bool Job::isCounting() const { return d->counting; }

// Set between counting and drawing, 3 makes the footers read "Page 1 of 3"; 0 leaves the total
// out.
void Job::setPageTotal(int pages) { d->pageTotal = pages; }

// Only stored here; startPainter applies it when a job opens.
void Job::setLandscape(bool landscape) { d->landscape = landscape; }
bool Job::isLandscape() const { return d->landscape; }

qreal Job::landscapeWidth() const
{
    if (!d->printer)
        return 0;
    // Turned, the page's printable height is the width across.
    return d->printer->pageRect(QPrinter::DevicePixel).height();
}

bool Job::close()
{
    if (!isOpen())
        return false;
    (void)endCounting();
    // The last page gets its footer here, as newPage draws those before it. Counting has to be
    // over by now, or the footer would be skipped.
    d->drawFooter();
    // Ending the painter writes out the rest of the document, so the PDF can be checked only after
    // this.
    const bool printed = d->painter->end() && d->printer->printerState() != QPrinter::Error;
    d->painter.reset();
    d->dropPrinter();
    // Stays empty on success. The PDF is committed only when the printer reported no error and the
    // file is complete; an error from the commit becomes the reason.
    QString reason;
    if (!printed)
        reason = QObject::tr("The printer could not finish the job.");
    else if (!d->target.isEmpty() && !isCompletePdf(d->pdf.tempPath()))
        reason = QObject::tr("Cannot write %1: the file is incomplete (is the disk full?)")
                     .arg(QDir::toNativeSeparators(d->target));
    else if (!d->target.isEmpty())
        reason = d->pdf.commit().error();
    d->discard();
    if (!reason.isEmpty()) {
        d->fail(reason);
        return false;
    }
    if (d->announceFile)
        tellEnded({}, d->target);
    return true;
}

void Job::cancel() { d->discard(); }

void tellEnded(const QString& error, const QString& outputFile)
{
    // An error wins over a file name and stops the user with a box; a finished file is only
    // mentioned in the status line.
    if (!error.isEmpty()) {
        rt::messageBox(QObject::tr("Print error"), error, { rt::Buttons::Ok, rt::Icon::StopSign, {} });
    } else if (!outputFile.isEmpty()) {
        const QString where = QObject::tr("Printed to %1").arg(QDir::toNativeSeparators(outputFile));
        rt::setStatusText(where);
        rt::setStatusNote(where);
    }
}

// Used by the open that takes only a Telling; openPdf and openOn ignore it. An empty path removes
// the override.
void Job::setOutputOverride(const QString& pdfPath) { overridePath() = pdfPath; }
QString Job::outputOverride() { return overridePath(); }

}  // namespace print
