#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/Testing/SoundServerTest.h"
#include "Platform/Audio/Testing/SpokenScript.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "VondrelCore/Testing/PublicWhisper.h"
#include "VondrelMac/Capture/MacSystemAudioCapture.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace vondrel;

namespace {

class CapturedSpeech : public platform::testsupport::SoundServerTest {};

// What the default output plays, recorded as the program records a meeting's
// system audio (48 kHz mono), is transcribed by the public base checkpoint:
// the capture keeps the speech intact.
TEST_F(CapturedSpeech, SystemAudioRecordedByTheProgramIsTranscribedInItsWords)
{
    std::string skipped;
    const auto engine = testsupport::publicWhisperEngine("openai_whisper-base", &skipped);
    if (!engine)
        GTEST_SKIP() << skipped;
    std::vector<platform::testsupport::ScriptLine> lines;
    for (size_t i = 0; i < 6; ++i)
        lines.push_back({testsupport::meetingSentences()[8 + i], i % 2 ? "en-gb+f3" : "en-us", 1.0, i % 2 ? 0.6f : 1.0f});
    const auto script = platform::testsupport::speakScript(lines, {44100, 2});
    platform::testsupport::TemporaryFolder folder;
    platform::writeAudioFile(folder / "meeting.wav", script.audio, {"pcm_s16le"});

    MacSystemAudioCapture system(options_);
    system.start(folder / "recorded.wav");
    waitFor(play("vondrel_test_output", folder / "meeting.wav"));
    system.stop();

    const auto segments = engine->transcribe(folder / "recorded.wav", std::nullopt, std::string("en"));
    const double errorRate = platform::testsupport::wordErrorRate(script.text(), testsupport::joinedText(segments));
    std::cout << "openai_whisper-base, system audio recorded (" << script.audio.duration() << " s): word error rate " << errorRate
              << "\n";
    // Measured 0.145; the start of the recording against the playback varies.
    EXPECT_LE(errorRate, 0.25) << testsupport::joinedText(segments);
}

} // namespace
