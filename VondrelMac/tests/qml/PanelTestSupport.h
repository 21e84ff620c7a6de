#pragma once

#include "VondrelMac/Playback/PlaybackController.h"
#include "VondrelMac/tests/Playback/FakeAudioPlayer.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <vector>

namespace vondrel {

class AppState;

// What the transcript panel's tests set up: turns by speaker and start,
// speaker names, real audio files of a given length, and the program's
// player, which is the real one unless a test asks for a fake that records
// what it was asked.
class PanelTestSupport : public QObject {
    Q_OBJECT
public:
    PanelTestSupport();

    void attach(AppState& state);
    // The program's player: the fake while one is asked for, else the real one.
    PlaybackController::PlayerFactory playerFactory();

    // Appends a turn to the recording's transcript; returns its id.
    Q_INVOKABLE QString addTurn(const QString& recordingID, qint64 speaker, double startSec, const QString& text);
    Q_INVOKABLE void setSpeakerName(const QString& recordingID, qint64 speaker, const QString& name);
    // A silent WAV file `seconds` long becomes the recording's audio file.
    Q_INVOKABLE void giveAudioFile(const QString& recordingID, double seconds);
    // Fake players `duration` seconds long from now on (false: the real one).
    Q_INVOKABLE void useFakePlayer(bool fake, double duration = 60);
    // How many fake players were opened, and what the last one was asked.
    Q_INVOKABLE int fakeOpens() const { return int(fakes_.opened.size()); }
    Q_INVOKABLE QString fakeFile() const;
    Q_INVOKABLE double fakePosition() const;
    Q_INVOKABLE int fakePlays() const;
    // Moves the last fake player on, as playing would.
    Q_INVOKABLE void moveFakePlayer(double seconds);
    // Lets go of the player, the fakes and the files written here.
    Q_INVOKABLE void reset();

private:
    AppState* state_ = nullptr;
    bool fake_ = false;
    test::FakeAudioPlayers fakes_;
    std::vector<std::filesystem::path> files_;
};

} // namespace vondrel
