/*
 * Observes a Qt Quick window by running a local event loop while its frameSwapped signal arrives,
 * and lists what keeps it animating. Each query first finds the window behind an item or window,
 * and gives its own failure value when there is none. Waiting for a frame requests one, while
 * counting frames only listens, so that the count reflects the window's own activity.
 */
#include "VondrelCore/Testing/FrameWaiter.h"

#include <QEventLoop>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace vondrel::testsupport {

namespace {

// A null target, an object of another kind and an item not placed in a window all give null.
QQuickWindow* windowOf(QObject* target)
{
    if (auto* window = qobject_cast<QQuickWindow*>(target))
        return window;
    if (auto* item = qobject_cast<QQuickItem*>(target))
        return item->window();
    return nullptr;
}

// "Spinner_QMLTYPE_12" and "Spinner" alike read "Spinner".
QString typeName(const QObject* object)
{
    QString name = QString::fromLatin1(object->metaObject()->className());
    if (const auto cut = name.indexOf(QLatin1String("_QML")); cut > 0)
        name.truncate(cut);
    // An object name is added in quotes, as in Spinner"busy", to tell objects of one type apart.
    if (!object->objectName().isEmpty())
        name += QLatin1Char('"') + object->objectName() + QLatin1Char('"');
    return name;
}

bool runs(const QObject* object)
{
    // Types are matched by class name up the inheritance chain, so a derived animation is
    // recognised without Qt's private headers. A timer counts only while it repeats, because a
    // single shot ends by itself.
    for (const QMetaObject* base = object->metaObject(); base; base = base->superClass()) {
        const QByteArray name = base->className();
        if (name == "QQuickAbstractAnimation")
            return object->property("running").toBool();
        if (name == "QQmlTimer")
            return object->property("running").toBool() && object->property("repeat").toBool();
    }
    return false;
}

} // namespace

bool FrameWaiter::rendered(QObject* target, int timeoutMs)
{
    QQuickWindow* window = windowOf(target);
    if (!window)
        return false;
    QEventLoop loop;
    bool swapped = false;
    // The render thread swaps; the loop's thread hears of it.
    const auto connection = connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        swapped = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // Requested once the listener and the timeout are in place, so the resulting frame cannot slip
    // by unseen. Whichever comes first ends the loop, and swapped tells which it was.
    window->update();
    loop.exec();
    disconnect(connection);
    return swapped;
}

int FrameWaiter::framesWithin(QObject* target, int periodMs)
{
    QQuickWindow* window = windowOf(target);
    if (!window)
        return -1;
    QEventLoop loop;
    int frames = 0;
    const auto connection = connect(window, &QQuickWindow::frameSwapped, &loop, [&] { ++frames; });
    QTimer::singleShot(periodMs, &loop, &QEventLoop::quit);
    // Frames do not end this loop; it runs for the full period.
    loop.exec();
    disconnect(connection);
    return frames;
}

QStringList FrameWaiter::runningAnimations(QObject* target) const
{
    QStringList found;
    QQuickWindow* window = windowOf(target);
    if (!window)
        return found;
    const auto objects = window->findChildren<QObject*>();
    for (QObject* object : objects) {
        if (!runs(object))
            continue;
        QString path = typeName(object);
        // Parents are put in front from the inside out and the window is left out, giving for
        // example "Page > Spinner > QQuickNumberAnimation".
        for (QObject* parent = object->parent(); parent && parent != window; parent = parent->parent())
            path = typeName(parent) + QLatin1String(" > ") + path;
        found.push_back(path);
    }
    return found;
}

void FrameWaiter::dispose(QObject* window)
{
    // Pointers to the window or its children dangle after this; null is accepted and does nothing.
    delete window;
}

} // namespace vondrel::testsupport
