#pragma once
// The editors a cell gets by its column's type, beside the plain line editor: a drop-down for a
// type with named values (PostgreSQL's enums, booleans), a date picker beside a date's text (the
// text still typed as before), a larger editor for long texts and JSON, and a view of a blob's bytes
// in hex. The delegate (CellDelegate) decides when each opens and stores what it gives.
#include "platform/grid/description.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QWidget;

namespace grid::cell_editors {

enum class Kind { Line, Choice, Date, LongText };
// A text this long, or holding a line break, opens in the larger editor.
constexpr qsizetype kLongTextChars = 200;

Kind kindFor(const ColumnDef& column, const QString& text);
bool isJson(const ColumnDef& column);
// The values a drop-down offers, in their order: the type's own, or true and false.
QStringList choicesOf(const ColumnDef& column);
// Empty when text is a JSON value (any, a number or a string as well as an object or array);
// otherwise the parser's words and where.
QString jsonError(const QString& text);
// An object or an array indented, as a reader takes it in; anything else as it is.
QString prettyJson(const QString& text);

// The drop-down ("cell_choice_editor"): the column's choices, with the grid's NULL marker first when
// the column takes NULL.
QComboBox* makeChoice(QWidget* parent, const ColumnDef& column, const QString& nullMarker);
// Shows the cell's value, or the NULL marker; a value outside the choices is added, so that the
// editor never changes a value on its own.
void showInChoice(QComboBox* editor, const QString& text, bool isNull, const QString& nullMarker);
// A line editor for a date or a date and time, with a button (and Alt+Down, F4) for the picker.
void addDatePicker(QLineEdit* editor, bool withTime);
// The picker ("date_picker"), modal over the editor: true when a date was chosen, the editor's
// text then set to it (the time, its fraction and its zone kept from the text where it had them).
bool pickDate(QLineEdit* editor);
bool hasDatePicker(const QLineEdit* editor);

// A window of its own ("hex_view") over the grid showing the bytes as offset, hex and text.
void showHexView(QWidget* parent, const QString& title, const QByteArray& bytes);
QString hexDump(const QByteArray& bytes);

}  // namespace grid::cell_editors
