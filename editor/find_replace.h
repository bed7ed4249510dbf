#pragma once
// Find and Replace in a statement editor: a bar under the editor, Ctrl+F for Find, Ctrl+H for Find
// and Replace. Enter finds the next match (Shift+Enter the one before), round the end; Esc closes
// the bar and gives the editor back its focus. Replacing is an edit of the text: Ctrl+Z undoes a
// Replace All as one step.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

class FindReplaceBar : public QWidget {
    Q_OBJECT
public:
    // A child of parent, for editor; the caller puts it in its layout (it starts hidden).
    FindReplaceBar(QPlainTextEdit* editor, QWidget* parent);

    QLineEdit* sle_find = nullptr;
    QLineEdit* sle_replace = nullptr;
    QCheckBox* cbx_case = nullptr;
    QPushButton* cb_next = nullptr;
    QPushButton* cb_previous = nullptr;
    QPushButton* cb_replace = nullptr;
    QPushButton* cb_replaceall = nullptr;
    QPushButton* cb_closefind = nullptr;

    // Shows the bar, with the replace row when replacing, the selection (one line) as the text.
    void showFor(bool replacing);
    // Moves to the next (or previous) match, round the end: false when there is none.
    bool findNext(bool backwards = false);
    // Replaces the match selected, then finds the next one.
    void replaceOne();
    // Replaces every match, as one edit; answers how many.
    int replaceAll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTextDocument::FindFlags flags(bool backwards) const;
    bool selectionMatches() const;
    void say(const QString& text);

    QPlainTextEdit* m_editor;
    QWidget* m_replaceRow = nullptr;
    QLabel* m_note = nullptr;
};
