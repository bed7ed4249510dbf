#pragma once
// Colours a statement editor's SQL as the user types: keywords, string literals, numbers,
// comments and quoted names, in colours taken from the palette so that light and dark themes both
// stay readable. Block comments, strings and quoted names may span lines.
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class SqlHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    enum class Kind { Keyword, String, Number, Comment, QuotedName };

    // Highlights document with the colours of palette.
    SqlHighlighter(QTextDocument* document, const QPalette& palette);

    QTextCharFormat formatOf(Kind kind) const;

protected:
    void highlightBlock(const QString& text) override;

private:
    // What a line ends inside of, carried to the next line as the block state.
    enum State { Plain = -1, InComment = 1, InString, InQuotedName };

    // From start, inside the state's construct: the end of it on this line (text.size() when it
    // goes on to the next line), the state left set.
    qsizetype endOfOpen(const QString& text, qsizetype start, State& state) const;

    QTextCharFormat m_keyword, m_string, m_number, m_comment, m_quotedName;
};
