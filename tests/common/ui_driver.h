#pragma once
// Drives windows as a user would: answers modal dialogs and message boxes as they appear, and
// records instead of ending the program.
#include "platform/runtime/program.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace ui {

using ModalFilter = std::function<bool(QWidget*)>;

inline QList<QPointer<QTimer>>& pendingWaits()
{
    static QList<QPointer<QTimer>> waits;
    return waits;
}

// Drops the waits that found no dialog, so that one test's unanswered wait never answers the
// next test's dialog. Tests call it in cleanup().
inline void cancelPendingModals()
{
    for (const QPointer<QTimer>& timer : std::as_const(pendingWaits()))
        if (timer)
            timer->deleteLater();
    pendingWaits().clear();
}

// Runs action on the next modal widget that becomes active and passes the filter (polling from the
// event loop, so it also works while the code under test sits in exec()). Each call answers one
// modal widget.
inline void whenModal(std::function<void(QWidget*)> action, int timeoutMs = 10000, ModalFilter filter = {})
{
    auto* timer = new QTimer;
    auto elapsed = std::make_shared<int>(0);
    auto seen = std::make_shared<QPointer<QWidget>>();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action, elapsed, timeoutMs, seen, filter] {
        *elapsed += 10;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != seen->data() && (!filter || filter(modal))) {
            timer->stop();
            timer->deleteLater();
            action(modal);
            return;
        }
        if (*elapsed > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    *seen = QApplication::activeModalWidget();  // a box already open is not the one we wait for
    pendingWaits().append(timer);
    timer->start();
}

// Answers the next message box with its n-th button (1-based) and hands back title and text.
struct BoxSeen {
    QString title;
    QString text;
    QString details;
    QStringList buttons;  // their texts, in order
    bool shown = false;
};
inline std::shared_ptr<BoxSeen> answerBox(int button = 1)
{
    auto seen = std::make_shared<BoxSeen>();
    whenModal(
        [seen, button](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            seen->shown = true;
            seen->title = box->windowTitle();
            seen->text = box->text();
            seen->details = box->detailedText();
            for (int i = 1; auto* b = box->findChild<QAbstractButton*>(QStringLiteral("button%1").arg(i)); ++i)
                seen->buttons << b->text();
            if (auto* b = box->findChild<QAbstractButton*>(QStringLiteral("button%1").arg(button)))
                b->click();
            else
                box->reject();
        },
        10000, [](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; });
    return seen;
}

// Answers the grid's Save As dialog once it opens as a user does: path typed as the file name,
// then Save.
inline void saveAsTo(const QString& path)
{
    whenModal(
        [path](QWidget* modal) {
            modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
            modal->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Save)->click();
        },
        10000, [](QWidget* w) { return w->objectName() == QLatin1String("saveas_dialog"); });
}

// Replaces the end of the program with a counter for the life of the object. Like the real end it
// closes the dialogs that are open, so code waiting in exec() goes on; other windows stay for the
// test to look at.
class EndRecorder {
public:
    EndRecorder()
    {
        m_previous = rt::setEndHandler([this] {
            ++m_count;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
                    dialog->reject();
        });
    }
    ~EndRecorder() { rt::setEndHandler(m_previous); }
    int count() const { return m_count; }

private:
    int m_count = 0;
    rt::EndHandler m_previous;
};

// The controls of window that the Tab key may reach (visible, enabled, taking focus by Tab), by
// name, sorted.
inline QStringList tabbableControls(QWidget* window)
{
    QStringList names;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            names << w->objectName();
    names.sort();
    return names;
}

// The controls Tab visits from start until focus comes back to it, by name in the order visited
// (start first); stops after limit presses when it never comes back.
inline QStringList tabCycle(QWidget* start, int limit = 60)
{
    start->setFocus(Qt::TabFocusReason);
    QStringList visited { start->objectName() };
    for (int i = 0; i < limit; ++i) {
        QWidget* focused = QApplication::focusWidget();
        if (!focused)
            break;
        QTest::keyClick(focused, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (now == start || !now)
            break;
        visited << now->objectName();
    }
    return visited;
}

}  // namespace ui
