/*
 * Turns a blocking account query into a status that the GUI can observe. A refresh moves to the
 * main thread if needed, starts a worker that asks the resolver, and posts the translated answer
 * back to the main thread. The worker list and the status are touched on the main thread only,
 * which is why they need no lock. The default resolver derives its answer from the configured
 * folder's presence and access rights.
 */
#include "VondrelCore/Cloud/CloudKitSync.h"

#include "VondrelCore/Cloud/CloudFolder.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelCore/Threading/MainThread.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace vondrel {

std::string CloudKitSync::Status::label() const
{
    switch (kind) {
    case Kind::unknown: return "Checking iCloud status…";
    case Kind::ok: return "iCloud connected";
    case Kind::signedOut: return "Sign in to iCloud to sync recordings";
    case Kind::restricted: return "iCloud access restricted on this device";
    case Kind::temporarilyUnavailable: return "iCloud temporarily unavailable";
    case Kind::error: return "iCloud error: " + message;
    }
    return {};
}

CloudKitSync::DefaultAccountResolver::DefaultAccountResolver()
    : DefaultAccountResolver(std::make_shared<SettingsStore>())
{
}

CloudKitSync::DefaultAccountResolver::DefaultAccountResolver(std::shared_ptr<const SettingsStore> settings)
    : settings_(std::move(settings))
{
}

CKAccountStatus CloudKitSync::DefaultAccountResolver::accountStatus()
{
    const auto folder = CloudFolder::configured(*settings_);
    if (!folder)
        return CKAccountStatus::noAccount;
    // With an error code, a failed lookup makes the check false instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_directory(*folder, error))
        // Set up, but not there now: an unmounted drive, say.
        return CKAccountStatus::temporarilyUnavailable;
    // A directory needs execute permission as well, or the entries in it cannot be reached.
    if (::access(folder->c_str(), R_OK | W_OK | X_OK) != 0)
        return CKAccountStatus::restricted;
    return CKAccountStatus::available;
}

CloudKitSync::CloudKitSync(std::shared_ptr<AccountResolver> resolver, QObject* parent)
    : QObject(parent)
    , resolver_(std::move(resolver))
{
}

// Workers capture `this`, so they must end before the members go away. Joining waits for a
// resolver call in progress and can block for as long as that takes.
CloudKitSync::~CloudKitSync()
{
    // Answers still on their way are dropped with this object.
    for (auto& worker : workers_)
        worker.join();
}

CloudKitSync::Status CloudKitSync::statusFor(CKAccountStatus answer)
{
    switch (answer) {
    case CKAccountStatus::couldNotDetermine: return Status::error("could not determine");
    case CKAccountStatus::available: return Status::ok();
    case CKAccountStatus::restricted: return Status::restricted();
    case CKAccountStatus::noAccount: return Status::signedOut();
    case CKAccountStatus::temporarilyUnavailable: return Status::temporarilyUnavailable();
    }
    // Reached by a value outside the enumerators, which the enum's fixed underlying type allows.
    return Status::error("unknown CKAccountStatus");
}

void CloudKitSync::refresh() { refresh({}); }

void CloudKitSync::refresh(std::function<void()> finished)
{
    if (!isMainThread()) {
        runOnMainThread(this, [this, finished = std::move(finished)]() mutable { refresh(std::move(finished)); });
        return;
    }
    // Finished workers are dropped here; otherwise the list would grow with every refresh.
    std::erase_if(workers_, [](const platform::Task& worker) { return worker.isFinished(); });
    // The worker holds its own reference to the resolver and uses `this` only for the trip back to
    // the main thread.
    workers_.emplace_back(
        [this, resolver = resolver_, finished = std::move(finished)] {
            Status answer;
            // An exception must not leave the worker's function, and `finished` is owed a call
            // even after a failure.
            try {
                answer = statusFor(resolver->accountStatus());
            } catch (const std::exception& error) {
                answer = Status::error(error.what());
            } catch (...) {
                answer = Status::error("unknown error");
            }
            // The status is set first, so both `finished` and receivers of refreshFinished already
            // read the new one.
            runOnMainThread(this, [this, answer, finished] {
                setStatus(answer);
                if (finished)
                    finished();
                emit refreshFinished();
            });
        },
        "CloudKitSync.refresh");
}

void CloudKitSync::setStatus(Status status)
{
    // Receivers of this signal can still read the old status; those of statusChanged read the new
    // one.
    emit statusAboutToChange();
    status_ = std::move(status);
    emit statusChanged();
}

} // namespace vondrel
