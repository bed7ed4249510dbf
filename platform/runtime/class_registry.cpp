/*
 * Keeps a map from class names to factories and builds windows from it; adding a name again
 * replaces its earlier factory.
 */
#include "platform/runtime/class_registry.h"

namespace rt {

ClassRegistry& ClassRegistry::instance()
{
    // Built on first use, so registrations that run during static initialisation of other files
    // find it ready.
    static ClassRegistry registry;
    return registry;
}

void ClassRegistry::add(const QString& className, WindowFactory factory)
{
    m_factories[className] = std::move(factory);
}

bool ClassRegistry::contains(const QString& className) const { return m_factories.count(className) > 0; }

QWidget* ClassRegistry::create(const QString& className, QWidget* parent) const
{
    const auto it = m_factories.find(className);
    if (it == m_factories.end())
        return nullptr;
    QWidget* window = it->second(parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

}  // namespace rt
