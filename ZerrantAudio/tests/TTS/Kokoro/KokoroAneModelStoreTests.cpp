/*
 * Runs the model store against tiny models served by a loopback hub or written straight to disk,
 * and checks what it holds after a load, an unload, a failed load and overlapping calls. A load
 * goes through the stage models, then the vocabulary, then the variant's default voice pack, and
 * the tests follow it through the log lines, the hub's request counts and the store's accessors.
 * The last test leaves the store aside and feeds the voice pack reader valid, wrongly sized and
 * damaged bytes.
 */
#include "../OverlappingCalls.h"

#include "ZerrantAudio/TTS/Kokoro/KokoroAneModelStore.h"

#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneConstants.h"
#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneError.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneVocab.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneVoicePack.h"
#include "ZerrantAudio/Testing/KokoroTinyModels.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/ML/ModelError.h"
#include "Platform/Testing/RecordedLog.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

#include <mutex>
#include <random>
#include <regex>
#include <set>
#include <thread>

using namespace zerrant;
namespace fs = std::filesystem;
namespace kokoroTiny = zerrant::testsupport::KokoroTinyModels;
using platform::testsupport::RecordedLog;
using platform::testsupport::thrownError;

namespace {

// The members depend on each other in order: hub and cache are references into served, base is
// built from cache, and english from base. Moving served below them would bind the references to
// an object not yet constructed.
class KokoroAneModelStoreTest : public testing::Test {
protected:
    kokoroTiny::HubAndCache served;
    platform::testsupport::LoopbackHub& hub = served.hub;
    const platform::TemporaryFolder& cache = served.cache;
    const fs::path base = cache.path() / "models";
    const fs::path english = base / "kokoro-82m-coreml" / "ANE";
    RecordedLog log;

    // Each call makes a new, unloaded store over the same base folder, so stores in one test share
    // the files on disk but no loaded state.
    std::unique_ptr<KokoroAneModelStore> store(KokoroAneComputeUnits units = {}) const
    {
        return std::make_unique<KokoroAneModelStore>(base, units, KokoroAneVariant::english);
    }
    // The store uses one sentence for whatever is absent, so name may be a model file, the
    // vocabulary or a phrase about the voice pack.
    static std::string notLoaded(const std::string& name) { return "KokoroAne model '" + name + "' not loaded. Call initialize() first."; }
};

} // namespace

TEST_F(KokoroAneModelStoreTest, LoadsOnceFromTheHub)
{
    kokoroTiny::serveEnglish(hub);
    const auto units = KokoroAneComputeUnits::cpuAndGpu();
    auto loaded = store(units);
    EXPECT_FALSE(loaded->isLoaded());
    loaded->loadIfNeeded();
    EXPECT_TRUE(loaded->isLoaded());
    EXPECT_EQ(loaded->repoDirectory(), english);
    EXPECT_EQ(loaded->models().size(), 7u);
    EXPECT_EQ(loaded->loadedVocab()->map.size(), 30u);
    EXPECT_EQ(loaded->cachedVoicePackCount(), 1u);
    // Each stage must carry the units that the chosen preset gives that very stage, not one
    // setting for the whole set.
    for (const auto stage : allCases<KokoroAneStage>)
        EXPECT_EQ(loaded->model(stage).configuration(), (platform::ModelConfiguration{units.forStage(stage), true}));

    const auto lines = log.messagesOf("KokoroAneModelStore");
    // Eleven lines: one heading, seven models at indexes 1 to 7, one total, one for the vocabulary
    // and one for the default voice pack. The count is fatal because the fixed indexes below rely
    // on it.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "Loading 7 KokoroAne CoreML models from " + english.string() + "...");
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("  loaded KokoroAlbert\\.mlmodelc in [0-9]+ ms"))) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[7], std::regex("  loaded KokoroTail\\.mlmodelc in [0-9]+ ms"))) << lines[7];
    EXPECT_TRUE(std::regex_match(lines[8], std::regex("All 7 KokoroAne models loaded in [0-9]+\\.[0-9]{2}s"))) << lines[8];
    EXPECT_EQ(lines[9], "Loaded vocab (30 entries)");
    EXPECT_EQ(lines[10], "Loaded voice pack 'af_heart'");

    // A second loadIfNeeded on a loaded store must do nothing at all: no request, and not even a
    // log line.
    const auto requests = hub.requestCount();
    log.forget();
    loaded->loadIfNeeded();
    EXPECT_EQ(hub.requestCount(), requests);
    EXPECT_TRUE(log.lines().empty());

    // A second pack is fetched once and then served from the store.
    EXPECT_EQ(loaded->voicePack("bf_test")->styleVectors(1).timbre[0], kokoroTiny::timbreOfRow(0, 0.5f));
    loaded->voicePack("bf_test");
    // The count covers the whole test, so the load above and both voicePack calls together may ask
    // for this file just once.
    EXPECT_EQ(hub.fileRequests(std::string(KokoroAneConstants::repoId), "ANE/bf_test.bin"), 1u);

    loaded->unload();
    EXPECT_FALSE(loaded->isLoaded());
    EXPECT_TRUE(loaded->models().empty());
    EXPECT_EQ(loaded->repoDirectory(), std::nullopt);
    // After unload the accessors do not load on demand; they throw. voicePack fails even for the
    // default pack because unload has also cleared the repository folder it would read from.
    const auto pack = thrownError<KokoroAneError>([&] { loaded->voicePack("af_heart"); });
    ASSERT_TRUE(pack);
    EXPECT_STREQ(pack->what(), notLoaded("voice pack (repo not initialized)").c_str());
    EXPECT_STREQ(thrownError<KokoroAneError>([&] { loaded->loadedVocab(); })->what(), notLoaded("vocab.json").c_str());
    EXPECT_STREQ(thrownError<KokoroAneError>([&] { loaded->model(KokoroAneStage::vocoder); })->what(),
        notLoaded("KokoroVocoder.mlmodelc").c_str());
    // Loading again reads the cache only.
    const auto before = hub.requestCount();
    loaded->loadIfNeeded();
    EXPECT_TRUE(loaded->isLoaded());
    EXPECT_EQ(hub.requestCount(), before);
}

TEST_F(KokoroAneModelStoreTest, MandarinSetWithItsVoicesFolder)
{
    const std::string repo(KokoroAneConstants::repoId);
    kokoroTiny::serveStages(hub, "ANE-zh");
    // The tag 0.25 is worked into the pack's values, so the prosody check below can tell that
    // these bytes were the ones read.
    hub.add(repo, "ANE-zh/voices/zf_001.bin", kokoroTiny::voicePackBytes(0.25f));
    hub.add(repo, "ANE-zh/g2pw/g2pw.mlmodelc/coremldata.bin", "{}");
    KokoroAneModelStore mandarin(base, KokoroAneComputeUnits::defaultUnits(), KokoroAneVariant::mandarin);
    mandarin.loadIfNeeded();
    EXPECT_TRUE(mandarin.isLoaded());
    EXPECT_EQ(mandarin.repoDirectory(), base / "kokoro-82m-coreml" / "ANE-zh");
    EXPECT_TRUE(fs::exists(base / "kokoro-82m-coreml" / "ANE-zh" / "voices" / "zf_001.bin"));
    // The caller passes just the voice's name; the store finds the file in the voices subfolder
    // that the Mandarin set uses. A count of 1 selects row 0.
    EXPECT_EQ(mandarin.voicePack("zf_001")->styleVectors(1).prosody[0], kokoroTiny::prosodyOfRow(0, 0.25f));
    EXPECT_EQ(log.messagesOf("KokoroAneModelStore").back(), "Loaded voice pack 'zf_001'");
}

TEST_F(KokoroAneModelStoreTest, FailedLoadsLeaveTheStoreEmpty)
{
    // A stage the hub cannot deliver; a stage whose module is missing.
    kokoroTiny::writeEnglishSet(english);
    // Nothing is served on the hub in this test, so the removed stage cannot be fetched again.
    fs::remove_all(english / "KokoroNoise.mlmodelc");
    auto undelivered = store();
    EXPECT_ANY_THROW(undelivered->loadIfNeeded());
    EXPECT_FALSE(undelivered->isLoaded());
    EXPECT_TRUE(undelivered->models().empty());

    // Writes the set anew to bring back the stage removed above. This time the vocoder's folder
    // stays and just its module goes, so the error comes from loading the model, not from a
    // download.
    kokoroTiny::writeEnglishSet(english);
    fs::remove(english / "KokoroVocoder.mlmodelc" / "model.pt");
    auto broken = store();
    EXPECT_THROW(broken->loadIfNeeded(), platform::ModelError);
    // One bad stage must leave no trace: no models from the other stages, no vocabulary and no
    // repository folder.
    EXPECT_TRUE(broken->models().empty());
    EXPECT_EQ(broken->vocab(), nullptr);
    EXPECT_EQ(broken->repoDirectory(), std::nullopt);
}

TEST_F(KokoroAneModelStoreTest, AFailingDefaultPackLeavesTheStoreLoaded)
{
    kokoroTiny::writeEnglishSet(english);
    // Five bytes are no whole number of four-byte floats, so the reader refuses the pack.
    platform::writeFileAtomically(english / "af_heart.bin", "short");
    auto loaded = store();
    const auto error = thrownError<KokoroAneError>([&] { loaded->loadIfNeeded(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), KokoroAneErrorKind::invalidVoicePack);
    // The default pack is read after the models and the vocabulary are in place, so its failure
    // reaches the caller while the store counts as loaded.
    EXPECT_TRUE(loaded->isLoaded());
    EXPECT_EQ(loaded->cachedVoicePackCount(), 0u);
    // The store is loaded already, so this call returns without trying the bad pack again.
    EXPECT_NO_THROW(loaded->loadIfNeeded());
    platform::writeFileAtomically(english / "af_heart.bin", kokoroTiny::voicePackBytes());
    // The failed read was not remembered: once the file is whole, the same store reads it. 130560
    // floats are 510 rows of 256, with 128 for prosody and 128 for timbre.
    EXPECT_EQ(loaded->voicePack("af_heart")->storage.size(), 130560u);
}

TEST_F(KokoroAneModelStoreTest, ConcurrentLoadsShareOneLoad)
{
    kokoroTiny::serveEnglish(hub);
    auto shared = store();
    const std::string repo(KokoroAneConstants::repoId);
    // Counts the callers that have logged that they are waiting for another caller's load, which
    // shows that the calls really overlap.
    const auto waitingForLoad = [&] { return log.messagesOf("KokoroAneModelStore", "Waiting for the load under way").size(); };
    EXPECT_EQ(testsupport::overlappingCalls(hub, repo, "ANE/vocab.json", waitingForLoad, [&] { shared->loadIfNeeded(); }), 3);
    EXPECT_EQ(log.messagesOf("KokoroAneModelStore", "Loading 7").size(), 1u);
    EXPECT_EQ(log.messagesOf("KokoroAneModelStore", "Loaded voice pack").size(), 1u);
    EXPECT_EQ(hub.fileRequests(repo, "ANE/vocab.json"), 1u);
    EXPECT_EQ(hub.fileRequests(repo, "ANE/af_heart.bin"), 1u);

    // The models' download brought every pack; with this one's file gone it is fetched again, held at the hub.
    ASSERT_TRUE(fs::remove(english / "bf_test.bin"));
    // The lambda below runs on several threads at once and std::set has no locking of its own.
    std::mutex mutex;
    // Holds addresses, not contents: one entry means that the callers were handed the same pack
    // object, not equal copies.
    std::set<const KokoroAneVoicePack*> packs;
    const auto waitingForPack = [&] {
        return log.messagesOf("KokoroAneModelStore", "Waiting for the voice pack 'bf_test' read under way").size();
    };
    EXPECT_EQ(testsupport::overlappingCalls(hub, repo, "ANE/bf_test.bin", waitingForPack, [&] {
        const auto pack = shared->voicePack("bf_test");
        std::lock_guard lock(mutex);
        packs.insert(pack.get());
    }), 3);
    EXPECT_EQ(packs.size(), 1u);
    // One request came with the models' download and one from the fetch after the file was
    // removed; the three callers added just that one.
    EXPECT_EQ(hub.fileRequests(repo, "ANE/bf_test.bin"), 2u);
    EXPECT_EQ(log.messagesOf("KokoroAneModelStore", "Loaded voice pack 'bf_test'").size(), 1u);
}

TEST_F(KokoroAneModelStoreTest, AnUnloadDuringTheLoadKeepsTheStoreEmpty)
{
    kokoroTiny::serveEnglish(hub);
    auto shared = store();
    const std::string repo(KokoroAneConstants::repoId);
    // Keeps the load hanging at the vocabulary, so that unload is certain to arrive in the middle
    // of it.
    hub.holdFile(repo, "ANE/vocab.json");
    std::optional<KokoroAneError> failure;
    std::thread caller([&] { failure = thrownError<KokoroAneError>([&] { shared->loadIfNeeded(); }); });
    // Waits until the load has asked for the held file. An unload before that could meet an idle
    // store, and the load would then simply succeed.
    while (hub.fileRequests(repo, "ANE/vocab.json") == 0)
        std::this_thread::yield();
    // Must come before the release, or the load could finish first and there would be nothing to
    // supersede.
    shared->unload();
    hub.releaseFile(repo, "ANE/vocab.json");
    // The join also makes failure readable here, since the other thread writes it.
    caller.join();
    ASSERT_TRUE(failure) << "the superseded load reported success";
    EXPECT_FALSE(shared->isLoaded());
    EXPECT_TRUE(shared->models().empty());
    EXPECT_EQ(shared->cachedVoicePackCount(), 0u);
    EXPECT_EQ(log.messagesOf("KokoroAneModelStore", "Loaded voice pack").size(), 0u);
    // The next load is a load of its own.
    shared->loadIfNeeded();
    EXPECT_TRUE(shared->isLoaded());
}

TEST_F(KokoroAneModelStoreTest, VoicePackFiles)
{
    const auto valid = kokoroTiny::voicePackBytes();
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    };
    // A whole pack has 130560 * 4 = 522240 bytes. One more gives 522241, which fails the
    // multiple-of-four check; four fewer give 130559 floats, which fails the count. Zero bytes
    // pass the first check, as 0 is a multiple of 4, and fail the second.
    const Case cases[] = {
        {"one byte more", valid + "x", "file size 522241 is not a multiple of sizeof(Float)=4"},
        {"four bytes fewer", valid.substr(4), "expected 130560 fp32 elements, got 130559"},
        {"empty", "", "expected 130560 fp32 elements, got 0"},
    };
    const auto file = cache.path() / "pack.bin";
    for (const auto& c : cases) {
        platform::writeFileAtomically(file, c.bytes);
        const auto error = thrownError<KokoroAneError>([&] { KokoroAneVoicePack::contentsOf(file); });
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->kind(), KokoroAneErrorKind::invalidVoicePack) << c.name;
        EXPECT_EQ(std::string(error->what()), "KokoroAne voice pack is invalid: " + c.message) << c.name;
    }
    platform::writeFileAtomically(file, valid);
    const auto pack = KokoroAneVoicePack::contentsOf(file);
    const auto missing = thrownError<KokoroAneError>([&] { KokoroAneVoicePack::contentsOf(cache.path() / "none.bin"); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(std::string(missing->what()), "KokoroAne voice pack not found at " + (cache.path() / "none.bin").string() + ".");

    // The row is the count less one, held within 0 to 509: 2 gives row 1, 510 gives 509, 600 is
    // cut to 509, and 0 and -5 both end at row 0.
    const std::pair<int64_t, int> rows[] = {{0, 0}, {1, 0}, {2, 1}, {-5, 0}, {510, 509}, {600, 509}};
    for (const auto& [count, row] : rows) {
        const auto styles = pack.styleVectors(count);
        EXPECT_EQ(styles.prosody, std::vector<float>(128, kokoroTiny::prosodyOfRow(row))) << count;
        EXPECT_EQ(styles.timbre, std::vector<float>(128, kokoroTiny::timbreOfRow(row))) << count;
    }

    // Damaged bytes end in the reader's error or a pack, never worse.
    auto attempt = [](std::string_view bytes) {
        // Only the reader's own error is caught; another exception type would escape and fail the
        // test.
        try {
            KokoroAneVoicePack::fromBytes(bytes);
        } catch (const KokoroAneError&) {
        }
    };
    // Every short length is tried, then samples up to the full size. The step of 4093 leaves
    // remainder 1 when divided by 4, so the samples keep changing their alignment to whole floats.
    for (size_t length = 0; length < 4096; ++length)
        attempt(std::string_view(valid).substr(0, length));
    for (size_t length = 4096; length < valid.size(); length += 4093)
        attempt(std::string_view(valid).substr(0, length));
    // A fixed seed gives the same damage on each run, so a failure can be repeated.
    std::mt19937 random(26);
    auto flipped = valid;
    for (int flip = 0; flip < 3000; ++flip)
        flipped[random() % flipped.size()] = char(random() % 256);
    // Overwriting bytes keeps the size, and the reader checks size, not the float values, so this
    // pack must still be accepted.
    EXPECT_EQ(KokoroAneVoicePack::fromBytes(flipped).storage.size(), 130560u);
}
