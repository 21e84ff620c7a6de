/*
 * Keeps one notification object for the process and emits each post on the main thread, so a post
 * from another thread returns without waiting for observers.
 */
#include "VondrelCore/Notifications/NotificationCenter.h"

#include "VondrelCore/Threading/MainThread.h"

#include <QCoreApplication>
#include <QJSEngine>

namespace vondrel {

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Lives for the process, on the GUI thread whichever thread asks first.
    static NotificationCenter* center = [] {
        auto* made = new NotificationCenter;
        if (auto* app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return *center;
}

NotificationCenter* NotificationCenter::create(QQmlEngine*, QJSEngine*)
{
    auto* center = &defaultCenter();
    // Without this the QML engine would own the singleton and delete it, though C++ code still
    // uses it.
    QJSEngine::setObjectOwnership(center, QJSEngine::CppOwnership);
    return center;
}

void NotificationCenter::post(const QString& name, const QVariantMap& userInfo)
{
    if (isMainThread()) {
        emit posted(name, userInfo);
        return;
    }
    // Captured by value, because the caller's arguments may be gone when this runs.
    runOnMainThread(this, [this, name, userInfo] { emit posted(name, userInfo); });
}

} // namespace vondrel
