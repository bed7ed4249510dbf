/*
 * Carries functions from any thread to the application's thread through one queue for the whole
 * program. A delivery posts a drain only when none is pending, so a burst costs one event, and the
 * drain runs the batch in order. Without a QCoreApplication the function is dropped.
 */
#include "platform/jobs/application_thread.h"

#include "platform/jobs/application_thread_p.h"

#include <QCoreApplication>
#include <QObject>
#include <deque>
#include <mutex>

namespace jobs {

namespace {
// Lives on the application's thread for the life of the program.
class Mailbox : public QObject {
    Q_OBJECT
public:
    // Made on the application's thread (see Worker::Worker), or moved there at once when another
    // thread asks first.
    static Mailbox& instance()
    {
        static Mailbox* const box = [] {
            auto* made = new Mailbox;
            // Must happen on the thread that made the object, as Qt lets an object only be pushed
            // away from its current thread.
            made->moveToThread(QCoreApplication::instance()->thread());
            return made;
        }();
        return *box;
    }

    void deliver(std::function<void()> fn)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_due.push_back(std::move(fn));
            // A drain already posted has not emptied the queue yet, so it will take this function
            // too.
            if (std::exchange(m_drainPosted, true))
                return;
        }
        QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
    }

    Q_INVOKABLE void drain()
    {
        std::deque<std::function<void()>> due;
        {
            const std::lock_guard lock(m_mutex);
            due.swap(m_due);
            // Cleared under the same lock as the swap: a later delivery finds it false and posts a
            // new drain, so nothing is left lying.
            m_drainPosted = false;
        }
        // Runs with the mutex released, so a function may itself deliver another without a
        // deadlock.
        for (const std::function<void()>& fn : due)
            fn();
    }

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_due;
    bool m_drainPosted = false;
};
}  // namespace

void deliverToApplicationThread(std::function<void()> fn)
{
    if (QCoreApplication::instance())
        Mailbox::instance().deliver(std::move(fn));
}

void prepareApplicationThreadDelivery()
{
    if (QCoreApplication::instance())
        (void)Mailbox::instance();
}

}  // namespace jobs

#include "application_thread.moc"
