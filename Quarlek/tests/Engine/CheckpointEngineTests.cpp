/*
 * Compares whole transcriptions from a public-layout checkpoint with those from a TorchScript
 * folder of the same weights, the reference for what is right. The transcribe helpers run the same
 * audio and options and report whether the checkpoint decoder did the work, so that a match cannot
 * come from both runs using the same stages. Engines are created with load off, and the stages
 * load when a transcription needs them. The tests cover a local folder, an unload followed by a
 * reload, and a download followed by offline use.
 */
#include "Quarlek/Engine/Quarlek.h"

#include "Quarlek/Testing/LoopbackModelHub.h"
#include "Quarlek/Testing/WhisperCheckpointFiles.h"
#include "Quarlek/Testing/WhisperTestTokenizer.h"

#include "Quarlek/Encoding/CheckpointAudioEncoder.h"
#include "Quarlek/Encoding/CheckpointFeatureExtractor.h"
#include "Quarlek/TextDecoder/CheckpointTextDecoder.h"

#include "Platform/Net/Testing/RefuseEveryRequest.h"
#include "Platform/Net/Testing/ScopedRequestHook.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace quarlek;
using namespace quarlek::testsupport;
namespace fs = std::filesystem;

namespace {

// The TorchScript folder of the checkpoint's weights with the same tokenizer beside it.
fs::path torchScriptModelFolder(const fs::path& folder)
{
    // A recursive copy creates the target folder itself, but its parent must already exist.
    fs::copy(WhisperCheckpointFiles::torchScriptFolder(), folder, fs::copy_options::recursive);
    // The unnamed stream closes at the end of this statement, so the tokenizer is on disk before
    // the path is returned.
    std::ofstream(folder / "tokenizer.json", std::ios::binary) << whisperTestTokenizerJson();
    return folder;
}

TranscriptionResults transcribe(Quarlek& engine, bool& ranOnCheckpoint)
{
    auto audio = WhisperCheckpointFiles::audio("tone");
    const auto noise = WhisperCheckpointFiles::audio("noise");
    // Ten seconds of noise after the 30-second tone push the audio into a second window.
    audio.insert(audio.end(), noise.begin(), noise.begin() + 10 * 16000);
    // Random weights produce text that quality thresholds could reject, so the thresholds are
    // switched off. The fixed language leaves out detection, and the sample length keeps decoding
    // short.
    const auto results = engine.transcribe(audio,
        DecodingOptions{.language = "en", .sampleLength = 20, .wordTimestamps = true,
            .compressionRatioThreshold = std::nullopt, .logProbThreshold = std::nullopt,
            .firstTokenLogProbThreshold = std::nullopt, .noSpeechThreshold = std::nullopt});
    // Read after the run, because the stages are not loaded before it. The cast gives null for a
    // decoder of another type.
    ranOnCheckpoint = dynamic_cast<CheckpointTextDecoder*>(engine.textDecoder().get()) != nullptr;
    return results;
}

TranscriptionResults transcribe(const fs::path& modelFolder, bool& ranOnCheckpoint)
{
    auto engine = Quarlek::create(QuarlekConfig{.modelFolder = modelFolder.string(), .verbose = false, .load = false});
    return transcribe(*engine, ranOnCheckpoint);
}

// A failed ASSERT returns from this helper only, and the calling test carries on. The size checks
// come before the loops because those index both sides with the same counter.
void expectSameTranscription(const TranscriptionResults& got, const TranscriptionResults& expected)
{
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(expected.size(), 1u);
    const auto segments = got[0]->segments.get();
    const auto expectedSegments = expected[0]->segments.get();
    ASSERT_EQ(segments.size(), expectedSegments.size());
    ASSERT_GE(segments.size(), 2u);
    size_t words = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(segments[i].tokens, expectedSegments[i].tokens);
        EXPECT_FLOAT_EQ(segments[i].start, expectedSegments[i].start);
        EXPECT_FLOAT_EQ(segments[i].end, expectedSegments[i].end);
        // The words are optional, so both sides are checked before they are dereferenced.
        ASSERT_TRUE(segments[i].words && expectedSegments[i].words);
        ASSERT_EQ(segments[i].words->size(), expectedSegments[i].words->size());
        words += segments[i].words->size();
        for (size_t w = 0; w < segments[i].words->size(); ++w) {
            EXPECT_EQ((*segments[i].words)[w].word, (*expectedSegments[i].words)[w].word);
            // Word times may differ by a millisecond, since the two sets of stages compute them
            // separately; tokens and text must match exactly.
            EXPECT_NEAR((*segments[i].words)[w].start, (*expectedSegments[i].words)[w].start, 1e-3);
            EXPECT_NEAR((*segments[i].words)[w].end, (*expectedSegments[i].words)[w].end, 1e-3);
        }
    }
    EXPECT_GE(words, 2u); // the random weights speak few words; their timings are compared above
    EXPECT_EQ(got[0]->text.get(), expected[0]->text.get());
}

} // namespace

// A folder in the public checkpoint layout transcribes through the engine
// as the TorchScript folder of the same weights does: the same segments,
// tokens and word timings over two windows.
TEST(CheckpointEngine, TranscribesAsTheTorchScriptFolderOfTheSameWeights)
{
    platform::testsupport::TemporaryFolder folder;
    // Both flags start at the opposite of what is expected, so the checks pass only if transcribe
    // has set them.
    bool checkpointStages = false, torchScriptStages = true;
    const auto got = transcribe(WhisperCheckpointFiles::writeCheckpoint(folder.path() / "checkpoint"), checkpointStages);
    const auto expected = transcribe(torchScriptModelFolder(folder.path() / "torchscript"), torchScriptStages);
    EXPECT_TRUE(checkpointStages);
    EXPECT_FALSE(torchScriptStages);
    expectSameTranscription(got, expected);
}

// An unload lets the checkpoint's weights go with its stages; the next
// transcription loads it again and decodes as before.
TEST(CheckpointEngine, AnUnloadLetsTheWeightsGoAndTheNextRunLoadsThemAgain)
{
    platform::testsupport::TemporaryFolder folder;
    auto engine = Quarlek::create(QuarlekConfig{
        .modelFolder = WhisperCheckpointFiles::writeCheckpoint(folder.path() / "checkpoint").string(), .verbose = false, .load = false});
    bool checkpointStages = false;
    const auto first = transcribe(*engine, checkpointStages);
    ASSERT_TRUE(checkpointStages);
    // A weak pointer does not keep the decoder alive, so its expiry shows that the engine and its
    // other stages hold no reference either. A shared pointer here would defeat the check.
    const std::weak_ptr<TextDecoding> used = engine->textDecoder();
    engine->unloadModels();
    EXPECT_TRUE(used.expired());
    // The cast gives null both for an empty pointer and for a stage of another type, so either
    // state after the unload is accepted.
    EXPECT_EQ(dynamic_cast<CheckpointAudioEncoder*>(engine->audioEncoder().get()), nullptr);
    EXPECT_EQ(dynamic_cast<CheckpointFeatureExtractor*>(engine->featureExtractor().get()), nullptr);
    // Cleared so that the final check speaks for the second run and not the first.
    checkpointStages = false;
    expectSameTranscription(transcribe(*engine, checkpointStages), first);
    EXPECT_TRUE(checkpointStages);
}

// Choosing "openai_whisper-base" in a fresh download base fetches the public
// checkpoint's five files from the Hub and transcribes with them; a second
// start uses them with every request refused.
TEST(CheckpointEngine, DownloadsThePublicCheckpointOnceAndThenWorksOffline)
{
    platform::testsupport::TemporaryFolder folder;
    bool checkpointStages = false, torchScriptStages = true;
    const auto expected = transcribe(torchScriptModelFolder(folder.path() / "torchscript"), torchScriptStages);
    const fs::path base = folder.path() / "base";
    // The repository name "openai/whisper-base" becomes two folder levels below "models" in the
    // download base.
    const fs::path downloaded = base / "models" / "openai" / "whisper-base";
    {
        // The hub lives only in this block, so it is gone before the second start. The engine is
        // declared after it and is destroyed first.
        LoopbackModelHub hub;
        hub.addFolder("openai/whisper-base", WhisperCheckpointFiles::writeCheckpoint(folder.path() / "served"));
        // An extra file in the repository shows that only the needed files are fetched.
        hub.add("openai/whisper-base", "README.md", "not fetched");
        const auto engine = Quarlek::create(QuarlekConfig{.model = "openai_whisper-base", .downloadBase = base, .load = false});
        EXPECT_EQ(engine->modelFolder(), downloaded);
        EXPECT_FALSE(fs::exists(downloaded / "README.md"));
        expectSameTranscription(transcribe(*engine, checkpointStages), expected);
        EXPECT_TRUE(checkpointStages);
    }
    // Held here as well as by the hook, so that its count can be read at the end.
    auto refuse = std::make_shared<platform::testsupport::RefuseEveryRequest>();
    platform::testsupport::ScopedRequestHook offline(refuse);
    const auto engine = Quarlek::create(QuarlekConfig{.model = "openai_whisper-base", .downloadBase = base, .load = false});
    EXPECT_EQ(engine->modelFolder(), downloaded);
    checkpointStages = false;
    expectSameTranscription(transcribe(*engine, checkpointStages), expected);
    EXPECT_TRUE(checkpointStages);
    // Matching text alone would not rule out a request that was refused and then worked around; a
    // count of 0 shows that none was tried.
    EXPECT_EQ(refuse->asked.load(), 0);
}
