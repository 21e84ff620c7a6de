/*
 * Holds the updater and mirrors its can-check flag in a property of its own, which changes and
 * signals only through setCanCheckForUpdates.
 */
#include "VondrelMac/App/CheckForUpdatesViewModel.h"

namespace vondrel {

CheckForUpdatesViewModel::CheckForUpdatesViewModel(QObject* parent)
    : QObject(parent)
{
}

void CheckForUpdatesViewModel::setUpdaterController(std::unique_ptr<Updater> updater)
{
    updater_ = std::move(updater);
    if (!updater_)
        return;
    connect(updater_.get(), &Updater::canCheckForUpdatesChanged, this,
        [this] { setCanCheckForUpdates(updater_->canCheckForUpdates()); });
    // The signal reports later changes only, so the state the updater already has is read once
    // here.
    setCanCheckForUpdates(updater_->canCheckForUpdates());
}

void CheckForUpdatesViewModel::checkForUpdates()
{
    if (updater_)
        updater_->checkForUpdates();
}

void CheckForUpdatesViewModel::setCanCheckForUpdates(bool value)
{
    if (canCheckForUpdates_ == value)
        return;
    canCheckForUpdates_ = value;
    emit canCheckForUpdatesChanged();
}

} // namespace vondrel
