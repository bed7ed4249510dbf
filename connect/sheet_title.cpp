#include "connect/sheet_title.h"

#include "connect/connection_profile.h"
#include "connect/connection_slots.h"
#include "platform/db/connection.h"
#include "platform/runtime/band.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QPointer>

namespace sheet_title {
namespace {

// Keeps the frame's title: the sheet's own, then the connection and, while it has one, its open
// transaction's owner and its pending changes, as the connection announces them. The MDI frame
// copies the sheet's title whenever it changes, so the suffix goes on after it has.
class Follower : public QObject {
public:
    Follower(QWidget* sheet, SheetLogon* logon)
        : QObject(sheet)
        , m_sheet(sheet)
        , m_logon(logon)
        , m_band(new rt::Band(sheet))
    {
        sheet->installEventFilter(this);
        connect(&sqlca_slots::notifier(), &sqlca_slots::Notifier::changed, this, &Follower::update);
        connect(logon, &SheetLogon::slotTaken, this, &Follower::update, Qt::QueuedConnection);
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
        showEnvironment();
        auto* frame = m_sheet ? qobject_cast<QMdiSubWindow*>(m_sheet->parentWidget()) : nullptr;
        if (!frame || !m_logon)
            return;
        db::Connection* connection = m_logon->connection();
        follow(connection);
        QString title = m_sheet->windowTitle() + m_logon->titleSuffix();
        if (const QString state = connection ? connection->state().words() : QString(); !state.isEmpty())
            title += QStringLiteral(" [%1]").arg(state);
        if (frame->windowTitle() != title)
            frame->setWindowTitle(title);
    }

    // The band names the environment of the profile the sheet's logon came from, in its colour.
    void showEnvironment()
    {
        if (!m_logon || !m_band)
            return;
        const auto profile = connection_profile::of(m_logon->connection());
        const QString environment = profile ? profile->bandText() : QString();
        m_band->set(environment.isEmpty() ? QString() : QStringLiteral("%1 \u2014 %2").arg(environment, profile->name),
            profile ? profile->colour : QColor());
    }

    // The state of the connection the sheet works on now.
    void follow(db::Connection* connection)
    {
        db::ConnectionNotifier* notifier = connection ? connection->notifier() : nullptr;
        if (notifier == m_followed)
            return;
        if (m_followed)
            disconnect(m_followed, nullptr, this, nullptr);
        m_followed = notifier;
        if (notifier)
            connect(notifier, &db::ConnectionNotifier::stateChanged, this, &Follower::update);
    }

    QPointer<QWidget> m_sheet;
    QPointer<SheetLogon> m_logon;
    QPointer<rt::Band> m_band;
    QPointer<db::ConnectionNotifier> m_followed;
};

}  // namespace

SheetLogon* followConnection(QWidget* sheet, std::function<QString()> slotName)
{
    auto* logon = new SheetLogon(sheet, std::move(slotName));
    new Follower(sheet, logon);
    return logon;
}

}  // namespace sheet_title
