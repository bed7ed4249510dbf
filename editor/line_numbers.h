#pragma once
// A statement editor with its line numbers in a margin at its left, the cursor's line marked: a
// script's log and the database's errors name lines, and this is where the user finds them.
#include <QPlainTextEdit>

class LineNumberedEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LineNumberedEditor(QWidget* parent = nullptr);

    // The margin, named "line_numbers"; its width follows the number of lines.
    QWidget* lineNumberArea() const { return m_area; }
    int lineNumberWidth() const;
    // The number shown beside the line at y in the margin (from 1), 0 for none: what a reader hears.
    int lineAt(int y) const;
    void paintLineNumbers(QPaintEvent* event);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateWidth();
    void updateArea(const QRect& rect, int dy);

    QWidget* m_area = nullptr;
};
