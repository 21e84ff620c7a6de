/*
 * Checks how an engine is set up: where its model folder comes from, which configuration makes it
 * prewarm or load, and what state, log lines, timings and held models each step leaves behind. One
 * intact model folder is written for the whole suite, and tests that damage or download models
 * work in a scratch folder of their own. Two views recur: the state changes heard by a callback,
 * and a list telling which of three stages hold a model. Some tests carry one engine through
 * several steps, so their later checks depend on what earlier steps left.
 */
#include "Quarlek/Encoding/AudioEncoder.h"
#include "Quarlek/Encoding/FeatureExtractor.h"
#include "Quarlek/Engine/Quarlek.h"
#include "Quarlek/LogitsFilters/SuppressTokensFilter.h"
#include "Quarlek/Models/ModelFiles.h"
#include "Quarlek/Support/WhisperError.h"
#include "Quarlek/Testing/QuarlekLogLines.h"
#include "Quarlek/TextDecoder/TextDecoder.h"

#include "Quarlek/Testing/TinyModelFolder.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Net/Testing/RefuseEveryRequest.h"
#include "Platform/Net/Testing/ScopedRequestHook.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quarlek;
using namespace quarlek::testsupport;
namespace fs = std::filesystem;

namespace {

using Change = std::pair<std::optional<ModelState>, ModelState>;

// The lines the recogniser logs while the fixture lives; set-up may change
// the level, the capture puts the old one back.
struct LogLines {
    // Declared before the capture, which refers to it, and so destroyed after it.
    std::vector<std::string> lines;
    testsupport::QuarlekLogLines capture{lines};

    bool has(const std::string& text) const { return std::find(lines.begin(), lines.end(), text) != lines.end(); }
    bool anyStartsWith(const std::string& prefix) const
    {
        // Searching backwards from position 0 can only match at the start of the line, so this
        // tests the prefix without scanning the rest.
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    }
};

class EngineSetupTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new platform::testsupport::TemporaryFolder;
        TinyModelFolder::write(modelFolder(), DecoderTestModel{.script = {50257}});
    }
    static void TearDownTestSuite() { delete folder_; }
    static fs::path modelFolder() { return folder_->path() / "openai_whisper-base"; }

    // The engine's stages as their own classes, to see whether they hold a model.
    static std::vector<bool> stagesHoldModels(const Quarlek& engine)
    {
        // In the order features, encoder, decoder, so {true, false, true} means only the encoder
        // holds nothing. The casts are to references and throw std::bad_cast if a stage is of
        // another class.
        return {dynamic_cast<FeatureExtractor&>(*engine.featureExtractor()).model.has_value(),
            dynamic_cast<AudioEncoder&>(*engine.audioEncoder()).model.has_value(),
            dynamic_cast<TextDecoder&>(*engine.textDecoder()).model.has_value()};
    }
    static std::vector<Change>& observe(Quarlek& engine, std::vector<Change>& changes)
    {
        // Appends to the caller's own vector, so clearing it between steps leaves just the changes
        // of the next step. The vector must still exist whenever the engine reports.
        engine.setModelStateCallback([&](std::optional<ModelState> from, ModelState to) { changes.emplace_back(from, to); });
        return changes;
    }

    // New for each test, unlike the shared model folder, so tests can write here freely.
    platform::testsupport::TemporaryFolder scratch;

private:
    static inline platform::testsupport::TemporaryFolder* folder_ = nullptr;
};

const std::vector<bool> kAllLoaded{true, true, true};
const std::vector<bool> kNoneLoaded{false, false, false};

} // namespace

TEST_F(EngineSetupTest, DownloadsFromTheHubOnceThenSetsUpAndLoadsWithTheNetworkRefused)
{
    LogLines log;
    const fs::path base = scratch.path() / "base";
    const fs::path downloaded = base / "models" / kModelRepo / "openai_whisper-base";
    {
        // The hub lives only in this block, so nothing below can be served by it.
        LoopbackModelHub hub;
        TinyModelFolder::serve(hub, modelFolder(), "openai_whisper-base");
        const auto engine = Quarlek::create(QuarlekConfig{.model = "base", .downloadBase = base});
        EXPECT_EQ(engine->modelFolder(), downloaded);
        EXPECT_TRUE(ModelUtilities::hasCompleteModels(downloaded));
        EXPECT_EQ(engine->modelState(), ModelState::unloaded) << "a downloaded folder is loaded by the first transcription";
        EXPECT_EQ(stagesHoldModels(*engine), kNoneLoaded);
        EXPECT_EQ(engine->tokenizerFolder(), base);
        EXPECT_GT(hub.requestsFor("openai_whisper-base"), 0u);
    }

    // Counts the requests made and stays in place to the end of the test, so the failing set-up
    // below is offline too.
    auto refuse = std::make_shared<platform::testsupport::RefuseEveryRequest>();
    platform::testsupport::ScopedRequestHook offline(refuse);
    const auto engine = Quarlek::create("base", base);
    EXPECT_EQ(engine->modelFolder(), downloaded);
    engine->loadModels();
    EXPECT_EQ(engine->modelState(), ModelState::loaded);
    EXPECT_EQ(engine->modelVariant(), ModelVariant::base);
    EXPECT_NE(engine->tokenizer(), nullptr);
    EXPECT_EQ(refuse->asked.load(), 0) << "a complete cached folder and its tokenizer need no network";

    // Nothing cached and no network: set-up fails as a whole.
    try {
        Quarlek::create("base", scratch.path() / "empty");
        ADD_FAILURE() << "set-up without a model folder succeeded";
    } catch (const WhisperError& error) {
        EXPECT_EQ(error.kind(), WhisperErrorKind::modelsUnavailable);
        EXPECT_EQ(error.message().rfind("Model not found. Please check the model or repo name and try again.\nError: ", 0), 0u)
            << error.message();
    }
}

TEST_F(EngineSetupTest, PrewarmAndLoadFollowTheConfiguration)
{
    // Both switches have three values. Left absent, load depends on whether a folder is given:
    // without one the engine stays unloaded, with one it ends loaded. An explicit false keeps it
    // from loading even with a folder.
    struct Case {
        const char* name;
        std::optional<bool> prewarm;
        std::optional<bool> load;
        bool folderGiven;
        ModelState state;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases{
        {"nothing asked, no folder", {}, {}, false, ModelState::unloaded, {}},
        {"a given folder loads", {}, {}, true, ModelState::loaded, {"Loading models..."}},
        {"load false wins over the folder", {}, false, true, ModelState::unloaded, {}},
        {"prewarm only", true, false, true, ModelState::prewarmed, {"Prewarming models..."}},
        {"prewarm then load", true, {}, true, ModelState::loaded, {"Prewarming models...", "Loading models..."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogLines log;
        // With downloads off, a case without a folder must end without one instead of fetching a
        // model.
        const auto engine = Quarlek::create(QuarlekConfig{
            .modelFolder = c.folderGiven ? std::optional<std::string>(modelFolder().string()) : std::nullopt,
            .prewarm = c.prewarm,
            .load = c.load,
            .download = false,
        });
        EXPECT_EQ(engine->modelState(), c.state);
        EXPECT_EQ(engine->modelFolder(), c.folderGiven ? std::optional(modelFolder()) : std::nullopt);
        EXPECT_EQ(stagesHoldModels(*engine), c.state == ModelState::loaded ? kAllLoaded : kNoneLoaded);
        std::vector<std::string> steps;
        // Keeps just the lines that announce a step. Others, such as "Loaded models for whisper
        // size", do not end in these words.
        std::copy_if(log.lines.begin(), log.lines.end(), std::back_inserter(steps),
            [](const std::string& line) { return line.ends_with("models..."); });
        EXPECT_EQ(steps, c.lines);
        // An absent load differs from false, so this picks the last case alone: the prewarm-only
        // case has load set to false and the others have no prewarm.
        if (c.prewarm && c.load != false) {
            EXPECT_GE(engine->currentTimings().modelLoading, engine->currentTimings().prewarmLoadTime)
                << "the prewarm counts into the loading time";
        }
    }
}

TEST_F(EngineSetupTest, LogLevelAndLogitsFiltersComeFromTheConfiguration)
{
    LogLines log;
    struct Case {
        bool verbose;
        Logging::Level level;
        Logging::Level expected;
    };
    for (const auto& c : {Case{false, Logging::Level::debug, Logging::Level::none},
             Case{true, Logging::Level::error, Logging::Level::error}, Case{true, Logging::Level::debug, Logging::Level::debug}}) {
        Quarlek::create(QuarlekConfig{.verbose = c.verbose, .logLevel = c.level, .download = false});
        // The level is global, so it can be read after the engine, never stored, is gone.
        EXPECT_EQ(Logging::level(), c.expected);
    }

    const auto ownFilters = LogitsFilterList{std::make_shared<SuppressTokensFilter>(std::vector<int64_t>{7})};
    // Builds a new decoder on each call, so filters replaced through one engine cannot show in
    // another check.
    const auto decoderWithFilters = [&] {
        auto decoder = std::make_shared<TextDecoder>();
        decoder->setLogitsFilters(ownFilters);
        return decoder;
    };
    EXPECT_EQ(Quarlek::create(QuarlekConfig{.textDecoder = decoderWithFilters(), .download = false})->textDecoder()->logitsFilters(),
        ownFilters)
        << "absent: the decoder keeps its own";
    EXPECT_EQ(Quarlek::create(QuarlekConfig{.textDecoder = decoderWithFilters(), .logitsFilters = LogitsFilterList{},
                                  .download = false})
                  ->textDecoder()
                  ->logitsFilters(),
        LogitsFilterList{})
        << "an empty list replaces them";
}

TEST_F(EngineSetupTest, PrewarmLoadAndUnloadReportEachStateAndKeepTheTokenizer)
{
    LogLines log;
    const auto engine = Quarlek::create(QuarlekConfig{.modelFolder = modelFolder().string(), .load = false});
    std::vector<Change> changes;
    observe(*engine, changes);
    // Bound once and read after each step, so it has to follow the engine's timings. A copy taken
    // here would miss what later steps add.
    const auto& timings = engine->currentTimings();

    engine->prewarmModels();
    EXPECT_EQ(changes, (std::vector<Change>{{ModelState::unloaded, ModelState::prewarming}, {ModelState::prewarming, ModelState::prewarmed}}));
    EXPECT_EQ(stagesHoldModels(*engine), kNoneLoaded) << "prewarming keeps no model";
    EXPECT_EQ(engine->tokenizer(), nullptr);
    EXPECT_GT(timings.prewarmLoadTime, 0.0);
    EXPECT_GT(timings.decoderSpecializationTime, 0.0);
    EXPECT_GT(timings.encoderSpecializationTime, 0.0);
    // Prewarming fills the specialization times and leaves the load times for the real load,
    // checked further down.
    EXPECT_EQ(timings.decoderLoadTime, 0.0);
    EXPECT_EQ(timings.encoderLoadTime, 0.0);

    changes.clear();
    engine->loadModels();
    EXPECT_EQ(changes, (std::vector<Change>{{ModelState::prewarmed, ModelState::loading}, {ModelState::loading, ModelState::loaded}}));
    EXPECT_EQ(stagesHoldModels(*engine), kAllLoaded);
    const auto tokenizer = engine->tokenizer();
    ASSERT_NE(tokenizer, nullptr);
    EXPECT_GT(timings.decoderLoadTime, 0.0);
    EXPECT_GT(timings.encoderLoadTime, 0.0);
    EXPECT_GE(timings.modelLoading, timings.prewarmLoadTime);
    EXPECT_TRUE(log.anyStartsWith("Loaded models for whisper size: base in "));

    changes.clear();
    engine->unloadModels();
    EXPECT_EQ(changes, (std::vector<Change>{{ModelState::loaded, ModelState::unloading}, {ModelState::unloading, ModelState::unloaded}}));
    EXPECT_EQ(stagesHoldModels(*engine), kNoneLoaded);
    EXPECT_EQ(engine->tokenizer(), tokenizer);
    EXPECT_TRUE(log.has("Unloaded all models"));

    // The first load's lines must go, or its own tokenizer line could match the check below.
    log.lines.clear();
    engine->loadModels();
    EXPECT_EQ(engine->tokenizer(), tokenizer) << "the kept tokenizer is not loaded again";
    EXPECT_FALSE(log.anyStartsWith("Loaded tokenizer"));

    // One non-default field is enough to show that clearState puts back the default timings.
    engine->setCurrentTimings({.audioLoading = 3});
    engine->clearState();
    EXPECT_EQ(engine->currentTimings(), TranscriptionTimings{});
}

TEST_F(EngineSetupTest, LoadFailuresNameTheFirstMissingFileAndLeaveTheBusyState)
{
    // Copies the intact folder before removing stages, so the shared one stays whole for other
    // tests. An empty list gives a full copy.
    const auto copyWithout = [&](const std::string& name, const std::vector<std::string>& missing) {
        const fs::path copy = scratch.path() / name;
        fs::copy(modelFolder(), copy, fs::copy_options::recursive);
        for (const auto& stage : missing)
            fs::remove_all(copy / (stage + ".mlmodelc"));
        return copy;
    };
    const fs::path broken = copyWithout("broken", {});
    // The file is present but unreadable, so this case gets past the missing-file checks and fails
    // inside the runtime.
    platform::writeFileAtomically(broken / "AudioEncoder.mlmodelc" / "model.pt", std::string("not a model"));

    struct Case {
        const char* name;
        std::optional<fs::path> folder;
        bool prewarm;
        std::string message; // empty: the runtime's own error
        std::vector<bool> holding;
    };
    const fs::path none = copyWithout("none", {"MelSpectrogram", "AudioEncoder", "TextDecoder"});
    const fs::path noEncoder = copyWithout("noEncoder", {"AudioEncoder"});
    // With all three gone only the mel folder is named, because it is the first one looked for;
    // with just the encoder gone the encoder folder is named.
    const std::vector<Case> cases{
        {"no folder", std::nullopt, false, "Model folder is not set.", kNoneLoaded},
        {"all missing", none, false, "Model file not found at " + (none / "MelSpectrogram.mlmodelc").string(), kNoneLoaded},
        {"encoder missing", noEncoder, true, "Model file not found at " + (noEncoder / "AudioEncoder.mlmodelc").string(),
            kNoneLoaded},
        // Mel and decoder load before the encoder and keep their models.
        {"encoder unreadable", broken, false, "", {true, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built directly, with the folder set by hand, so the engine outlives the failed load and
        // can be examined. A throw from create would leave nothing to look at.
        Quarlek engine;
        engine.setModelFolder(c.folder);
        std::vector<Change> changes;
        observe(engine, changes);
        const ModelState busy = c.prewarm ? ModelState::prewarming : ModelState::loading;
        try {
            engine.loadModels(c.prewarm);
            ADD_FAILURE() << "loaded";
        } catch (const WhisperError& error) {
            // Handled before std::exception, which would also take a WhisperError and skip the
            // kind check.
            EXPECT_EQ(error.kind(), WhisperErrorKind::modelsUnavailable);
            EXPECT_EQ(error.message(), c.message);
        } catch (const std::exception& error) {
            // Passes only for the case with the empty message; any other case expects a
            // WhisperError and fails here.
            EXPECT_EQ(c.message, "") << error.what();
        }
        // A single change means the engine stays in the busy state after the failure; no return to
        // unloaded is reported.
        EXPECT_EQ(changes, (std::vector<Change>{{ModelState::unloaded, busy}}));
        EXPECT_EQ(stagesHoldModels(engine), c.holding);
        EXPECT_EQ(engine.tokenizer(), nullptr);
    }
}
