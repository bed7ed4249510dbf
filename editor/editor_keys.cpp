/*
 * Gives a plain-text editor its keys for commenting, indenting and zooming. The line commands
 * share one path: selectedBlocks() picks the lines, the changes are made inside one edit block so
 * that a single undo takes them back, and selectBlocks() selects the lines again, ready for the
 * same key to be pressed once more. Zooming stores the font size in the program's settings, and
 * the constructor applies it to each new editor. Tab comes through the event filter instead of a
 * shortcut, because it is taken over only at times.
 */
#include "editor/editor_keys.h"

#include "platform/db/program_settings.h"

#include <QKeyEvent>
#include <QShortcut>
#include <QTextBlock>

namespace {
const QString kSizeKey = QStringLiteral("editor/font_size");
const QString kComment = QStringLiteral("--");
constexpr qreal kSmallest = 6;
constexpr qreal kLargest = 48;

QShortcut* onKey(QPlainTextEdit* editor, const QKeySequence& key)
{
    // The widget context makes the key work only while the editor itself has the focus. The editor
    // owns the shortcut.
    return new QShortcut(key, editor, nullptr, nullptr, Qt::WidgetShortcut);
}
}  // namespace

EditorKeys::EditorKeys(QPlainTextEdit* editor)
    : QObject(editor)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("editor_keys"));
    // Taken before the remembered size is applied below, so that zoom(0) can return to it.
    m_designedSize = editor->font().pointSizeF();
    connect(
        onKey(editor, QKeySequence(Qt::CTRL | Qt::Key_Slash)), &QShortcut::activated, this, &EditorKeys::toggleComment);
    connect(onKey(editor, QKeySequence(Qt::CTRL | Qt::Key_BracketRight)), &QShortcut::activated, this,
        [this] { indent(false); });
    connect(onKey(editor, QKeySequence(Qt::CTRL | Qt::Key_BracketLeft)), &QShortcut::activated, this,
        [this] { indent(true); });
    for (const QKeySequence& larger : { QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal) })
        connect(onKey(editor, larger), &QShortcut::activated, this, [this] { zoom(1); });
    connect(onKey(editor, QKeySequence(QKeySequence::ZoomOut)), &QShortcut::activated, this, [this] { zoom(-1); });
    connect(onKey(editor, QKeySequence(Qt::CTRL | Qt::Key_0)), &QShortcut::activated, this, [this] { zoom(0); });
    editor->installEventFilter(this);
    // Zero means that no size is remembered; zoom(0) stores it on purpose.
    if (const qreal remembered = rememberedSize(); remembered > 0)
        applySize(remembered);
}

qreal EditorKeys::rememberedSize() { return db::programSetting(kSizeKey, 0).toReal(); }

std::pair<int, int> EditorKeys::selectedBlocks() const
{
    const QTextCursor cursor = m_editor->textCursor();
    QTextDocument* document = m_editor->document();
    const int first = document->findBlock(cursor.selectionStart()).blockNumber();
    int last = document->findBlock(cursor.selectionEnd()).blockNumber();
    // A selection ending at the start of a line leaves that line alone, as editors do.
    if (last > first && document->findBlock(cursor.selectionEnd()).position() == cursor.selectionEnd())
        --last;
    return { first, last };
}

void EditorKeys::selectBlocks(int first, int last)
{
    QTextDocument* document = m_editor->document();
    QTextCursor cursor(document->findBlockByNumber(first));
    const QTextBlock end = document->findBlockByNumber(last);
    // A block's length counts its line end, so one less stops after the last character: "select"
    // at position 10 has length 7, and the selection ends at 16.
    cursor.setPosition(end.position() + end.length() - 1, QTextCursor::KeepAnchor);
    m_editor->setTextCursor(cursor);
}

void EditorKeys::toggleComment()
{
    const auto [first, last] = selectedBlocks();
    QTextDocument* document = m_editor->document();
    // Every line with text commented: they come back; otherwise they all go out.
    bool allCommented = true;
    // Blank lines have no say here, and the loop below skips them, so a selection of blank lines
    // only is left unchanged.
    for (int n = first; n <= last; ++n) {
        const QString text = document->findBlockByNumber(n).text();
        if (!text.trimmed().isEmpty() && !text.trimmed().startsWith(kComment))
            allCommented = false;
    }
    QTextCursor edit(document);
    edit.beginEditBlock();
    for (int n = first; n <= last; ++n) {
        // Looked up anew for each line, since the edits to the lines above have shifted its
        // position.
        const QTextBlock block = document->findBlockByNumber(n);
        const QString text = block.text();
        if (text.trimmed().isEmpty())
            continue;
        const int at = int(text.indexOf(text.trimmed().at(0)));
        QTextCursor line(block);
        line.setPosition(block.position() + at);
        if (allCommented) {
            // Takes one space along with the dashes if there is one: "  -- x" loses three
            // characters and becomes "  x", while "--x" loses two.
            const int length = text.mid(at + kComment.size()).startsWith(QLatin1Char(' ')) ? 3 : 2;
            line.setPosition(block.position() + at + length, QTextCursor::KeepAnchor);
            line.removeSelectedText();
        } else {
            line.insertText(kComment + QLatin1Char(' '));
        }
    }
    edit.endEditBlock();
    selectBlocks(first, last);
}

void EditorKeys::indent(bool inward)
{
    const auto [first, last] = selectedBlocks();
    QTextDocument* document = m_editor->document();
    QTextCursor edit(document);
    edit.beginEditBlock();
    for (int n = first; n <= last; ++n) {
        const QTextBlock block = document->findBlockByNumber(n);
        QTextCursor line(block);
        if (!inward) {
            // Empty lines get no indent, which would only leave trailing spaces.
            if (!block.text().isEmpty())
                line.insertText(QString(kIndent, QLatin1Char(' ')));
            continue;
        }
        const QString text = block.text();
        int width = 0;
        // One leading tab counts as a whole step; otherwise up to kIndent spaces go. With neither,
        // width stays 0 and nothing is selected or removed.
        if (text.startsWith(QLatin1Char('\t')))
            width = 1;
        else
            while (width < kIndent && width < text.size() && text.at(width) == QLatin1Char(' '))
                ++width;
        line.setPosition(block.position() + width, QTextCursor::KeepAnchor);
        line.removeSelectedText();
    }
    edit.endEditBlock();
    selectBlocks(first, last);
}

void EditorKeys::applySize(qreal points)
{
    QFont font = m_editor->font();
    font.setPointSizeF(points);
    m_editor->setFont(font);
}

void EditorKeys::zoom(int steps)
{
    // A step is one point, held between 6 and 48: 12 becomes 13, and 48 stays 48. The designed
    // size is used without these bounds.
    const qreal size = steps == 0 ? m_designedSize : qBound(kSmallest, m_editor->font().pointSizeF() + steps, kLargest);
    applySize(size);
    db::setProgramSetting(kSizeKey, steps == 0 ? 0 : size);
}

bool EditorKeys::eventFilter(QObject* watched, QEvent* event)
{
    // Tab over a selection of several lines indents them; elsewhere Tab moves on, as in every field.
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        // Selected text marks line breaks with the paragraph separator, not with '\n', so this
        // finds a selection of more than one line.
        if (tab && m_editor->textCursor().selectedText().contains(QChar::ParagraphSeparator)) {
            // Shift+Tab may arrive as Backtab or as Tab with the Shift modifier; both indent
            // inward. Returning true keeps the key from the editor, which would otherwise handle
            // it as well.
            indent(key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
