#pragma once
// Opening windows by class name: each window class registers a factory under its own name
// (VT_REGISTER_WINDOW(w_sqlpad)), and openers create it through the registry.
#include <QString>
#include <QWidget>
#include <functional>

namespace rt {

using WindowFactory = std::function<QWidget*(QWidget* parent)>;

class ClassRegistry {
public:
    static ClassRegistry& instance();
    void add(const QString& className, WindowFactory factory);
    bool contains(const QString& className) const;
    // A new window of that class with the given parent, or nullptr when no class has that name.
    QWidget* create(const QString& className, QWidget* parent = nullptr) const;

private:
    std::map<QString, WindowFactory> m_factories;
};

struct ClassRegistration {
    ClassRegistration(const char* className, WindowFactory factory)
    {
        ClassRegistry::instance().add(QString::fromLatin1(className), std::move(factory));
    }
};

}  // namespace rt

#define VT_REGISTER_WINDOW(cls)                                                                                        \
    static const rt::ClassRegistration vt_registration_##cls                                                           \
    {                                                                                                                  \
#cls, [](QWidget * parent) -> QWidget* { return new cls(parent); }                                             \
    }
