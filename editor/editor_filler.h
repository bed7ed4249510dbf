#pragma once
// Puts a long text into a plain-text editor in slices of a few milliseconds each, from the event
// loop, so that the window answers while a large statement file goes in; the editor is read-only
// until the text is whole. The first slice goes in at once: a short text is whole on return. The
// text comes cut in slices already (slicesOf, on any thread), so that no buffer of the whole text
// is freed on the window's thread, which alone takes longer than a slice.
//
// The highlighter colours a text only up to kLongestColoured characters: past that, one edit that
// opens a comment or a string would recolour the rest of the text at once and freeze the window.
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QPlainTextEdit;
class QSyntaxHighlighter;

class EditorFiller : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kLongestColoured = 256 * 1024;

    // Fills editor, whose colours highlighter gives (both outlive the filler).
    EditorFiller(QPlainTextEdit* editor, QSyntaxHighlighter* highlighter, QObject* parent);

    // text in slices of some lines each, never cut inside a CR LF or a surrogate pair. Any thread.
    static QStringList slicesOf(const QString& text);

    // Replaces the editor's text with the slices', undo history included, as opening a file does.
    void fill(QStringList slices);
    // Whether the text now in the editor is coloured.
    bool isColoured() const;

signals:
    // After each slice, the share of the text in the editor so far.
    void progressed(int percent);
    void filled();

private:
    void step();

    QPlainTextEdit* m_editor;
    QPointer<QSyntaxHighlighter> m_highlighter;
    QStringList m_slices;
    qsizetype m_next = 0;
    qsizetype m_total = 0;  // characters
    qsizetype m_done = 0;
    QTimer m_timer;
};
