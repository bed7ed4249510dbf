/*
 * Prints rows as a table on a print job. Column widths are measured from the headings and a sample
 * of the rows, then the columns are split into bands that fit across the page, and each band
 * prints all the rows before the next one starts on a new page. Counting pages runs the same
 * layout with the drawing left out, so both passes must move down the page by the same steps.
 * printReport() ties these together: count, set the total, draw the heading, then the rows.
 */
#include "platform/grid/export/print_rows.h"

#include "platform/grid/export/save_as_p.h"
#include "platform/grid/export/write_progress.h"
#include "platform/grid/row_source.h"
#include "platform/print/job.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <algorithm>
#include <array>
#include <vector>

namespace grid {
namespace {

constexpr qreal kGridPointSize = 9;
// Widths come from these first rows alone; a longer text further down is cut to its column.
constexpr qint64 kSampleRows = 200;
constexpr qreal kPaddingInches = 0.04;
// A column may take this share of the page before the columns beside it have their room.
constexpr qreal kColumnShareOfPage = 0.4;

// One column as a band shows it. The width grows at most to natural, so a column may be narrowed
// but is not stretched. The first column is copied into each later band, where its width may
// differ.
struct PrintColumn {
    int index = 0;
    qreal natural = 0;  // the width its heading and sampled texts ask for
    qreal width = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// Measuring and drawing both take their text from here, so they agree: null is empty, and each
// line break or tab becomes one space, as a cell is a single line.
QString cellText(const RowSource& rows, qint64 row, int column)
{
    if (rows.isNull(row, column))
        return {};
    QString text = rows.text(row, column);
    for (QChar& ch : text) {
        if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QLatin1Char('\t'))
            ch = QLatin1Char(' ');
    }
    return text;
}

bool isNumber(db::ColumnType type)
{
    return type == db::ColumnType::Integer || type == db::ColumnType::Real || type == db::ColumnType::Numeric;
}

// Splits the columns into bands that each fit across the page, then shares a band's spare width
// among the columns that were narrowed below what they ask for. Every band after the first begins
// with the leftmost column again, so that a row continued on a later page can be told.
std::vector<std::vector<PrintColumn>> bandsOf(std::vector<PrintColumn> columns, qreal pageWidth)
{
    // With a page 1000 wide and columns asking for 600, 300 and 500, the widths start as 400, 300
    // and 400. The third would reach 1100, so it opens a second band behind a copy of the first.
    // Band one has 300 to spare and gives its first column the missing 200; band two has 200 to
    // spare and gives both columns 100, so each becomes 500.
    std::vector<std::vector<PrintColumn>> bands;
    qreal used = pageWidth;
    for (PrintColumn& column : columns) {
        column.width = std::min(column.natural, pageWidth * kColumnShareOfPage);
        if (bands.empty() || used + column.width > pageWidth) {
            bands.emplace_back();
            used = 0;
            // The first column has its width by now, since it was handled in the first round. Two
            // shares of 0.4 make 0.8 of the page, so the copy and the column that opened the band
            // fit together.
            if (bands.size() > 1) {
                bands.back().push_back(columns.front());
                used = columns.front().width;
            }
        }
        bands.back().push_back(column);
        used += column.width;
    }
    for (auto& band : bands) {
        qreal spare = pageWidth;
        for (const PrintColumn& column : band)
            spare -= column.width;
        // Each round either hands out all the spare width or fills at least one needy column, so
        // the loop ends. What full columns leave over is shared again in the next round; the
        // tolerances of 1 and 0.5 stop it from chasing rounding remains.
        while (spare > 1) {
            const auto needy = std::count_if(
                band.begin(), band.end(), [](const PrintColumn& c) { return c.natural - c.width > 0.5; });
            if (needy == 0)
                break;
            const qreal share = spare / qreal(needy);
            for (PrintColumn& column : band) {
                const qreal extra = std::min(share, std::max<qreal>(0, column.natural - column.width));
                column.width += extra;
                spare -= extra;
            }
        }
    }
    return bands;
}

// The texts of one font measured and drawn without laying each out: the advances of the printable
// ASCII characters and of "…" are taken once, so a text of them is measured, cut and placed by adding
// advances up, then drawn as a run of glyphs. A text of any other character needs shaping, and
// goes the painter's own way (draw() answers false).
class QuickText {
public:
    QuickText(const QFont& font, const QFontMetricsF& metrics, QPaintDevice* device)
        : m_ascent(metrics.ascent())
        , m_height(metrics.height())
    {
        // The font the painter draws in, at its size on the device (points are 1/72 inch).
        m_raw = QRawFont::fromFont(font);
        // 9 points on a device of 600 dots per inch make 75 pixels.
        m_raw.setPixelSize(font.pointSizeF() * device->logicalDpiY() / 72.0);
        QString characters;
        for (char16_t ch = kFirst; ch <= kLast; ++ch)
            characters += QChar(ch);
        characters += kEllipsis;
        const QList<quint32> glyphs = m_raw.glyphIndexesForString(characters);
        // The tables need exactly one glyph per character to be indexed by character. If that
        // fails, or a glyph is missing (index 0), m_usable stays false and draw() leaves every
        // text to the painter.
        if (!m_raw.isValid() || glyphs.size() != characters.size())
            return;
        const QList<QPointF> advances = m_raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            if (glyphs[i] == 0)
                return;
            m_glyph[std::size_t(i)] = glyphs[i];
            m_advance[std::size_t(i)] = advances[i].x();
        }
        m_usable = true;
    }

    // Draws text in rect as drawText with Qt::AlignVCenter | Qt::TextSingleLine and alignment would,
    // cut with "…" to fit the rect's width.
    bool draw(QPainter* painter, const QRectF& rect, Qt::Alignment alignment, const QString& text)
    {
        if (!m_usable)
            return false;
        m_glyphs.clear();
        m_positions.clear();
        qreal x = 0;
        for (const QChar ch : text) {
            // Nothing has been drawn yet, so the caller can still draw the whole text itself.
            if (ch.unicode() < kFirst || ch.unicode() > kLast)
                return false;
            const std::size_t at = std::size_t(ch.unicode() - kFirst);
            m_glyphs.push_back(m_glyph[at]);
            m_positions.push_back(QPointF(x, 0));
            x += m_advance[at];
        }
        if (x > rect.width()) {
            // As many characters as leave room for the ellipsis.
            const std::size_t ellipsis = std::size_t(kLast - kFirst + 1);
            // With characters 10 wide, an ellipsis of 12 and a cell of 45, "abcdef" needs 60. The
            // room is 33, so "abc" is kept and the ellipsis goes at 30, ending at 42. If not even
            // one character fits, the ellipsis stands alone.
            const qreal room = rect.width() - m_advance[ellipsis];
            qsizetype kept = 0;
            while (kept < m_positions.size() && m_positions[kept].x() + advanceOf(text[kept]) <= room)
                ++kept;
            m_glyphs.resize(kept);
            m_positions.resize(kept);
            x = kept > 0 ? m_positions.back().x() + advanceOf(text[kept - 1]) : 0;
            m_glyphs.push_back(m_glyph[ellipsis]);
            m_positions.push_back(QPointF(x, 0));
            x += m_advance[ellipsis];
        }
        // An empty text is done, not refused, so the caller does not try it again.
        if (m_glyphs.isEmpty())
            return true;
        qreal left = rect.left();
        if (alignment & Qt::AlignRight)
            left = rect.right() - x;
        // Glyph runs are placed by their baseline: half the free height down from the top, then
        // the ascent.
        const qreal baseline = rect.top() + (rect.height() - m_height) / 2 + m_ascent;
        QGlyphRun run;
        run.setRawFont(m_raw);
        run.setGlyphIndexes(m_glyphs);
        run.setPositions(m_positions);
        painter->drawGlyphRun(QPointF(left, baseline), run);
        return true;
    }

private:
    static constexpr char16_t kFirst = 0x20;
    static constexpr char16_t kLast = 0x7E;
    static constexpr char16_t kEllipsis = 0x2026;

    qreal advanceOf(QChar ch) const { return m_advance[std::size_t(ch.unicode() - kFirst)]; }

    QRawFont m_raw;
    qreal m_ascent;
    qreal m_height;
    bool m_usable = false;
    // Indexed by character code minus kFirst; the last entry, 95, belongs to the ellipsis.
    std::array<quint32, kLast - kFirst + 2> m_glyph {};
    std::array<qreal, kLast - kFirst + 2> m_advance {};
    QList<quint32> m_glyphs;
    QList<QPointF> m_positions;
};

// Lays out and draws the bands of one table. It keeps references to the rows and the job, which
// must outlive it. print() sets the row and heading heights before any band is printed;
// naturalWidth() only measures and needs neither.
class GridPrinter {
public:
    // The widths the columns ask for side by side, each at most its share of a page that wide.
    static qreal naturalWidth(const RowSource& rows, print::Job& job, qreal pageWidth)
    {
        GridPrinter printer(rows, job, nullptr);
        const QFontMetricsF body(printer.m_body, job.painter()->device());
        const QFontMetricsF heading(printer.m_heading, job.painter()->device());
        qreal total = 0;
        for (const PrintColumn& column : printer.measure(body, heading))
            total += std::min(column.natural, pageWidth * kColumnShareOfPage);
        return total;
    }

    GridPrinter(const RowSource& rows, print::Job& job, WriteProgress* progress)
        : m_rows(rows)
        , m_job(job)
        , m_progress(progress)
        , m_body(job.font())
        , m_padding(kPaddingInches * job.resolution())
    {
        m_body.setPointSizeF(kGridPointSize);
        // Copied after the size is set, so headings and cells share it and differ in weight only.
        m_heading = m_body;
        m_heading.setBold(true);
    }

    void print(int topMarginUnits)
    {
        const QFontMetricsF body(m_body, m_job.painter()->device());
        const QFontMetricsF heading(m_heading, m_job.painter()->device());
        m_rowHeight = body.height() + m_padding;
        m_headingHeight = heading.height() + 2 * m_padding;
        const qreal margin = qreal(topMarginUnits) * m_job.resolution() / kLayoutUnitsPerInch;
        const auto bands = bandsOf(measure(body, heading), m_job.pageRect().width());
        // Every band writes all the rows again: 1,000 rows in 3 bands count as 3,000, matching the
        // rowWritten() call for each row of each band.
        if (m_progress)
            m_progress->setRowsToWrite(m_rows.heldRowCount() * qint64(bands.size()));
        for (std::size_t band = 0; band < bands.size(); ++band) {
            if (band == 0) {
                // Asks for a row's height as well, so that the headings do not end a page without
                // a row below them.
                m_job.ensureSpace(margin + m_headingHeight + m_rowHeight);
                m_job.setY(m_job.y() + margin);
            } else {
                m_job.newPage();
            }
            if (!printBand(bands[band], body))
                return;
        }
    }

private:
    std::vector<PrintColumn> measure(const QFontMetricsF& body, const QFontMetricsF& heading) const
    {
        std::vector<PrintColumn> columns;
        const qint64 sample = std::min(m_rows.heldRowCount(), kSampleRows);
        // Even a column of empty cells keeps room for two digits and an ellipsis.
        const qreal least = body.horizontalAdvance(QStringLiteral("00…")) + 2 * m_padding;
        for (int column = 0; column < m_rows.columnCount(); ++column) {
            PrintColumn printed;
            printed.index = column;
            printed.alignment = isNumber(m_rows.columnType(column)) ? Qt::AlignRight : Qt::AlignLeft;
            qreal width = heading.horizontalAdvance(headingOf(m_rows, column));
            for (qint64 row = 0; row < sample; ++row)
                width = std::max(width, body.horizontalAdvance(cellText(m_rows, row, column)));
            printed.natural = std::max(least, width + 2 * m_padding);
            columns.push_back(printed);
        }
        return columns;
    }

    // False when the printing was cancelled.
    bool printBand(const std::vector<PrintColumn>& band, const QFontMetricsF& body)
    {
        printHeadings(band);
        const qint64 count = m_rows.heldRowCount();
        QPainter* painter = m_job.painter();
        // Laid out only, to count the pages: where each row goes, nothing drawn.
        if (m_job.isCounting()) {
            // Must make the same ensureSpace() and setY() steps as the drawing loop below, or the
            // page total would not match the pages printed.
            for (qint64 row = 0; row < count; ++row) {
                if (m_job.ensureSpace(m_rowHeight))
                    printHeadings(band);
                m_job.setY(m_job.y() + m_rowHeight);
            }
            return true;
        }
        QuickText quick(m_body, body, painter->device());
        for (qint64 row = 0; row < count; ++row) {
            if (m_job.ensureSpace(m_rowHeight))
                printHeadings(band);
            // Set again for each row, because printHeadings() leaves the heading font in the
            // painter after a page break.
            painter->setFont(m_body);
            qreal x = m_job.pageRect().left();
            for (const PrintColumn& column : band) {
                const qreal inner = column.width - 2 * m_padding;
                const QRectF cell(x + m_padding, m_job.y(), inner, m_rowHeight);
                const QString text = cellText(m_rows, row, column.index);
                if (!quick.draw(painter, cell, column.alignment, text))
                    painter->drawText(cell, Qt::AlignVCenter | Qt::TextSingleLine | column.alignment,
                        body.elidedText(text, Qt::ElideRight, inner));
                x += column.width;
            }
            m_job.setY(m_job.y() + m_rowHeight);
            if (m_progress && !m_progress->rowWritten())
                return false;
        }
        return true;
    }

    void printHeadings(const std::vector<PrintColumn>& band)
    {
        if (m_job.isCounting()) {
            // The same step down as the drawing branch takes at its end.
            m_job.setY(m_job.y() + m_headingHeight);
            return;
        }
        QPainter* painter = m_job.painter();
        painter->setFont(m_heading);
        const QFontMetricsF heading(m_heading, painter->device());
        const qreal top = m_job.y();
        qreal x = m_job.pageRect().left();
        for (const PrintColumn& column : band) {
            const qreal inner = column.width - 2 * m_padding;
            const QString text = heading.elidedText(headingOf(m_rows, column.index), Qt::ElideRight, inner);
            painter->drawText(QRectF(x + m_padding, top, inner, m_headingHeight),
                Qt::AlignVCenter | Qt::TextSingleLine | column.alignment, text);
            x += column.width;
        }
        // The rule lies half a padding above the end of the heading's space and runs to the right
        // edge of the last column, not of the page. Saving the painter keeps its pen from the
        // rows.
        const qreal bottom = top + m_headingHeight - m_padding / 2;
        painter->save();
        painter->setPen(QPen(Qt::black, m_job.resolution() / 144));
        painter->drawLine(QPointF(m_job.pageRect().left(), bottom), QPointF(x, bottom));
        painter->restore();
        m_job.setY(top + m_headingHeight);
    }

    const RowSource& m_rows;
    print::Job& m_job;
    WriteProgress* m_progress;
    QFont m_body;
    QFont m_heading;
    qreal m_padding;
    qreal m_rowHeight = 0;
    qreal m_headingHeight = 0;
};

}  // namespace

// Answers false only when the job is not open. A cancel seen through progress ends the drawing
// early but still answers true.
bool printRows(const RowSource& rows, print::Job& job, int topMarginUnits, WriteProgress* progress)
{
    if (!job.isOpen())
        return false;
    GridPrinter(rows, job, progress).print(topMarginUnits);
    return true;
}

bool printsBetterInLandscape(const RowSource& rows, print::Job& job)
{
    if (!job.isOpen() || job.isLandscape())
        return false;
    // Columns are measured against the landscape page, so each asks for at most 0.4 of that width.
    // With 700 across in portrait and 1000 in landscape, a need of 900 answers true; 650 fits
    // already, and 1200 would be split into bands either way.
    const qreal across = job.landscapeWidth();
    const qreal needed = GridPrinter::naturalWidth(rows, job, across);
    return needed > job.pageRect().width() && needed <= across;
}

int countPages(
    const RowSource& rows, print::Job& job, const std::function<void(print::Job&)>& heading, int topMarginUnits)
{
    if (!job.isOpen())
        return 0;
    // The heading runs inside the counting too, since the space it takes moves the rows down. No
    // progress is passed, so these rows are not counted as written.
    job.beginCounting();
    if (heading)
        heading(job);
    printRows(rows, job, topMarginUnits);
    return job.endCounting();
}

bool printReport(const RowSource& rows, print::Job& job, const std::function<void(print::Job&)>& heading,
    int topMarginUnits, WriteProgress* progress, int pages)
{
    if (!job.isOpen())
        return false;
    // Set before anything is drawn. A count the caller already has saves the extra layout; without
    // one, heading runs twice, first for counting and then for drawing, and must take the same
    // space both times.
    job.setPageTotal(pages > 0 ? pages : countPages(rows, job, heading, topMarginUnits));
    if (heading)
        heading(job);
    return printRows(rows, job, topMarginUnits, progress);
}

}  // namespace grid
