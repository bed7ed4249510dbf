#include "editor/editor_filler.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTextCursor>
#include <QTextDocument>

namespace {
// Slices go in until this much time has gone: the window's input waits no longer, colouring
// included.
constexpr qint64 kSliceMs = 5;
constexpr qsizetype kSliceChars = 16 * 1024;
constexpr qsizetype kLongestLine = 64 * 1024;

// Where the slice of text from start ends: after a line end near the slice's size.
qsizetype sliceEnd(const QString& text, qsizetype start)
{
    const qsizetype from = std::min(text.size(), start + kSliceChars);
    const qsizetype lineEnd = text.indexOf(u'\n', from);
    if (lineEnd >= 0 && lineEnd - from < kLongestLine)
        return lineEnd + 1;
    qsizetype end = std::min(text.size(), from + kLongestLine);
    // A CR LF or a surrogate pair cut in two would be two characters of the editor's.
    if (end < text.size() && (text[end].isLowSurrogate() || (text[end] == u'\n' && text[end - 1] == u'\r')))
        ++end;
    return end;
}
}  // namespace

EditorFiller::EditorFiller(QPlainTextEdit* editor, QSyntaxHighlighter* highlighter, QObject* parent)
    : QObject(parent)
    , m_editor(editor)
    , m_highlighter(highlighter)
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &EditorFiller::step);
}

QStringList EditorFiller::slicesOf(const QString& text)
{
    QStringList slices;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype end = sliceEnd(text, at);
        slices << text.sliced(at, end - at);
        at = end;
    }
    return slices;
}

bool EditorFiller::isColoured() const { return m_highlighter && m_highlighter->document() == m_editor->document(); }

void EditorFiller::fill(QStringList slices)
{
    m_slices = std::move(slices);
    m_next = 0;
    m_done = 0;
    m_total = 0;
    for (const QString& slice : std::as_const(m_slices))
        m_total += slice.size();
    QTextDocument* document = m_editor->document();
    // Cleared with no undo step, and colours set while the document is empty, which costs nothing.
    document->setUndoRedoEnabled(false);
    if (m_highlighter)
        m_highlighter->setDocument(nullptr);
    QTextCursor all(document);
    all.select(QTextCursor::Document);
    all.removeSelectedText();
    if (m_highlighter && m_total <= kLongestColoured)
        m_highlighter->setDocument(document);
    m_editor->setReadOnly(true);
    step();
    if (m_next < m_slices.size())
        m_timer.start();
}

void EditorFiller::step()
{
    QElapsedTimer clock;
    clock.start();
    QTextCursor cursor(m_editor->document());
    cursor.movePosition(QTextCursor::End);
    while (m_next < m_slices.size() && clock.elapsed() < kSliceMs) {
        // Each slice is let go of once it is in: the whole text is never held twice.
        const QString slice = std::exchange(m_slices[m_next++], QString());
        cursor.insertText(slice);
        m_done += slice.size();
    }
    // What went in is the file's text, not an edit of the user's.
    m_editor->document()->setModified(false);
    emit progressed(m_total == 0 ? 100 : int(m_done * 100 / m_total));
    if (m_next < m_slices.size())
        return;
    m_timer.stop();
    m_slices.clear();
    m_editor->document()->setUndoRedoEnabled(true);
    m_editor->setReadOnly(false);
    m_editor->moveCursor(QTextCursor::Start);
    emit filled();
}
