/*
 * Passes QML's request for a check to the owned updater and mirrors the updater's flag for the
 * menu item. Until an updater is set, a request does nothing.
 */
#include "VondrelMac/Updates/CheckForUpdatesViewModel.h"

#include "VondrelCore/Qml/QmlSingletonInstances.h"

namespace vondrel {

CheckForUpdatesViewModel::CheckForUpdatesViewModel(QObject* parent)
    : QObject(parent)
{
}

static_assert(!std::is_default_constructible_v<CheckForUpdatesViewModel>,
    "QML would make its own view model rather than call create()");

CheckForUpdatesViewModel* CheckForUpdatesViewModel::create(QQmlEngine* engine, QJSEngine*)
{
    return QmlSingletonInstances::instance<CheckForUpdatesViewModel>(engine);
}

void CheckForUpdatesViewModel::setUpdaterController(std::unique_ptr<Updater> updater)
{
    updater_ = std::move(updater);
    if (!updater_)
        return;
    // The signal carries no value, so the flag is read from the updater each time. Replacing the
    // updater destroys the old one, and its connection goes with it.
    connect(updater_.get(), &Updater::canCheckForUpdatesChanged, this,
        [this] { setCanCheckForUpdates(updater_->canCheckForUpdates()); });
    setCanCheckForUpdates(updater_->canCheckForUpdates());
}

void CheckForUpdatesViewModel::checkForUpdates()
{
    if (updater_)
        updater_->checkForUpdates();
}

void CheckForUpdatesViewModel::setCanCheckForUpdates(bool value)
{
    // The updater may signal without a change, for example when started twice; QML hears only of
    // real ones.
    if (canCheckForUpdates_ == value)
        return;
    canCheckForUpdates_ = value;
    emit canCheckForUpdatesChanged();
}

} // namespace vondrel
