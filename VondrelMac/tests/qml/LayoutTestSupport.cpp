/*
 * Gives a layout test control over two things the window cannot offer it: the library and settings
 * as they are stored, and the animations' clock. The library helpers all take the folder from the
 * library area, so they work on the same file the program would load, while what the program holds
 * in memory stays unchanged. The clock is owned here and goes through install, any number of steps
 * and uninstall, and the destructor completes that sequence when a test has not.
 */
#include "VondrelMac/tests/qml/LayoutTestSupport.h"

#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Records/LibraryContents.h"
#include "VondrelCore/Onboarding/OnboardingFlow.h"
#include "VondrelMac/Library/LibraryFile.h"
#include "VondrelMac/Onboarding/OnboardingArea.h"
#include "VondrelMac/Recording/RecordingArea.h"
#include "VondrelMac/State/AppState.h"
#include "VondrelMac/tests/qml/RecordingsTestSupport.h"

#include <QAnimationDriver>
#include <QStringList>

#include <filesystem>

namespace vondrel {

// An animation clock that moves only when told.
class SteppedAnimationDriver : public QAnimationDriver {
public:
    qint64 elapsed() const override { return now_; }
    void step(int milliseconds)
    {
        // The time moves before advance(), because Qt reads elapsed() during that call. Two steps
        // of 16 show the animations 16 and then 32.
        now_ += milliseconds;
        advance();
    }

private:
    qint64 now_ = 0;
};

// Defined where SteppedAnimationDriver is complete, which the unique_ptr needs to delete it; the
// header only declares the type.
LayoutTestSupport::~LayoutTestSupport() { releaseAnimations(); }

void LayoutTestSupport::holdAnimations()
{
    // A second hold replaces the first with a clock that starts again at 0.
    releaseAnimations();
    clock_ = std::make_unique<SteppedAnimationDriver>();
    clock_->install();
}

void LayoutTestSupport::stepAnimations(int milliseconds)
{
    if (clock_)
        clock_->step(milliseconds);
}

void LayoutTestSupport::releaseAnimations()
{
    if (clock_)
        clock_->uninstall();
    clock_.reset();
}

LayoutTestSupport::LayoutTestSupport(AppState& state, std::shared_ptr<SettingsStore> settings, QObject* parent)
    : QObject(parent)
    , state_(state)
    , settings_(std::move(settings))
{
    // Finishing onboarding keeps the test's recordings folder rather than
    // moving the library to the user's documents.
    state_.onboarding().flow().setSelectedStorageURL(state_.library().recordingsDirectory());
}

QString LayoutTestSupport::addRecordingToLibraryFile(const QString& title)
{
    const auto folder = state_.library().recordingsDirectory();
    // When the read yields nothing, the list starts empty and the write creates a library with
    // just the new recording.
    auto contents = LibraryFile::read(folder).value_or(LibraryContents{});
    const auto id = platform::Uuid::random();
    contents.recordings.push_back(RecordingsTestSupport::entry(id, title));
    LibraryFile::write(folder, contents);
    return QString::fromStdString(id.toString());
}

bool LayoutTestSupport::fileExists(const QString& path) const
{
    return !path.isEmpty() && std::filesystem::exists(path.toStdString());
}

QStringList LayoutTestSupport::libraryFileRecordingIDs() const
{
    QStringList ids;
    if (const auto contents = LibraryFile::read(state_.library().recordingsDirectory()))
        for (const auto& recording : contents->recordings)
            ids << QString::fromStdString(recording.id.toString());
    return ids;
}

QString LayoutTestSupport::storedSetting(const QString& key) const
{
    return QString::fromStdString(settings_->string(key.toStdString()).value_or(""));
}

void LayoutTestSupport::announceRecording(bool isRecording)
{
    RecordingArea& recording = state_.recording();
    if (!isRecording)
        recording.setLiveRecordingID(std::nullopt);
    else if (!recording.liveRecordingID())
        recording.setLiveRecordingID(state_.library().activeRecordingID());
    // Set last, so that code reacting to the flag finds the live id already filled in or cleared.
    recording.setIsRecording(isRecording);
}

} // namespace vondrel
