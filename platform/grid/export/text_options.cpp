/*
 * Loads, saves and edits the export choices of a file format. Each format has its own group in the
 * program's ini file, named by its suffix, and reading and writing touch just the keys that format
 * uses. The panel's showFor() puts the stored choices into the controls and notes the format;
 * chosen() then reads the controls back for that same format. Neither of them saves anything, so a
 * choice lasts only once remember() is called on the result.
 */
#include "platform/grid/export/text_options.h"

#include "platform/db/program_settings.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QObject>
#include <QSettings>

namespace grid {
namespace {

QString group(FileFormat format) { return QStringLiteral("saveas/") + defaultSuffix(format); }

QComboBox* addChoice(QFormLayout* form, const char* name, const QString& label, const QStringList& items, int current)
{
    // The box becomes a child of the widget the form is laid out in, so the form must already be
    // installed there.
    auto* combo = new QComboBox(form->parentWidget());
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    combo->setObjectName(QString::fromLatin1(name));
    combo->addItems(items);
    combo->setCurrentIndex(current);
    form->addRow(label, combo);
    return combo;
}

}  // namespace

bool hasTextOptions(FileFormat format)
{
    return format == FileFormat::Csv || format == FileFormat::Tab || format == FileFormat::Xlsx;
}

TextOptions TextOptions::defaultsFor(FileFormat format)
{
    TextOptions options;
    if (format == FileFormat::Tab) {
        options.delimiter = QStringLiteral("\t");
        options.nullText = QStringLiteral("\\N");
    }
    if (format == FileFormat::Xlsx)
        options.header = Header::Headings;  // a presentation's, as the grid shows them
    return options;
}

TextOptions TextOptions::remembered(FileFormat format)
{
    const TextOptions defaults = defaultsFor(format);
    TextOptions options = defaults;
    QSettings settings(db::programSettingsPath(), QSettings::IniFormat);
    settings.beginGroup(group(format));
    if (format == FileFormat::Csv) {
        options.delimiter = settings.value(QStringLiteral("delimiter"), defaults.delimiter).toString();
        if (options.delimiter.isEmpty())
            options.delimiter = defaults.delimiter;
        // A stored number is clamped to the enum's range before the cast: 7 becomes 1 (Always),
        // and text that is no number reads as 0 (AsNeeded). The upper bounds here and below must
        // grow with their enums.
        options.quoting = Quoting(qBound(0, settings.value(QStringLiteral("quoting"), 0).toInt(), 1));
    }
    options.header = Header(qBound(0, settings.value(QStringLiteral("header"), int(defaults.header)).toInt(), 2));
    if (format != FileFormat::Xlsx) {
        options.nullText = settings.value(QStringLiteral("null"), defaults.nullText).toString();
        options.encoding = Encoding(qBound(0, settings.value(QStringLiteral("encoding"), 0).toInt(), 3));
    }
    return options;
}

void TextOptions::remember(FileFormat format) const
{
    QSettings settings(db::programSettingsPath(), QSettings::IniFormat);
    settings.beginGroup(group(format));
    if (format == FileFormat::Csv) {
        settings.setValue(QStringLiteral("delimiter"), delimiter);
        // Enums are stored as their numbers, so reordering the enumerators would change what
        // existing settings mean.
        settings.setValue(QStringLiteral("quoting"), int(quoting));
    }
    settings.setValue(QStringLiteral("header"), int(header));
    if (format != FileFormat::Xlsx) {
        settings.setValue(QStringLiteral("null"), nullText);
        settings.setValue(QStringLiteral("encoding"), int(encoding));
    }
}

TextOptionsPanel::TextOptionsPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("saveas_options"));
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    // The order of items matters: showFor() picks Tab as index 3, and the quoting, header and
    // encoding lists follow their enums, because index and enumerator are cast into each other.
    m_delimiter = addChoice(form, "saveas_delimiter", tr("&Delimiter:"),
        { QStringLiteral(","), QStringLiteral(";"), QStringLiteral("|"), tr("Tab") }, 0);
    m_delimiter->setEditable(true);
    m_quoting = addChoice(form, "saveas_quoting", tr("&Quoting:"), { tr("Only where needed"), tr("Every field") }, 0);
    m_header
        = addChoice(form, "saveas_header", tr("&Header line:"), { tr("Column names"), tr("Headings"), tr("None") }, 0);
    m_null = new QLineEdit(this);
    m_null->setObjectName(QStringLiteral("saveas_null"));
    form->addRow(tr("&NULL as:"), m_null);
    m_encoding = addChoice(form, "saveas_encoding", tr("&Encoding:"),
        { QStringLiteral("UTF-8"), tr("UTF-8 with BOM"), QStringLiteral("UTF-16"), QStringLiteral("ISO-8859-1") }, 0);
}

void TextOptionsPanel::showFor(FileFormat format)
{
    m_format = format;
    setVisible(hasTextOptions(format));
    const TextOptions options = TextOptions::remembered(format);
    const bool csv = format == FileFormat::Csv;
    const bool text = format != FileFormat::Xlsx;
    // A tab is shown by its label at index 3. Others are looked up: ";" gives 1, while an unlisted
    // "#" gives -1 and goes into the edit field instead.
    const int known = options.delimiter == QLatin1String("\t") ? 3 : int(m_delimiter->findText(options.delimiter));
    if (known >= 0)
        m_delimiter->setCurrentIndex(known);
    else
        m_delimiter->setEditText(options.delimiter);
    m_quoting->setCurrentIndex(int(options.quoting));
    m_header->setCurrentIndex(int(options.header));
    m_null->setText(options.nullText);
    m_encoding->setCurrentIndex(int(options.encoding));
    m_delimiter->setEnabled(csv);
    m_quoting->setEnabled(csv);
    m_null->setEnabled(text);
    m_encoding->setEnabled(text);
}

TextOptions TextOptionsPanel::chosen() const
{
    // Starting from the stored choices keeps the values that do not apply to the format: for
    // Excel, only the header is replaced below.
    TextOptions options = TextOptions::remembered(m_format);
    if (m_format == FileFormat::Csv) {
        const QString text = m_delimiter->currentText();
        // The label is compared in its translated form, as the list shows it. Other text is cut to
        // its first character, so "||" becomes "|".
        options.delimiter = text == tr("Tab") ? QStringLiteral("\t") : text.left(1);
        if (options.delimiter.isEmpty())
            options.delimiter = QStringLiteral(",");
        options.quoting = TextOptions::Quoting(m_quoting->currentIndex());
    }
    options.header = TextOptions::Header(m_header->currentIndex());
    if (m_format != FileFormat::Xlsx) {
        options.nullText = m_null->text();
        options.encoding = TextOptions::Encoding(m_encoding->currentIndex());
    }
    return options;
}

}  // namespace grid
