/*
 * Builds the find and replace bar and runs its searches on the editor's document. Buttons and
 * Enter lead to findNext, replaceOne or replaceAll, which read the fields and the case box afresh
 * on each call. No search state is kept here: the editor's own cursor is where the next search
 * goes on, and its selection is the match that replaceOne replaces. Outcomes that need words go to
 * the note under the rows.
 */
#include "editor/find_replace.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QShortcut>
#include <QTextBlock>

namespace {
QPushButton* makeButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // In a dialog an auto-default button is pressed by Enter, which here belongs to the two text
    // fields.
    button->setAutoDefault(false);
    return button;
}
}  // namespace

FindReplaceBar::FindReplaceBar(QPlainTextEdit* editor, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("find_replace"));
    auto* findLabel = new QLabel(tr("Find:"), this);
    sle_find = new QLineEdit(this);
    sle_find->setObjectName(QStringLiteral("sle_find"));
    findLabel->setBuddy(sle_find);
    sle_find->setAccessibleName(tr("Find"));
    cbx_case = new QCheckBox(tr("Match case"), this);
    cbx_case->setObjectName(QStringLiteral("cbx_case"));
    cb_next = makeButton(this, "cb_next", tr("Next"));
    cb_previous = makeButton(this, "cb_previous", tr("Previous"));
    cb_closefind = makeButton(this, "cb_closefind", tr("Close Find"));
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("st_findnote"));

    m_replaceRow = new QWidget(this);
    auto* replaceLabel = new QLabel(tr("Replace with:"), m_replaceRow);
    sle_replace = new QLineEdit(m_replaceRow);
    sle_replace->setObjectName(QStringLiteral("sle_replace"));
    replaceLabel->setBuddy(sle_replace);
    sle_replace->setAccessibleName(tr("Replace with"));
    cb_replace = makeButton(m_replaceRow, "cb_replace", tr("Replace"));
    cb_replaceall = makeButton(m_replaceRow, "cb_replaceall", tr("Replace All"));

    auto* replaceLayout = new QHBoxLayout(m_replaceRow);
    replaceLayout->setContentsMargins(0, 0, 0, 0);
    replaceLayout->addWidget(replaceLabel);
    replaceLayout->addWidget(sle_replace, 1);
    replaceLayout->addWidget(cb_replace);
    replaceLayout->addWidget(cb_replaceall);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* findRow = new QHBoxLayout;
    findRow->addWidget(findLabel);
    findRow->addWidget(sle_find, 1);
    findRow->addWidget(cbx_case);
    findRow->addWidget(cb_previous);
    findRow->addWidget(cb_next);
    findRow->addWidget(cb_closefind);
    layout->addLayout(findRow, 0, 0);
    layout->addWidget(m_replaceRow, 1, 0);
    layout->addWidget(m_note, 2, 0);

    connect(cb_next, &QPushButton::clicked, this, [this] { findNext(false); });
    connect(cb_previous, &QPushButton::clicked, this, [this] { findNext(true); });
    connect(cb_replace, &QPushButton::clicked, this, &FindReplaceBar::replaceOne);
    connect(cb_replaceall, &QPushButton::clicked, this, [this] { replaceAll(); });
    connect(cb_closefind, &QPushButton::clicked, this, [this] {
        hide();
        m_editor->setFocus();
    });
    // Both fields send their events through eventFilter, which tells them apart by the watched
    // object.
    sle_find->installEventFilter(this);
    sle_replace->installEventFilter(this);

    // The keys belong to the editor and the bar: in the window's grid Ctrl+F is the grid's own Find.
    for (QWidget* on : { static_cast<QWidget*>(editor), static_cast<QWidget*>(this) }) {
        auto* find = new QShortcut(QKeySequence::Find, on, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        // The bar is the receiver, so a shortcut left on the editor calls nothing once the bar is
        // destroyed.
        connect(find, &QShortcut::activated, this, [this] { showFor(false); });
        auto* replace
            = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), on, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(replace, &QShortcut::activated, this, [this] { showFor(true); });
    }
    hide();
}

void FindReplaceBar::showFor(bool replacing)
{
    const QString selected = m_editor->textCursor().selectedText();
    // selectedText() gives line ends as paragraph separators, so a selection over several lines,
    // like an empty one, leaves the earlier search text in the field.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        sle_find->setText(selected);
    m_replaceRow->setVisible(replacing);
    m_note->clear();
    show();
    sle_find->setFocus(Qt::ShortcutFocusReason);
    sle_find->selectAll();
}

QTextDocument::FindFlags FindReplaceBar::flags(bool backwards) const
{
    QTextDocument::FindFlags f;
    if (cbx_case->isChecked())
        f |= QTextDocument::FindCaseSensitively;
    if (backwards)
        f |= QTextDocument::FindBackward;
    return f;
}

void FindReplaceBar::say(const QString& text)
{
    m_note->setText(text);
    m_note->setAccessibleName(text);
}

bool FindReplaceBar::findNext(bool backwards)
{
    const QString text = sle_find->text();
    if (text.isEmpty())
        return false;
    QTextDocument* document = m_editor->document();
    // With a selection, find() goes on from its end, or from its start when going backwards, so
    // the match now selected is not simply found again.
    QTextCursor found = document->find(text, m_editor->textCursor(), flags(backwards));
    if (found.isNull()) {
        // Round the end, from the other end of the statement.
        QTextCursor from(document);
        if (backwards)
            from.movePosition(QTextCursor::End);
        // When the selected match is the only one, this second search finds it again and the
        // answer is still true.
        found = document->find(text, from, flags(backwards));
    }
    if (found.isNull()) {
        say(tr("\"%1\" is not in the statement.").arg(text));
        return false;
    }
    say({});
    m_editor->setTextCursor(found);
    m_editor->ensureCursorVisible();
    return true;
}

// Goes by the text alone, so a word selected by hand counts as well as one found by findNext.
// Without Match case, "Select" selected matches "SELECT" in the field. An empty selection matches
// nothing.
bool FindReplaceBar::selectionMatches() const
{
    const QString selected = m_editor->textCursor().selectedText();
    const Qt::CaseSensitivity cs = cbx_case->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return !selected.isEmpty() && selected.compare(sle_find->text(), cs) == 0;
}

// When no match is selected, nothing is replaced and the call only finds one. After a replacement
// the editor's cursor stands behind the new text, so the search goes on from there.
void FindReplaceBar::replaceOne()
{
    if (selectionMatches())
        m_editor->textCursor().insertText(sle_replace->text());
    findNext(false);
}

int FindReplaceBar::replaceAll()
{
    const QString text = sle_find->text();
    if (text.isEmpty())
        return 0;
    QTextDocument* document = m_editor->document();
    QTextCursor edit(document);
    // Edit blocks belong to the document, not to the cursor that opens them: the insertions made
    // through the other cursor below all fall into this one undo step.
    edit.beginEditBlock();
    int count = 0;
    QTextCursor at(document);
    for (;;) {
        // Runs from the top to the end without going round. After insertText the cursor stands
        // behind the new text, so a replacement that holds the search text is not found again: "a"
        // by "aa" in "a a" gives "aa aa" and a count of 2.
        at = document->find(text, at, flags(false));
        if (at.isNull())
            break;
        at.insertText(sle_replace->text());
        ++count;
    }
    edit.endEditBlock();
    say(count == 1 ? tr("1 replaced.") : tr("%1 replaced.").arg(count));
    return count;
}

bool FindReplaceBar::eventFilter(QObject* watched, QEvent* event)
{
    // Esc in the bar closes the bar, before the window's own Esc (which closes the window) sees it.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // An accepted override makes Qt deliver Esc as an ordinary key press, which the next
        // branch handles.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            // Goes through the button, so that closing by key and by mouse does the same and the
            // editor gets the focus back.
            cb_closefind->click();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter in the replace field replaces, with Shift or without; in the find field Shift
            // turns the search backwards.
            if (watched == sle_replace)
                replaceOne();
            else
                findNext(key->modifiers() & Qt::ShiftModifier);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
