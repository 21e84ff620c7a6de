#pragma once

#include <QObject>

class QQmlEngine;

namespace vondrel {

// The objects a program hands to a QML engine as the instances of its
// singleton types: a singleton type's create() asks here for the object
// provided for its engine. The objects stay the program's; QML never
// deletes them.
class QmlSingletonInstances {
public:
    QmlSingletonInstances() = delete;

    // Makes `object` the instance of the singleton type T in `engine`,
    // replacing an earlier one; forgotten when either goes.
    template <typename T>
    static void provide(QQmlEngine& engine, T& object)
    {
        store(engine, object, T::staticMetaObject);
    }

    // The object provided for T in `engine`; null when none was.
    template <typename T>
    static T* instance(const QQmlEngine* engine)
    {
        return static_cast<T*>(find(engine, T::staticMetaObject));
    }

private:
    static void store(QQmlEngine& engine, QObject& object, const QMetaObject& type);
    static QObject* find(const QQmlEngine* engine, const QMetaObject& type);
};

} // namespace vondrel
