/*
 * Runs the whole path of the recognizer for each model version: tiny models are served by a local
 * hub, downloaded, loaded and used to transcribe a scripted clip. The clip's level in each frame
 * selects a row of the joint's script, so the expected text, token times and confidences are known
 * beforehand. A second load then shows which files are requested again. The base URL is static
 * state of ModelRegistry, so it is set for each case and put back at the end of it.
 */
#include "ZerrantAudio/ASR/Parakeet/AsrManager.h"
#include "ZerrantAudio/Models/ModelRegistry.h"
#include "ZerrantAudio/Testing/ParakeetDecoderTinyModels.h"
#include "ZerrantAudio/Testing/ParakeetModelSetTinyModels.h"

#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Testing/PrivateUserFolders.h"
#include "Platform/Testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace zerrant {
namespace {

namespace fs = std::filesystem;
namespace decoders = testsupport::ParakeetDecoderTinyModels;
namespace frontEnds = testsupport::ParakeetModelSetTinyModels;


// This list and the next two run in parallel: entry i is the id, the vocabulary piece and the text
// reported in the timing. A piece without the word-start mark joins the one before it, so " lo"
// and "cal" read "local".
const std::vector<int64_t> scriptedTokens{21, 22, 23, 24, 25, 26, 27, 28};
const std::vector<std::string> scriptedPieces{"▁a", "▁lo", "cal", "▁first", "▁note", "▁on", "▁the", "▁desk"};
const std::vector<std::string> tokenTexts{" a", " lo", "cal", " first", " note", " on", " the", " desk"};
const std::string scriptedText = "a local first note on the desk";
constexpr int64_t clipFrames = 125; // 10 s
// The last of the eight tokens falls on frame 4 + 7 * 14 = 102, well inside the 125 frames of the
// clip.
constexpr int64_t firstFrame = 4;
constexpr int64_t spacing = 14;

std::string scriptedVocabularyJson()
{
    std::string json = R"({"0": "<unk>")";
    for (size_t i = 0; i < scriptedTokens.size(); ++i)
        json += ", \"" + std::to_string(scriptedTokens[i]) + "\": \"" + scriptedPieces[i] + "\"";
    return json + "}";
}

// Frame t of the clip has level t, which picks script row t.
std::vector<float> frameIndexClip()
{
    std::vector<float> clip(static_cast<size_t>(clipFrames * frontEnds::frameSamples));
    // The division drops the remainder, so all samples of a frame share one level.
    for (size_t i = 0; i < clip.size(); ++i)
        clip[i] = static_cast<float>(i / frontEnds::frameSamples);
    return clip;
}

TEST(ParakeetEndToEnd, EachVersionFetchedFromTheHubTranscribesAScriptedClipAndALaterLoadFetchesNothingAgain)
{
    const struct {
        const char* name;
        AsrModelVersion version;
        frontEnds::EncoderLayout layout;
    } cases[] = {
        {"v3", AsrModelVersion::v3, frontEnds::EncoderLayout::hiddenFirst},
        {"v3 with frames first", AsrModelVersion::v3, frontEnds::EncoderLayout::framesFirst},
        {"v2", AsrModelVersion::v2, frontEnds::EncoderLayout::hiddenFirst},
        {"tdtJa", AsrModelVersion::tdtJa, frontEnds::EncoderLayout::hiddenFirst},
        {"tdtCtc110m", AsrModelVersion::tdtCtc110m, frontEnds::EncoderLayout::hiddenFirst},
    };
    // nullopt stands for no value, so access tokens set on the machine running the tests play no
    // part.
    const platform::testsupport::ScopedEnvironment token1{"HF_TOKEN", std::nullopt};
    const platform::testsupport::ScopedEnvironment token2{"HUGGING_FACE_HUB_TOKEN", std::nullopt};
    const platform::testsupport::ScopedEnvironment token3{"HUGGINGFACEHUB_API_TOKEN", std::nullopt};
    const auto clip = frameIndexClip();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New folders and a new hub for each case, so a set fetched by an earlier case cannot
        // stand in for this download.
        const platform::testsupport::PrivateUserFolders userFolders;
        platform::testsupport::LoopbackHub hub;
        ModelRegistry::setBaseURL(hub.baseUrl());
        {
            // The parts are needed only until the repository is served. This scope closes before
            // the download starts.
            const platform::TemporaryFolder parts;
            frontEnds::Repository repository{scriptedVocabularyJson()};
            repository.decoder = decoders::writePredictionNetwork(parts.path(), decoderLayers(c.version));
            repository.joint = decoders::writeJoint(parts.path(), decoders::spelled(scriptedTokens, clipFrames, firstFrame, spacing),
                decoders::Joint::standard, encoderHiddenSize(c.version), blankId(c.version));
            repository.encoderLayout = c.layout;
            frontEnds::serveRepository(hub, c.version, repository);
        }

        const auto models = AsrModels::downloadAndLoad(std::nullopt, std::nullopt, c.version);
        const fs::path loadedFrom = models.preprocessor().url();
        EXPECT_TRUE(loadedFrom.string().starts_with(userFolders.root().string())) << loadedFrom;
        EXPECT_GT(hub.requestCount(), 0u);

        const auto manager = AsrManager::make(ASRConfig::defaultConfig(), models);
        EXPECT_EQ(manager->decoderLayerCount(), decoderLayers(c.version));
        // The state needs as many layers as the loaded decoder, so its size comes from the manager
        // and not from a constant.
        TdtDecoderState state(manager->decoderLayerCount());
        const auto result = manager->transcribe(clip, state);
        EXPECT_EQ(result.text, scriptedText);
        EXPECT_DOUBLE_EQ(result.duration, 10.0);
        EXPECT_FLOAT_EQ(result.confidence, 0.9f);
        ASSERT_TRUE(result.tokenTimings);
        ASSERT_EQ(result.tokenTimings->size(), scriptedTokens.size());
        for (size_t i = 0; i < scriptedTokens.size(); ++i) {
            const auto& timing = (*result.tokenTimings)[i];
            // Token 2 is on frame 4 + 2 * 14 = 32, so it starts at 32 * 0.08 = 2.56 s and ends one
            // frame later, at 2.64 s.
            const double start = static_cast<double>(firstFrame + static_cast<int64_t>(i) * spacing) * 0.08;
            EXPECT_EQ(timing.tokenId, scriptedTokens[i]);
            EXPECT_EQ(timing.token, tokenTexts[i]) << i;
            EXPECT_NEAR(timing.startTime, start, 1e-9) << i;
            EXPECT_NEAR(timing.endTime, start + 0.08, 1e-9) << i;
            EXPECT_FLOAT_EQ(timing.confidence, 0.9f) << i;
        }

        // Only the 110M set's CTC head, absent from the hub, is asked for again.
        const std::string headRepository = "parakeet-ctc-110m-coreml";
        const auto requests = hub.requestCount();
        const auto headRequests = hub.requestsFor(headRepository);
        const auto again = AsrModels::downloadAndLoad(std::nullopt, std::nullopt, c.version);
        // All new requests must concern the CTC head. For the versions other than tdtCtc110m the
        // next check allows none of those either, so their second load makes no request at all.
        EXPECT_EQ(hub.requestCount() - requests, hub.requestsFor(headRepository) - headRequests);
        EXPECT_EQ(hub.requestsFor(headRepository) > headRequests, c.version == AsrModelVersion::tdtCtc110m);
        EXPECT_EQ(again.preprocessor().url(), loadedFrom);
        ModelRegistry::setBaseURL(std::nullopt);
    }
}

} // namespace
} // namespace zerrant
