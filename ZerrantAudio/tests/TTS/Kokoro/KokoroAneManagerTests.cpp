#include "ZerrantAudio/TTS/Kokoro/KokoroAneManager.h"

#include "ZerrantAudio/Downloads/AssetDownloader.h"
#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneError.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneModelStore.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneVocab.h"
#include "ZerrantAudio/Testing/KokoroTinyModels.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Net/Testing/RefuseEveryRequest.h"
#include "Platform/Net/Testing/ScopedRequestHook.h"
#include "Platform/Testing/RecordedLog.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace zerrant;
namespace fs = std::filesystem;
namespace kokoroTiny = zerrant::testsupport::KokoroTinyModels;
using platform::testsupport::RecordedLog;
using platform::testsupport::thrownError;

namespace {

// The tiny voice on a loopback hub, a private cache.
class KokoroAneManagerTest : public testing::Test {
protected:
    kokoroTiny::HubAndCache served;
    platform::testsupport::LoopbackHub& hub = served.hub;
    const platform::TemporaryFolder& cache = served.cache;
    const fs::path models = served.models();
    RecordedLog log;

    void SetUp() override { kokoroTiny::serveEnglish(hub); }

    std::unique_ptr<KokoroAneManager> initialized()
    {
        auto manager = std::make_unique<KokoroAneManager>(KokoroAneVariant::english, std::nullopt, std::nullopt,
            KokoroAneComputeUnits::cpuOnly());
        manager->setRandomSeed(5);
        manager->initialize();
        return manager;
    }
};

std::vector<int32_t> tinyIds(const std::string& phonemes)
{
    return KokoroAneVocab::parse(kokoroTiny::vocabJson(), "vocab.json").encode(phonemes);
}

std::string repeated(char symbol, size_t count) { return std::string(count, symbol); }

// Each frame's first sample against the level its token scripts, both
// relative to their largest.
void expectLevelSteps(const std::vector<float>& samples, const std::vector<int32_t>& ids, int row, float tag, float scale)
{
    ASSERT_EQ(samples.size(), ids.size() * 2 * 600);
    for (size_t frame = 0; frame < ids.size() * 2; ++frame) {
        const float expected = kokoroTiny::levelOf(ids[frame / 2], row, tag) * scale;
        EXPECT_NEAR(samples[frame * 600], expected, 0.01f * expected) << "frame " << frame;
    }
}

} // namespace

TEST_F(KokoroAneManagerTest, InitialisesAndSpeaksTextAsWav)
{
    auto manager = initialized();
    EXPECT_TRUE(manager->isInitialized());
    for (const auto* file : {"kokoro-82m-coreml/ANE/af_heart.bin", "kokoro-82m-coreml/ANE/KokoroTail.mlmodelc/model.pt",
             "kokoro/G2PEncoder.mlmodelc", "kokoro/g2p_vocab.json"})
        EXPECT_TRUE(fs::exists(models / file)) << file;

    const std::string phonemes = "h:e:l:l:o: w:o:r:l:d:";
    EXPECT_EQ(manager->phonemize("Hello, world!"), phonemes);
    const auto wav = manager->synthesize("Hello, world!");
    const auto file = cache.path() / "hello.wav";
    platform::writeFileAtomically(file, std::string(wav.begin(), wav.end()));
    platform::AudioFile audio(file);
    EXPECT_EQ(audio.format(), (platform::AudioFormat{24000, 1}));
    EXPECT_EQ(audio.codecName(), "pcm_s16le");
    const auto decoded = audio.readAll(audio.format()).mixedToMono();
    const auto ids = tinyIds(phonemes);
    ASSERT_EQ(ids.size(), 23u);
    // Peak-normalised: the loudest token reaches full scale.
    const int row = int(phonemes.size()) - 1;
    float loudest = 0;
    for (const auto id : ids)
        loudest = std::max(loudest, kokoroTiny::levelOf(id, row));
    expectLevelSteps(decoded, ids, row, 0, 1.0f / loudest);
}

TEST_F(KokoroAneManagerTest, PhonemisesWordByWord)
{
    auto manager = initialized();
    struct Case {
        const char* name;
        const char* text;
        std::string phonemes;
    };
    const Case cases[] = {
        {"the greeting", "Hello, world!", "h:e:l:l:o: w:o:r:l:d:"},
        {"white space of any kind separates words", "\tbe\n  on\xe2\x80\x83it ", "b:e: o:n: i:t:"},
        {"outer punctuation goes, capitals are lowered", "\xc2\xabQuoted\xc2\xbb...", "q:u:o:t:e:d:"},
        {"a word the model leaves out", "hi 42 yo", "h:i: y:o:"},
    };
    for (const auto& c : cases) {
        const auto result = thrownError<KokoroAneError>([&] { EXPECT_EQ(manager->phonemize(c.text), c.phonemes) << c.name; });
        EXPECT_FALSE(result) << c.name << ": " << result->what();
    }
    EXPECT_EQ(log.messagesOf("KokoroAneManager"), std::vector<std::string>{"G2P returned nil for word '42' \u2014 skipping"});

    const std::pair<const char*, const char*> refused[] = {
        {"   ", "KokoroAne input processing failed: (empty input)"},
        {"!!! ???", "KokoroAne input processing failed: G2P produced no phonemes for input '!!! ???'"},
        {" 42 !", "KokoroAne input processing failed: G2P produced no phonemes for input '42 !'"},
    };
    for (const auto& [text, message] : refused) {
        const auto error = thrownError<KokoroAneError>([&] { manager->synthesize(text); });
        ASSERT_TRUE(error) << text;
        EXPECT_EQ(error->kind(), KokoroAneErrorKind::inputProcessingFailed);
        EXPECT_STREQ(error->what(), message);
    }
    // A Mandarin manager phonemises with the English model too.
    EXPECT_EQ(KokoroAneManager(KokoroAneVariant::mandarin).phonemize("Hi"), "h:i:");
}

TEST_F(KokoroAneManagerTest, VoicesByDefaultAndByName)
{
    auto manager = initialized();
    const std::string phonemes = "ab";
    const auto ids = tinyIds(phonemes);
    EXPECT_EQ(manager->defaultVoice(), "af_heart");
    expectLevelSteps(manager->synthesizeFromPhonemes(phonemes).samples, ids, 1, 0, 1);
    manager->setDefaultVoice("bf_test");
    expectLevelSteps(manager->synthesizeDetailedPhonemes(phonemes).samples, ids, 1, 0.5f, 1);
    expectLevelSteps(manager->synthesizeFromPhonemes(phonemes, "af_heart").samples, ids, 1, 0, 1);
    EXPECT_EQ(KokoroAneManager(KokoroAneVariant::english, "bf_test").defaultVoice(), "bf_test");
    EXPECT_EQ(KokoroAneManager(KokoroAneVariant::mandarin).defaultVoice(), "zf_001");
}

TEST_F(KokoroAneManagerTest, LengthIsCheckedAfterTheVoicePack)
{
    auto manager = initialized();
    manager->setDefaultVoice("bf_test");
    const auto tooLong = thrownError<KokoroAneError>([&] { manager->synthesizePhonemes(repeated('a', 511)); });
    ASSERT_TRUE(tooLong);
    EXPECT_EQ(tooLong->length(), 511);
    EXPECT_EQ(manager->store()->cachedVoicePackCount(), 2u);
    EXPECT_TRUE(fs::exists(models / "kokoro-82m-coreml/ANE/bf_test.bin"));
    // A voice the hub lacks fails first.
    EXPECT_THROW(manager->synthesizePhonemes(repeated('a', 511), "nobody"), AssetDownloader::Error);
    EXPECT_EQ(manager->synthesizeFromPhonemes(repeated('a', 510)).encoderTokens, 512);
}

TEST_F(KokoroAneManagerTest, GivenStoresAndTheLifecycle)
{
    auto store = std::make_shared<KokoroAneModelStore>(std::nullopt, KokoroAneComputeUnits::allAne(), KokoroAneVariant::english);
    const auto elsewhere = cache.path() / "unused";
    KokoroAneManager manager(KokoroAneVariant::english, std::nullopt, elsewhere, KokoroAneComputeUnits::cpuOnly(), store);
    EXPECT_EQ(manager.store(), store);
    EXPECT_FALSE(manager.isInitialized());
    manager.initialize({"bf_test"});
    EXPECT_TRUE(manager.isInitialized());
    EXPECT_EQ(store->cachedVoicePackCount(), 2u);
    EXPECT_EQ(store->model(KokoroAneStage::albert).configuration().computeUnits, platform::ComputeUnits::cpuAndNeuralEngine);
    EXPECT_FALSE(fs::exists(elsewhere));

    manager.cleanup();
    EXPECT_FALSE(manager.isInitialized());
    EXPECT_FALSE(store->isLoaded());
    // The next synthesis loads again, from the cache alone.
    auto refusing = std::make_shared<platform::testsupport::RefuseEveryRequest>();
    platform::testsupport::ScopedRequestHook hook(refusing);
    EXPECT_EQ(manager.synthesizeDetailed("Hi").acousticFrames, 2 * 6);
    EXPECT_TRUE(manager.isInitialized());
    // A second manager starts from the cache with every request refused.
    KokoroAneManager second(KokoroAneVariant::english);
    second.initialize();
    EXPECT_FALSE(second.synthesize("Hello, world!").empty());
    EXPECT_EQ(refusing->asked, 0);

}

TEST_F(KokoroAneManagerTest, PreloadStopsAtTheFirstFailingVoice)
{
    KokoroAneManager manager(KokoroAneVariant::english, std::nullopt, std::nullopt, KokoroAneComputeUnits::cpuOnly());
    EXPECT_THROW(manager.initialize({"bf_test", "nobody", "af_heart"}), AssetDownloader::Error);
    EXPECT_TRUE(manager.isInitialized());
    EXPECT_EQ(manager.store()->cachedVoicePackCount(), 2u);
}
