#pragma once
// The editing keys of a statement editor beside typing: Ctrl+/ comments the lines of the selection
// out with "--" or back in, Ctrl+] and Ctrl+[ (or Tab and Shift+Tab over several lines) indent and
// unindent them, and Ctrl+plus, Ctrl+minus and Ctrl+0 make the text larger, smaller or as it was;
// the size is remembered for every editor. Each command is one edit: Ctrl+Z undoes it whole.
#include <QObject>
#include <QPlainTextEdit>

class EditorKeys : public QObject {
    Q_OBJECT
public:
    // A child of editor, for as long as it lives.
    explicit EditorKeys(QPlainTextEdit* editor);

    static constexpr int kIndent = 4;  // spaces

    void toggleComment();
    void indent(bool inward);
    // Steps of a point up (positive) or down; 0 goes back to the window's size.
    void zoom(int steps);
    // The text size set with Ctrl+plus and Ctrl+minus, in points; 0 when never set.
    static qreal rememberedSize();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The blocks the selection touches (the cursor's alone when none), as [first, last].
    std::pair<int, int> selectedBlocks() const;
    void selectBlocks(int first, int last);
    void applySize(qreal points);

    QPlainTextEdit* m_editor;
    qreal m_designedSize = 0;
};
