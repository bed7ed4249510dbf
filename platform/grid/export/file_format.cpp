/*
 * Maps the export formats to file dialog filters and file name suffixes, and back again. Both
 * directions work from the one table kFormats, so a filter text that fileFilter built is
 * recognised by formatFromFilter. The lookups by text return no value when nothing matches.
 */
#include "platform/grid/export/file_format.h"

#include <QFileInfo>
#include <array>

namespace grid {
namespace {

struct FormatInfo {
    FileFormat format;
    const char* description;
    // Separated by single spaces, in lower case and without dots, as suffixesOf and
    // formatFromSuffix expect.
    const char* suffixes;  // the first is the default
};

// The order here is the order of the list from fileFilters, and the first entry is what infoOf
// falls back to.
constexpr std::array<FormatInfo, 8> kFormats { {
    { FileFormat::Csv, "CSV (comma-separated)", "csv" },
    { FileFormat::Tab, "Text (tab-separated)", "txt tsv tab" },
    { FileFormat::Html, "HTML table", "html htm" },
    { FileFormat::Xml, "XML", "xml" },
    { FileFormat::Json, "JSON", "json" },
    { FileFormat::Sql, "SQL INSERT statements", "sql" },
    { FileFormat::Xlsx, "Excel workbook", "xlsx" },
    { FileFormat::Pdf, "PDF", "pdf" },
} };

const FormatInfo& infoOf(FileFormat format)
{
    for (const FormatInfo& info : kFormats) {
        if (info.format == format)
            return info;
    }
    return kFormats.front();
}

QStringList suffixesOf(const FormatInfo& info) { return QString::fromLatin1(info.suffixes).split(QLatin1Char(' ')); }

}  // namespace

QString fileFilter(FileFormat format)
{
    const FormatInfo& info = infoOf(format);
    QStringList patterns;
    for (const QString& suffix : suffixesOf(info))
        patterns.append(QStringLiteral("*.") + suffix);
    // The tab entry gives "Text (tab-separated) (*.txt *.tsv *.tab)".
    return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(info.description), patterns.join(QLatin1Char(' ')));
}

QStringList fileFilters()
{
    QStringList filters;
    for (const FormatInfo& info : kFormats)
        filters.append(fileFilter(info.format));
    return filters;
}

QString defaultSuffix(FileFormat format) { return suffixesOf(infoOf(format)).constFirst(); }

std::optional<FileFormat> formatFromFilter(const QString& filter)
{
    for (const FormatInfo& info : kFormats) {
        // The filter is compared with freshly built text, so apart from outer spaces it must match
        // exactly.
        if (filter.trimmed() == fileFilter(info.format))
            return info.format;
    }
    return std::nullopt;
}

std::optional<FileFormat> formatFromSuffix(const QString& fileName)
{
    // Only the part after the last dot counts, in any case: "sales.2.XLSX" gives xlsx.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    for (const FormatInfo& info : kFormats) {
        if (!suffix.isEmpty() && suffixesOf(info).contains(suffix))
            return info.format;
    }
    return std::nullopt;
}

}  // namespace grid
