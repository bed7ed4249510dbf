#include "connect/sheet_title.h"

#include "connect/connection_slots.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QPointer>

namespace sheet_title {
namespace {

// Keeps the frame's title: the sheet's own, then the connection. The MDI frame copies the sheet's
// title whenever it changes, so the suffix goes on after it has.
class Follower : public QObject {
public:
    Follower(QWidget* sheet, std::function<QString()> slotName)
        : QObject(sheet)
        , m_sheet(sheet)
        , m_slotName(std::move(slotName))
    {
        sheet->installEventFilter(this);
        connect(&sqlca_slots::notifier(), &sqlca_slots::Notifier::changed, this, &Follower::update);
        update();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_sheet && (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::ParentChange))
            QMetaObject::invokeMethod(this, &Follower::update, Qt::QueuedConnection);
        return false;
    }

private:
    void update()
    {
        auto* frame = m_sheet ? qobject_cast<QMdiSubWindow*>(m_sheet->parentWidget()) : nullptr;
        if (!frame)
            return;
        const QString title = m_sheet->windowTitle() + sqlca_slots::titleSuffix(m_slotName());
        if (frame->windowTitle() != title)
            frame->setWindowTitle(title);
    }

    QPointer<QWidget> m_sheet;
    std::function<QString()> m_slotName;
};

}  // namespace

void followConnection(QWidget* sheet, std::function<QString()> slotName) { new Follower(sheet, std::move(slotName)); }

}  // namespace sheet_title
