#pragma once

#include "VondrelMac/Updates/Updater.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;

namespace vondrel {

// What the "Check for Updates…" item shows: whether a check can start now,
// mirrored from the updater it owns.
class CheckForUpdatesViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

public:
    // No default constructor: QML would make a view model of its own with
    // one rather than ask create().
    explicit CheckForUpdatesViewModel(QObject* parent);

    // QML's instance: the view model the program provided to `engine`.
    static CheckForUpdatesViewModel* create(QQmlEngine* engine, QJSEngine*);

    bool canCheckForUpdates() const { return canCheckForUpdates_; }
    // Owns the updater (made unstarted) and follows its flag from now on,
    // starting with its current value.
    void setUpdaterController(std::unique_ptr<Updater> updater);
    Updater* updaterController() const { return updater_.get(); }

    Q_INVOKABLE void checkForUpdates();

signals:
    void canCheckForUpdatesChanged();

private:
    void setCanCheckForUpdates(bool value);

    bool canCheckForUpdates_ = false;
    std::unique_ptr<Updater> updater_;
};

} // namespace vondrel
