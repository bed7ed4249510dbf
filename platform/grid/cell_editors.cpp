/*
 * Picks the kind of editor a grid cell gets and supplies the parts the cell delegate builds on:
 * drop-downs, a date dialog, JSON checks and layout, and a hex view of bytes. The delegate asks
 * for a kind first, then creates the matching widget and fills it from the model. Nothing here
 * writes to the model: the date dialog only changes the line editor's text, which reaches the cell
 * when the delegate commits the edit. State that must last between calls sits on the widget
 * itself, as a dynamic property.
 */
#include "platform/grid/cell_editors.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace grid::cell_editors {
namespace {
// Its presence marks a line editor as having a picker; its value says whether the picker also asks
// for a time.
const char* const kWithTime = "vt_date_with_time";
// Past this many bytes the hex view shows the start only: a dump is some four times the bytes.
constexpr qsizetype kHexViewBytes = 1024 * 1024;
}  // namespace

bool isJson(const ColumnDef& column)
{
    const QString type = column.dbType.toLower();
    return type == QLatin1String("json") || type == QLatin1String("jsonb");
}

// Choices described for the column win, even for a boolean one; an empty list means that the
// column takes free text.
QStringList choicesOf(const ColumnDef& column)
{
    if (!column.choices.isEmpty())
        return column.choices;
    if (column.type == db::ColumnType::Boolean)
        return { QStringLiteral("true"), QStringLiteral("false") };
    return {};
}

// The order of the tests decides: a column with choices gets its drop-down however long the text
// is. The cell's present text counts too, so two cells of one column can open in different
// editors.
Kind kindFor(const ColumnDef& column, const QString& text)
{
    if (!choicesOf(column).isEmpty())
        return Kind::Choice;
    if (column.type == db::ColumnType::Date || column.type == db::ColumnType::DateTime)
        return Kind::Date;
    if (isJson(column) || text.size() > kLongTextChars || text.contains(u'\n'))
        return Kind::LongText;
    return Kind::Line;
}

QString jsonError(const QString& text)
{
    // Wrapped in an array, a number or a string on its own parses as the database takes it.
    const QByteArray wrapped = "[" + text.toUtf8() + "]";
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    // One element means one value: "[1,2]" becomes "[[1,2]]", an array of size 1, and passes,
    // while "1,2" becomes "[1,2]", of size 2, and is refused.
    if (error.error == QJsonParseError::NoError && document.isArray() && document.array().size() == 1)
        return {};
    if (error.error == QJsonParseError::NoError)
        return QCoreApplication::translate("grid::CellDelegate", "it holds more than one value");
    return QCoreApplication::translate("grid::CellDelegate", "%1 at character %2")
        .arg(error.errorString())
        .arg(qMax(1, error.offset));
}

QString prettyJson(const QString& text)
{
    // Text that does not parse comes back as it is, so the user sees what the cell really holds.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (document.isNull())
        return text;
    // The indented form ends in a line break, which would show as an empty last line in the
    // editor.
    QString pretty = QString::fromUtf8(document.toJson(QJsonDocument::Indented));
    if (pretty.endsWith(u'\n'))
        pretty.chop(1);
    return pretty;
}

QComboBox* makeChoice(QWidget* parent, const ColumnDef& column, const QString& nullMarker)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("cell_choice_editor"));
    // The marker must be the first entry: the delegate stores NULL only when the current index is
    // 0.
    if (column.nullable)
        combo->addItem(nullMarker);
    combo->addItems(choicesOf(column));
    return combo;
}

void showInChoice(QComboBox* editor, const QString& text, bool isNull, const QString& nullMarker)
{
    if (isNull) {
        const int at = editor->findText(nullMarker, Qt::MatchExactly);
        if (at >= 0) {
            editor->setCurrentIndex(at);
            return;
        }
    }
    QString shown = text;
    // The short forms are translated only where both words are in the list, so a "t" among other
    // named values stays a "t".
    if (editor->findText(QStringLiteral("true")) >= 0 && editor->findText(QStringLiteral("false")) >= 0) {
        if (shown == QLatin1String("t"))
            shown = QStringLiteral("true");
        else if (shown == QLatin1String("f"))
            shown = QStringLiteral("false");
    }
    int at = editor->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A value outside the list gets an entry of its own, so opening the editor shows what the cell
    // holds rather than some other choice.
    if (at < 0) {
        editor->addItem(shown);
        at = editor->count() - 1;
    }
    editor->setCurrentIndex(at);
}

void addDatePicker(QLineEdit* editor, bool withTime)
{
    // Set even when false, because hasDatePicker() asks whether the property exists, not what it
    // holds.
    editor->setProperty(kWithTime, withTime);
    const QIcon icon = QIcon::fromTheme(
        QStringLiteral("x-office-calendar"), editor->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    QAction* pick = editor->addAction(icon, QLineEdit::TrailingPosition);
    pick->setObjectName(QStringLiteral("pick_date"));
    pick->setToolTip(QCoreApplication::translate("grid::CellDelegate", "Choose a date (Alt+Down)"));
    QObject::connect(pick, &QAction::triggered, editor, [editor] { (void)pickDate(editor); });
}

// Accepts null, which the delegate's event filter passes for a widget that is not a line editor.
bool hasDatePicker(const QLineEdit* editor) { return editor && editor->property(kWithTime).isValid(); }

bool pickDate(QLineEdit* editor)
{
    const bool withTime = editor->property(kWithTime).toBool();
    const QString text = editor->text().trimmed();
    QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (!date.isValid())
        date = QDate::currentDate();
    // Positions follow "yyyy-mm-dd hh:mm:ss": in "2024-03-05 14:30:00.25+02" the date is the first
    // 10 characters, the time the 8 from position 11, and the tail ".25+02" starts at 19.
    QTime time = QTime::fromString(text.mid(11, 8), QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        time = QTime::fromString(text.mid(11, 5), QStringLiteral("HH:mm"));
    // What follows the seconds (a fraction, a zone) is the database's and stays.
    const QString tail = time.isValid() && text.size() > 19 ? text.mid(19) : QString();
    // Midnight is filled in only after the tail is taken, since the tail is kept only when the
    // text itself held a valid time.
    if (!time.isValid())
        time = QTime(0, 0);

    QDialog dialog(editor);
    dialog.setObjectName(QStringLiteral("date_picker"));
    dialog.setWindowTitle(QCoreApplication::translate("grid::CellDelegate", "Choose a Date"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* calendar = new QCalendarWidget(&dialog);
    calendar->setObjectName(QStringLiteral("date_picker_calendar"));
    calendar->setSelectedDate(date);
    calendar->setGridVisible(true);
    layout->addWidget(calendar);
    QTimeEdit* timeEdit = nullptr;
    if (withTime) {
        timeEdit = new QTimeEdit(time, &dialog);
        timeEdit->setObjectName(QStringLiteral("date_picker_time"));
        timeEdit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        auto* label = new QLabel(QCoreApplication::translate("grid::CellDelegate", "&Time:"), &dialog);
        label->setBuddy(timeEdit);
        layout->addWidget(label);
        layout->addWidget(timeEdit);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Activating a day, by double click or Enter, accepts the dialog without the OK button.
    QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    calendar->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QString chosen = calendar->selectedDate().toString(Qt::ISODate);
    // With the time left alone, choosing 6 March for the text above gives "2024-03-06
    // 14:30:00.25+02"; a date-only column gets just the date.
    if (timeEdit)
        chosen += u' ' + timeEdit->time().toString(QStringLiteral("HH:mm:ss")) + tail;
    editor->setText(chosen);
    editor->setFocus();
    return true;
}

QString hexDump(const QByteArray& bytes)
{
    QString out;
    const qsizetype shown = qMin(bytes.size(), kHexViewBytes);
    // Each byte takes three characters in hex and one as a letter; the rest is a rough allowance
    // per line, and the string still grows if needed.
    out.reserve(shown * 4 + shown / 16 * 12);
    for (qsizetype line = 0; line < shown; line += 16) {
        out += QStringLiteral("%1  ").arg(line, 8, 16, QLatin1Char('0'));
        QString letters;
        for (qsizetype i = line; i < line + 16; ++i) {
            // A short last line is padded with blanks to keep its letters in their column: 20
            // bytes give a second line, 00000010, with 4 bytes and 12 blanks.
            if (i < shown) {
                const auto byte = static_cast<unsigned char>(bytes.at(i));
                out += QStringLiteral("%1 ").arg(byte, 2, 16, QLatin1Char('0'));
                letters += byte >= 0x20 && byte < 0x7f ? QChar(char16_t(byte)) : QChar(u'.');
            } else {
                out += QStringLiteral("   ");
            }
            if (i == line + 7)
                out += u' ';
        }
        out += u' ' + letters + u'\n';
    }
    if (shown < bytes.size())
        out += QCoreApplication::translate("grid::CellDelegate", "(the first %1 of %2 bytes)")
                   .arg(QLocale().toString(shown), QLocale().toString(bytes.size()));
    return out;
}

void showHexView(QWidget* parent, const QString& title, const QByteArray& bytes)
{
    // The dialog is shown without blocking and outlives this call, so it is on the heap and
    // deletes itself when closed.
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("hex_view"));
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    auto* size
        = new QLabel(QCoreApplication::translate("grid::CellDelegate", "%n bytes", nullptr, int(bytes.size())), dialog);
    layout->addWidget(size);
    auto* view = new QPlainTextEdit(dialog);
    view->setObjectName(QStringLiteral("hex_text"));
    view->setAccessibleName(QCoreApplication::translate("grid::CellDelegate", "Bytes in hex"));
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view->setPlainText(hexDump(bytes));
    layout->addWidget(view);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    layout->addWidget(buttons);
    // A full dump line is 76 characters: 10 for the offset, 48 for the hex, 2 for gaps and 16
    // letters. Room for 80 shows it without sideways scrolling.
    const int width = view->fontMetrics().horizontalAdvance(QString(80, u'0'));
    dialog->resize(width + 60, qMin(600, view->fontMetrics().height() * 24 + 100));
    dialog->show();
}

}  // namespace grid::cell_editors
