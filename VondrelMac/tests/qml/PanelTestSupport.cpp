/*
 * Seeds an AppState's library with turns, speaker names and silent audio for QML tests, and picks
 * the player that playback opens. Each library change copies a whole map out, edits the copy and
 * sets it back. attach() must come before any call that reaches the library or playback, because
 * state_ starts null; playerFactory() needs only the fake's state and can be handed out earlier.
 */
#include "VondrelMac/tests/qml/PanelTestSupport.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Playback/PlaybackArea.h"
#include "VondrelMac/Playback/QtAudioPlayer.h"
#include "VondrelMac/State/AppState.h"

namespace vondrel {

namespace fs = std::filesystem;
using platform::Uuid;

PanelTestSupport::PanelTestSupport()
{
    // Before the first player: as the program chooses it.
    QtAudioPlayer::chooseBackend();
}

void PanelTestSupport::attach(AppState& state)
{
    state_ = &state;
}

PlaybackController::PlayerFactory PanelTestSupport::playerFactory()
{
    // fake_ is read at each open, so a switch affects the next player, not one already open. The
    // lambda holds `this`, so this object must outlive the factory.
    return [this](const fs::path& file) -> std::unique_ptr<AudioPlayer> {
        if (fake_)
            return fakes_.open(file);
        return std::make_unique<QtAudioPlayer>(file);
    };
}

QString PanelTestSupport::addTurn(const QString& recordingID, qint64 speaker, double startSec, const QString& text)
{
    auto& library = state_->library();
    auto transcripts = library.transcriptByRecording();
    const Uuid id = Uuid::random();
    // The ID must parse as a UUID. The turn goes last whatever its startSec, so callers add turns
    // in the order they want.
    transcripts[Uuid::fromString(recordingID.toStdString()).value()].push_back({id, TranscriptTurn::speakerLabelFor(speaker),
        speaker, TranscriptTurn::timestampFor(startSec), startSec, text.toStdString(), false});
    library.setTranscriptByRecording(std::move(transcripts));
    return QString::fromStdString(id.toString());
}

void PanelTestSupport::setSpeakerName(const QString& recordingID, qint64 speaker, const QString& name)
{
    auto& library = state_->library();
    auto names = library.speakerNamesByRecording();
    names[Uuid::fromString(recordingID.toStdString()).value()][speaker] = name.toStdString();
    library.setSpeakerNamesByRecording(std::move(names));
}

void PanelTestSupport::giveAudioFile(const QString& recordingID, double seconds)
{
    auto& library = state_->library();
    // A second call for the same recording reuses this path and lists it twice in files_.
    const fs::path file = library.recordingsDirectory() / ("panel-" + recordingID.toStdString() + ".wav");
    fs::create_directories(file.parent_path());
    constexpr double rate = 16000;
    // Mono, so 2.5 seconds gives 40000 frames; a fraction of a frame is cut off.
    platform::writeAudioFile(file, platform::AudioBuffer(platform::AudioFormat{rate, 1}, int64_t(seconds * rate)),
        {"pcm_s16le", 0, "wav"});
    files_.push_back(file);
    auto files = library.recordingURLByDisplay();
    files[Uuid::fromString(recordingID.toStdString()).value()] = file;
    library.setRecordingURLByDisplay(std::move(files));
}

void PanelTestSupport::useFakePlayer(bool fake, double duration)
{
    fake_ = fake;
    fakes_.duration = duration;
}

QString PanelTestSupport::fakeFile() const
{
    return fakes_.opened.empty() ? QString() : QString::fromStdString(fakes_.opened.back()->file.string());
}

double PanelTestSupport::fakePosition() const
{
    // -1 tells "no fake opened" from a fake standing at 0.
    return fakes_.opened.empty() ? -1 : fakes_.opened.back()->position;
}

int PanelTestSupport::fakePlays() const
{
    return fakes_.opened.empty() ? 0 : fakes_.opened.back()->plays;
}

void PanelTestSupport::moveFakePlayer(double seconds)
{
    if (!fakes_.opened.empty())
        fakes_.opened.back()->position = seconds;
}

void PanelTestSupport::reset()
{
    // Playback lets go first, before the fakes are dropped and the files deleted.
    state_->playback().release();
    state_->playback().setPlaybackDuration(0);
    state_->library().clearRenameTarget();
    state_->library().setSpeakerNamesByRecording({});
    fake_ = false;
    fakes_ = {};
    // The list is emptied up front, and the error code keeps an already removed file from
    // throwing.
    for (const auto& file : std::exchange(files_, {})) {
        std::error_code ignored;
        fs::remove(file, ignored);
    }
}

} // namespace vondrel
