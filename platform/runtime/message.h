#pragma once
// The global message object: the parameter handed to a window when it opens, and the value a
// dialog returns when it closes. The object parameter is a value: whatever is stored is copied.
#include <QString>
#include <QVariant>

namespace rt {

struct Message {
    QVariant powerObjectParm;  // a record (copied) or a shared carrier
    QString stringParm;

    void clear()
    {
        powerObjectParm.clear();
        stringParm.clear();
    }
    template <typename T> bool holds() const
    {
        return powerObjectParm.canConvert<T>() && powerObjectParm.metaType() == QMetaType::fromType<T>();
    }
    template <typename T> T take() const { return powerObjectParm.value<T>(); }
    // The record a window opens with: the object parameter when it holds a T, else an empty T.
    template <typename T> T takeOrEmpty() const { return holds<T>() ? take<T>() : T {}; }
};

// The program's one message object (owned by the application object, handed to the library).
Message& message();
void setMessage(Message* message);

}  // namespace rt
