#pragma once
// The file formats of the grid's Save As, with their file dialog filters and file name suffixes.
#include <QString>
#include <QStringList>
#include <optional>

namespace grid {

enum class FileFormat { Csv, Tab, Html, Xml, Json, Sql, Xlsx, Pdf };

// The file dialog name filter of a format, such as "CSV (comma-separated) (*.csv)".
QString fileFilter(FileFormat format);
// Every format's filter, in the order the Save As dialog offers them.
QStringList fileFilters();
// The suffix, without the dot, that a file of this format gets by default ("csv").
QString defaultSuffix(FileFormat format);
// The format a dialog name filter stands for; nullopt for a filter that is none of ours.
std::optional<FileFormat> formatFromFilter(const QString& filter);
// The format a file name's suffix stands for (case-insensitive); nullopt when unknown.
std::optional<FileFormat> formatFromSuffix(const QString& fileName);

}  // namespace grid
