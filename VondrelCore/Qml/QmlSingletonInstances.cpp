/*
 * Maps an engine and a type's meta-object to the object provided for them. Storing an object also
 * connects to the destruction of both engine and object, so the map drops an entry before its
 * pointers can dangle.
 */
#include "VondrelCore/Qml/QmlSingletonInstances.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <map>
#include <utility>

namespace vondrel {

namespace {

// An engine and a type.
using Key = std::pair<const QObject*, const QMetaObject*>;

// GUI thread only, like the engines.
std::map<Key, QObject*>& provided()
{
    static std::map<Key, QObject*> instances;
    return instances;
}

void forget(const QObject* gone)
{
    // `gone` may be an engine or an instance, so both sides are compared, by address only. Finding
    // nothing is fine: repeated stores leave several connections.
    std::erase_if(provided(), [gone](const auto& entry) {
        return entry.first.first == gone || entry.second == gone;
    });
}

} // namespace

void QmlSingletonInstances::store(QQmlEngine& engine, QObject& object, const QMetaObject& type)
{
    QJSEngine::setObjectOwnership(&object, QJSEngine::CppOwnership);
    provided()[{&engine, &type}] = &object;
    const QObject* engineObject = &engine;
    QObject::connect(&engine, &QObject::destroyed, [engineObject] { forget(engineObject); });
    QObject::connect(&object, &QObject::destroyed, [gone = &object] { forget(gone); });
}

QObject* QmlSingletonInstances::find(const QQmlEngine* engine, const QMetaObject& type)
{
    auto it = provided().find({static_cast<const QObject*>(engine), &type});
    return it == provided().end() ? nullptr : it->second;
}

} // namespace vondrel
