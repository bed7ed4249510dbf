/*
 * Draws line numbers in a child widget laid over the space that the editor's left viewport margin
 * leaves free. The child holds no state: it asks the editor for its width and passes its paint
 * events back to it. The editor's signals for block count, scrolling and cursor moves keep the
 * margin's width and picture in step with the text.
 */
#include "editor/line_numbers.h"

#include <QPainter>
#include <QTextBlock>

namespace {
class Margin : public QWidget {
public:
    explicit Margin(LineNumberedEditor* editor)
        : QWidget(editor)
        , m_editor(editor)
    {
        setObjectName(QStringLiteral("line_numbers"));
        setAccessibleName(tr("Line numbers"));
    }
    QSize sizeHint() const override { return { m_editor->lineNumberWidth(), 0 }; }

protected:
    void paintEvent(QPaintEvent* event) override { m_editor->paintLineNumbers(event); }

private:
    LineNumberedEditor* m_editor;
};
}  // namespace

LineNumberedEditor::LineNumberedEditor(QWidget* parent)
    : QPlainTextEdit(parent)
    , m_area(new Margin(this))
{
    connect(this, &QPlainTextEdit::blockCountChanged, this, &LineNumberedEditor::updateWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, &LineNumberedEditor::updateArea);
    // Repaints the whole margin, since both the line the cursor left and the one it reached change
    // their look.
    connect(this, &QPlainTextEdit::cursorPositionChanged, m_area, qOverload<>(&QWidget::update));
    updateWidth();
}

// Counts digits by dividing by ten: 1234 lines take three divisions, so 4 digits, and the width is
// 8 pixels plus four times that of a "9".
int LineNumberedEditor::lineNumberWidth() const
{
    int digits = 1;
    for (int lines = qMax(1, blockCount()); lines >= 10; lines /= 10)
        ++digits;
    // Room for three digits from the start, so the text does not move while a script grows.
    digits = qMax(digits, 3);
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void LineNumberedEditor::updateWidth() { setViewportMargins(lineNumberWidth(), 0, 0, 0); }

void LineNumberedEditor::updateArea(const QRect& rect, int dy)
{
    // A scroll moves the pixels already drawn and only the uncovered strip is painted anew;
    // otherwise just the changed rows are repainted.
    if (dy)
        m_area->scroll(0, dy);
    else
        m_area->update(0, rect.y(), m_area->width(), rect.height());
    // The width depends on the font as well as on the number of lines, so it is worked out again
    // whenever the whole viewport is redrawn.
    if (rect.contains(viewport()->rect()))
        updateWidth();
}

void LineNumberedEditor::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect inside = contentsRect();
    m_area->setGeometry(QRect(inside.left(), inside.top(), lineNumberWidth(), inside.height()));
}

int LineNumberedEditor::lineAt(int y) const
{
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
        // Blocks run downwards, so once one starts below y no later one can hold it.
        if (box.top() > y)
            break;
        if (block.isVisible() && y < box.bottom())
            return block.blockNumber() + 1;
    }
    return 0;
}

void LineNumberedEditor::paintLineNumbers(QPaintEvent* event)
{
    QPainter painter(m_area);
    const QPalette colours = palette();
    painter.fillRect(event->rect(), colours.color(QPalette::AlternateBase));
    const int current = textCursor().blockNumber();
    QTextBlock block = firstVisibleBlock();
    // Only the first block's top is asked for; the later ones follow by adding up heights, in the
    // same coordinates as the text.
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    while (block.isValid() && top <= event->rect().bottom()) {
        const qreal height = blockBoundingRect(block).height();
        if (block.isVisible() && top + height >= event->rect().top()) {
            QFont font = this->font();
            font.setBold(block.blockNumber() == current);
            painter.setFont(font);
            painter.setPen(colours.color(block.blockNumber() == current ? QPalette::Text : QPalette::PlaceholderText));
            // Ends 4 pixels short of the margin's edge, half of the 8 that lineNumberWidth adds.
            painter.drawText(QRectF(0, top, m_area->width() - 4, height), Qt::AlignRight | Qt::AlignVCenter,
                QString::number(block.blockNumber() + 1));
        }
        top += height;
        block = block.next();
    }
}
