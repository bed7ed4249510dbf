#pragma once
// The choices Save As offers for the text formats (CSV, tab-separated text) and, for the header
// line, Excel: what separates and quotes the fields, what the header line holds, how NULL is
// written and in which encoding. Remembered per format in the program's settings. The defaults are
// the formats' own (save_as.h).
#include "platform/grid/export/file_format.h"

#include <QString>
#include <QWidget>

class QComboBox;
class QLineEdit;

namespace grid {

struct TextOptions {
    enum class Quoting { AsNeeded, Always };
    enum class Header { Names, Headings, None };
    enum class Encoding { Utf8, Utf8WithBom, Utf16, Latin1 };
    QString delimiter = QStringLiteral(",");  // CSV only; tab-separated text keeps its tab
    Quoting quoting = Quoting::AsNeeded;  // CSV only
    Header header = Header::Names;
    QString nullText;  // tab-separated text: "\N" by default
    Encoding encoding = Encoding::Utf8;

    bool operator==(const TextOptions&) const = default;
    // The defaults of a format, and what the settings remember for it.
    static TextOptions defaultsFor(FileFormat format);
    static TextOptions remembered(FileFormat format);
    void remember(FileFormat format) const;
};

// Whether Save As offers choices for the format: CSV, tab-separated text and Excel (the header only).
bool hasTextOptions(FileFormat format);

// The choices as controls ("saveas_options"), for the Save As dialog's foot: showFor() fills them
// with the format's remembered choices, hidden for a format without any; chosen() gives them back.
class TextOptionsPanel : public QWidget {
    Q_OBJECT
public:
    explicit TextOptionsPanel(QWidget* parent = nullptr);
    void showFor(FileFormat format);
    TextOptions chosen() const;

private:
    FileFormat m_format = FileFormat::Csv;
    QComboBox* m_delimiter = nullptr;
    QComboBox* m_quoting = nullptr;
    QComboBox* m_header = nullptr;
    QLineEdit* m_null = nullptr;
    QComboBox* m_encoding = nullptr;
};

}  // namespace grid
