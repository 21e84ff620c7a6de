/*
 * Checks the engine's own state and its choice of tokenizer without a real model. Decoder and
 * encoder subclasses report whatever sizes a test sets, and the engine takes the model variant
 * from that pair before it looks for the tokenizer. The tokenizer is then read from beside the
 * models or fetched from a hub, and handed on to the decoder. An engine that already has a
 * tokenizer does not repeat this.
 */
#include "Quarlek/Encoding/AudioEncoder.h"
#include "Quarlek/Engine/Quarlek.h"
#include "Quarlek/Support/WhisperError.h"
#include "Quarlek/TextDecoder/TextDecoder.h"
#include "Quarlek/Tokenizer/WhisperTokenizerWrapper.h"

#include "Quarlek/Testing/WhisperTestTokenizer.h"
#include "Quarlek/Testing/LoopbackModelHub.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Net/Testing/RefuseEveryRequest.h"
#include "Platform/Net/Testing/ScopedRequestHook.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

using namespace quarlek;
namespace fs = std::filesystem;

namespace {

// Stages that report the sizes of a loaded model without one.
struct SizedDecoder : TextDecoder {
    // Empty means that no model has reported a size yet.
    std::optional<int64_t> size;
    std::optional<int64_t> logitsSize() const override { return size; }
};
struct SizedEncoder : AudioEncoder {
    std::optional<int64_t> size;
    std::optional<int64_t> embedSize() const override { return size; }
};

// Keeps shared hold of the two stages it hands to the engine, so a test can change their sizes
// after construction.
struct SizedEngine {
    explicit SizedEngine(QuarlekConfig config = {})
    {
        // The members below are initialised before this body runs, so both stages exist here. They
        // replace stages already in the given config.
        config.textDecoder = decoder;
        config.audioEncoder = encoder;
        engine = std::make_unique<Quarlek>(config);
    }
    std::shared_ptr<SizedDecoder> decoder = std::make_shared<SizedDecoder>();
    std::shared_ptr<SizedEncoder> encoder = std::make_shared<SizedEncoder>();
    std::unique_ptr<Quarlek> engine;
};

} // namespace

TEST(EngineState, ConstructionDefaultsAndObserverRules)
{
    SizedEngine sized({.downloadBase = fs::path("/downloads")});
    Quarlek& engine = *sized.engine;
    EXPECT_EQ(engine.modelState(), ModelState::unloaded);
    EXPECT_EQ(engine.modelVariant(), ModelVariant::tiny);
    EXPECT_EQ(engine.tokenizerFolder(), fs::path("/downloads")) << "the download base when no tokenizer folder is given";
    EXPECT_EQ(engine.modelFolder(), std::nullopt);
    EXPECT_EQ(engine.textDecoder(), sized.decoder);
    EXPECT_EQ(engine.currentTimings().inputAudioSeconds, 0.001);
    EXPECT_EQ(Quarlek({.downloadBase = fs::path("/a"), .tokenizerFolder = fs::path("/b")}).tokenizerFolder(), fs::path("/b"));
    // With neither folder given there is no fallback.
    EXPECT_EQ(Quarlek().tokenizerFolder(), std::nullopt);

    std::vector<std::pair<std::optional<ModelState>, ModelState>> changes;
    engine.setModelStateCallback([&](std::optional<ModelState> from, ModelState to) { changes.emplace_back(from, to); });
    engine.setModelState(ModelState::loading);
    // Setting the same state again still calls the observer, so an observer cannot take each call
    // for a change.
    engine.setModelState(ModelState::loading);
    using Change = std::pair<std::optional<ModelState>, ModelState>;
    EXPECT_EQ(changes, (std::vector<Change>{{ModelState::unloaded, ModelState::loading}, {ModelState::loading, ModelState::loading}}));

    const auto tokenizer = testsupport::whisperTestTokenizer();
    // The engine passes the tokenizer on to its decoder, and passes null on as well to clear it.
    engine.setTokenizer(tokenizer);
    EXPECT_EQ(sized.decoder->tokenizer(), tokenizer);
    engine.setTokenizer(nullptr);
    EXPECT_EQ(sized.decoder->tokenizer(), nullptr);
}

TEST(EngineState, TokenizerLoadingDetectsVariantAndFetchesItsTokenizer)
{
    testsupport::LoopbackModelHub hub;
    for (const char* repo : {"openai/whisper-tiny.en", "openai/whisper-large-v2"})
        hub.add(repo, "tokenizer.json", testsupport::whisperTestTokenizerJson());
    platform::testsupport::TemporaryFolder scratch;

    struct Case {
        int64_t vocabulary;
        int64_t width;
        ModelVariant variant;
        bool multilingual;
        std::string repo;
    };
    // Vocabulary and width together pick the variant: 51864 with 384 gives tinyEn, 51865 with 1280
    // gives largev2. The vocabulary tells the English-only model from the multilingual one here.
    for (const auto& c : {Case{51864, 384, ModelVariant::tinyEn, false, "openai/whisper-tiny.en"},
             Case{51865, 1280, ModelVariant::largev2, true, "openai/whisper-large-v2"}}) {
        SCOPED_TRACE(c.repo);
        SizedEngine sized({.tokenizerFolder = scratch.path()});
        Quarlek& engine = *sized.engine;
        // Starts from the opposite value, so the expected one can only come from the detection.
        sized.decoder->setIsModelMultilingual(!c.multilingual);
        sized.decoder->size = c.vocabulary;
        EXPECT_THROW(engine.loadTokenizerIfNeeded(), WhisperError) << "the encoder reports no width yet";
        // The failed attempt leaves the default variant, and the call can be repeated once the
        // width is known.
        EXPECT_EQ(engine.modelVariant(), ModelVariant::tiny);

        sized.encoder->size = c.width;
        engine.loadTokenizerIfNeeded();
        EXPECT_EQ(engine.modelVariant(), c.variant);
        EXPECT_EQ(sized.decoder->isModelMultilingual(), c.multilingual);
        ASSERT_NE(engine.tokenizer(), nullptr);
        EXPECT_EQ(sized.decoder->tokenizer(), engine.tokenizer());
        const auto* wrapper = dynamic_cast<const WhisperTokenizerWrapper*>(engine.tokenizer().get());
        ASSERT_NE(wrapper, nullptr);
        EXPECT_EQ(wrapper->tokenizerFolder(), scratch.path() / "models" / c.repo);

        // Loaded once: later sizes change nothing.
        sized.decoder->size = 51866;
        engine.loadTokenizerIfNeeded();
        EXPECT_EQ(engine.modelVariant(), c.variant);
    }
}

TEST(EngineState, TokenizerFoundBesideTheModelsNeedsNoNetwork)
{
    platform::testsupport::TemporaryFolder scratch;
    // Placed in the model folder itself; the tokenizer folder given below is not filled.
    platform::writeFileAtomically(scratch.path() / "model" / "tokenizer.json", testsupport::whisperTestTokenizerJson());
    auto refuse = std::make_shared<platform::testsupport::RefuseEveryRequest>();
    platform::testsupport::ScopedRequestHook offline(refuse);

    SizedEngine sized({.tokenizerFolder = scratch.path() / "tokenizers"});
    // 51865 with 512 is detected as base, whose tokenizer the model folder must supply.
    sized.decoder->size = 51865;
    sized.encoder->size = 512;
    sized.engine->setupModels({.model = "base", .modelFolder = scratch.path() / "model"});
    EXPECT_EQ(sized.engine->modelFolder(), scratch.path() / "model");
    sized.engine->loadTokenizerIfNeeded();
    EXPECT_EQ(sized.engine->modelVariant(), ModelVariant::base);
    const auto* wrapper = dynamic_cast<const WhisperTokenizerWrapper*>(sized.engine->tokenizer().get());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->tokenizerFolder(), scratch.path() / "model");
    EXPECT_EQ(refuse->asked.load(), 0);

    // Nowhere on disk and no network: the download's failure comes through, no tokenizer is kept.
    SizedEngine missing({.tokenizerFolder = scratch.path() / "tokenizers"});
    missing.decoder->size = 51864;
    missing.encoder->size = 768;
    EXPECT_ANY_THROW(missing.engine->loadTokenizerIfNeeded());
    // The variant is detected from 51864 and 768 before the tokenizer is sought, so it stays set
    // although the call failed.
    EXPECT_EQ(missing.engine->modelVariant(), ModelVariant::smallEn);
    EXPECT_EQ(missing.engine->tokenizer(), nullptr);
}
