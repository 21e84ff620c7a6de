/*
 * Checks how a language pack gets from the hub to disk and from there into a model store. serve()
 * fills the hub, download or loadIfNeeded fetches what the cache lacks, and the hub's request
 * counters show whether a later call touched the network. Bad bodies, error statuses, cancellation
 * and missing tables are then injected to see what stays on disk and which message the caller
 * gets. The fp16 and int8 packs share one folder, so a test's steps depend on what earlier ones
 * left there.
 */
#include "PocketTtsFixtures.h"

#include "ZerrantAudio/Downloads/AssetDownloader.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTTSError.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsConstantsLoader.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsResourceDownloader.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Testing/RecordedLog.h"
#include "Platform/Testing/ThrownError.h"

#include <thread>

using namespace zerrant;
using namespace zerrant::testsupport;
namespace downloader = zerrant::PocketTtsResourceDownloader;
namespace fs = std::filesystem;

namespace {

constexpr const char* repo = PocketTinyPack::repoId;
const std::string bosPath = "v2/english/constants_bin/bos_before_voice.bin";

// Turns a call into its error message for comparison. An empty result means that nothing was
// thrown, which is why some checks just expect it to differ from the empty string.
std::string what(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

} // namespace

// The rows pin the match to whole path components: constants is skipped as a folder, while
// constants_bin and constants.txt, which merely begin with the same letters, are kept.
TEST(PocketTtsResourceDownloader, SkipsPackagesSamplesAndTheConstantsFolder)
{
    const struct {
        const char* path;
        bool skipped;
    } rows[] = {
        {"v2/english/cond_step.mlpackage", true}, {"v2/english/cond_step.mlpackage/Data/weights.bin", true},
        {"v2/english/verify.wav", true}, {"v2/english/.DS_Store", true}, {"v2/english/constants/tokenizer.model", true},
        {"constants", true}, {"v2/english/constants_bin/tokenizer.model", false}, {"v2/english/cond_step.mlmodelc/model.pt", false},
        {"v2/english/constants.txt", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(downloader::shouldSkipRemoteFile(row.path), row.skipped) << row.path;
}

TEST_F(PocketHubTest, DownloadsAPackOnceAndDropsTheOtherVariant)
{
    // The extra files are added to the hub's listing so that the zero request count below proves
    // they were filtered out, not that they were absent.
    serve();
    for (const char* extra : {"v2/english/cond_step.mlpackage/Data/weights.bin", "v2/english/verify.wav", "v2/english/constants/x.bin"})
        hub.add(repo, extra);
    const auto directory = downloader::download(PocketTtsLanguage::english, std::nullopt, PocketTtsPrecision::fp16);
    EXPECT_EQ(directory, pack());
    EXPECT_TRUE(fs::exists(pack() / "flowlm_step.mlmodelc" / "model.pt"));
    // fp16 uses flowlm_step and int8 uses flowlm_stepv2. Both would fit in the same folder, so the
    // one not asked for must be absent after a download.
    EXPECT_FALSE(fs::exists(pack() / "flowlm_stepv2.mlmodelc"));
    EXPECT_EQ(hub.requestsFor("verify.wav") + hub.requestsFor(".mlpackage") + hub.requestsFor("constants/x.bin"), 0u);

    // A complete cache sends nothing.
    const auto before = hub.requestCount();
    EXPECT_EQ(downloader::download(PocketTtsLanguage::english, std::nullopt, PocketTtsPrecision::fp16), pack());
    EXPECT_EQ(hub.requestCount(), before);

    // An fp16 pack holding only the int8 model is fetched again.
    fs::remove_all(pack() / "flowlm_step.mlmodelc");
    // Puts the int8 model where the fp16 one was. The folder still holds a FlowLM model, so a
    // cache check that ignored the precision would take the pack as complete.
    PocketTinyPack::writeFlowLMStep(pack() / "flowlm_stepv2.mlmodelc", {});
    downloader::download(PocketTtsLanguage::english, std::nullopt, PocketTtsPrecision::fp16);
    EXPECT_TRUE(fs::exists(pack() / "flowlm_step.mlmodelc"));
    EXPECT_FALSE(fs::exists(pack() / "flowlm_stepv2.mlmodelc"));
}

TEST_F(PocketHubTest, BackfillsBosBeforeVoiceOnlyWithAValidBody)
{
    serve();
    downloader::download(PocketTtsLanguage::english, std::nullopt, PocketTtsPrecision::int8);
    const auto target = pack() / "constants_bin" / "bos_before_voice.bin";
    // Keeps the good bytes from the first download, to serve them again and to compare the stored
    // file with them.
    const std::string valid = platform::readFile(target);
    const struct {
        const char* what;
        int status;
        std::string body;
        std::string warning;
    } rows[] = {
        {"missing upstream", 404, valid, "Unexpected response (status 404) while downloading bos_before_voice.bin (english)"},
        {"a page with status 200", 200, "<html>proxy</html>", "invalidSize(\"bos_before_voice\", expected: 1024, actual: 4)"},
        {"the file", 200, valid, ""},
    };
    // The file is removed before each row, because a pack that already has it would send no
    // request. The rows share one hub, so requests are counted relative to the row's start.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove(target);
        hub.add(repo, bosPath, row.body);
        hub.setFileStatus(row.status);
        platform::testsupport::RecordedLog log;
        const auto before = hub.fileRequests(repo, bosPath);
        // The download still returns the pack when the backfill fails: a missing file costs a
        // warning, not an exception. The page row is 18 bytes, which hold four whole 4-byte
        // floats, hence the actual count of 4 in its message.
        EXPECT_EQ(downloader::download(PocketTtsLanguage::english, std::nullopt, PocketTtsPrecision::int8), pack());
        EXPECT_EQ(hub.fileRequests(repo, bosPath), before + 1);
        const auto warnings = log.messagesOf("PocketTtsResourceDownloader", "Failed to backfill bos_before_voice.bin for english: ");
        if (row.warning.empty()) {
            EXPECT_TRUE(warnings.empty());
            EXPECT_EQ(platform::readFile(target), valid);
        } else {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0], "Failed to backfill bos_before_voice.bin for english: " + row.warning
                    + ". Cloned-voice v1 prefill will fail until this file is available; shipped snapshot voices are unaffected.");
            // A rejected body must not stay on disk, or the next download would find the file
            // present and not ask for it again.
            EXPECT_FALSE(fs::exists(target));
        }
    }
    hub.setFileStatus(200);

    // A caller cancelled during the fetch gets its cancellation, not a warning and the pack.
    fs::remove(target);
    // Keeps the response pending, so that the caller is certain to be inside the fetch when it is
    // cancelled.
    hub.holdFile(repo, bosPath);
    const auto before = hub.fileRequests(repo, bosPath);
    platform::testsupport::RecordedLog log;
    std::exception_ptr thrown;
    // The exception is carried out of the task by pointer and read after join, so the two threads
    // do not touch it at the same time.
    platform::Task caller([&] {
        try {
            downloader::download(PocketTtsLanguage::english, std::nullopt, PocketTtsPrecision::int8);
        } catch (...) {
            thrown = std::current_exception();
        }
    });
    // Waits until the hub has seen the request. Cancelling earlier could stop the task before the
    // backfill and leave that path untested.
    while (hub.fileRequests(repo, bosPath) == before)
        std::this_thread::yield();
    caller.cancel();
    // Joined before the held file is released: cancellation has to end the wait by itself, without
    // a response from the hub.
    caller.join();
    hub.releaseFile(repo, bosPath);
    ASSERT_TRUE(thrown);
    EXPECT_THROW(std::rethrow_exception(thrown), platform::CancellationError);
    EXPECT_TRUE(log.messagesOf("PocketTtsResourceDownloader", "Failed to backfill").empty());
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(PocketHubTest, FetchesVoicesAndStoresOnlyOnesThatLoad)
{
    serve();
    const auto directory = downloader::download(PocketTtsLanguage::english, std::nullopt, PocketTtsPrecision::fp16);
    const std::string voicePath = "v2/english/constants_bin/marius.safetensors";
    const auto file = directory / "constants_bin" / "marius.safetensors";

    EXPECT_EQ(what([&] { downloader::ensureVoice("!!", PocketTtsLanguage::english, directory); }), "Processing failed: Invalid voice name: !!");
    // The body is valid here, so the status 500 alone must cause the refusal. The next step turns
    // this round, with status 200 and a body that is no voice.
    hub.add(repo, voicePath, PocketTinyPack::voiceSafetensors(6, 2, 2));
    hub.setFileStatus(500);
    EXPECT_EQ(what([&] { downloader::ensureVoice("marius", PocketTtsLanguage::english, directory); }),
        "Unexpected response (status 500) while downloading marius voice prompt (english)");
    hub.setFileStatus(200);
    hub.add(repo, voicePath, "<html>not a voice</html>");
    EXPECT_NE(what([&] { downloader::ensureVoice("marius", PocketTtsLanguage::english, directory); }), "");
    // If the bad body had been stored, later calls would load it from disk and keep failing even
    // with a healthy hub.
    EXPECT_FALSE(fs::exists(file));

    hub.add(repo, voicePath, PocketTinyPack::voiceSafetensors(6, 2, 2));
    platform::testsupport::RecordedLog log;
    // The hyphen is dropped from the name: the request, the file and the log message all use
    // marius. That is why the later call for marius finds the file and sends nothing.
    const auto voice = downloader::ensureVoice("mar-ius", PocketTtsLanguage::english, directory);
    ASSERT_TRUE(voice.cacheSnapshot);
    EXPECT_EQ(voice.cacheSnapshot->cacheSeqLen, 2);
    EXPECT_EQ(log.messagesOf("PocketTtsResourceDownloader", "Downloaded voice "), std::vector<std::string> {"Downloaded voice 'marius' (97 KB)"});
    const auto requests = hub.requestCount();
    downloader::ensureVoice("marius", PocketTtsLanguage::english, directory);
    EXPECT_EQ(hub.requestCount(), requests);
}

TEST_F(PocketHubTest, MimiEncoderIsFetchedOnceAndMustArrive)
{
    // Nothing is served yet, so the fetch fails. The same call succeeds after serve(), which shows
    // that a failed attempt does not block later ones.
    EXPECT_EQ(what([&] { downloader::downloadMimiEncoder(std::nullopt); }), "Download failed: Failed to download Mimi encoder model");
    serve();
    const auto encoder = downloader::downloadMimiEncoder(std::nullopt);
    // The encoder lies beside the language folders, not in one, so it is shared by the languages.
    EXPECT_EQ(encoder, repository() / "mimi_encoderv2.mlmodelc");
    const auto requests = hub.requestCount();
    EXPECT_EQ(downloader::downloadMimiEncoder(std::nullopt), encoder);
    EXPECT_EQ(hub.requestCount(), requests);
}

TEST_F(PocketHubTest, StoreLoadsEverythingOrNothing)
{
    // Before loadIfNeeded each accessor throws an error naming the missing part. A voice needs the
    // repository folder, so its message is the repository's.
    PocketTtsModelStore fresh(PocketTtsLanguage::english, std::nullopt, PocketTtsPrecision::fp16);
    EXPECT_EQ(what([&] { fresh.condStep(); }), "Model PocketTTS cond_step model not loaded not found");
    EXPECT_EQ(what([&] { fresh.flowlmStep(); }), "Model PocketTTS flowlm_step model not loaded not found");
    EXPECT_EQ(what([&] { fresh.flowDecoder(); }), "Model PocketTTS flow_decoder model not loaded not found");
    EXPECT_EQ(what([&] { fresh.mimiDecoder(); }), "Model PocketTTS mimi_decoder model not loaded not found");
    EXPECT_EQ(what([&] { fresh.constants(); }), "Model PocketTTS constants not loaded not found");
    EXPECT_EQ(what([&] { fresh.repositoryDirectory(); }), "Model PocketTTS repository not loaded not found");
    EXPECT_EQ(what([&] { fresh.voiceData("alba"); }), "Model PocketTTS repository not loaded not found");
    EXPECT_EQ(what([&] { fresh.cloneVoice(std::vector<float>(24000)); }),
        "Model Mimi encoder not loaded. Call loadMimiEncoderIfNeeded() first. not found");
    EXPECT_FALSE(fresh.isMimiEncoderDownloaded());

    serve();
    // Two loads at once download once.
    PocketTtsModelStore store(PocketTtsLanguage::english, std::nullopt, PocketTtsPrecision::fp16);
    // Both threads enter loadIfNeeded on one store. Whichever comes second must wait for the first
    // load or find it done, so a model file is requested once.
    std::thread other([&] { store.loadIfNeeded(); });
    store.loadIfNeeded();
    other.join();
    EXPECT_EQ(hub.fileRequests(repo, "v2/english/cond_step.mlmodelc/model.pt"), 1u);
    EXPECT_EQ(store.contents().flowlmLayerKeys->cacheKeys.front(), "new_cache_1_b");
    // Loading the store does not fetch the Mimi encoder; cloneVoice needs it loaded in a step of
    // its own.
    EXPECT_FALSE(store.isMimiEncoderDownloaded());

    // Voices are cached by the name as asked for.
    const auto voice = store.voiceData("alba");
    const auto requests = hub.requestCount();
    // With the file gone from disk and the request count unchanged, the second answer can come
    // just from the store's memory.
    fs::remove(pack() / "constants_bin" / "alba.safetensors");
    EXPECT_EQ(store.voiceData("alba"), voice);
    EXPECT_EQ(hub.requestCount(), requests);

    // A store whose constants failed is not loaded, and loads once repaired.
    const auto table = pack() / "constants_bin" / "text_embed_table.bin";
    const auto bytes = platform::readFile(table);
    fs::remove(table);
    // A second store is needed because the first is already loaded and would not read the table
    // again.
    PocketTtsModelStore broken(PocketTtsLanguage::english, std::nullopt, PocketTtsPrecision::fp16);
    EXPECT_EQ(what([&] { broken.loadIfNeeded(); }), "fileNotFound(\"text_embed_table\")");
    EXPECT_FALSE(broken.isLoaded());
    // The models were on disk and intact, yet none may be visible after the constants failed; a
    // half-loaded store would pass for usable.
    EXPECT_EQ(what([&] { broken.condStep(); }), "Model PocketTTS cond_step model not loaded not found");
    platform::writeFileAtomically(table, bytes);
    // The same object is retried, so the failed load must not have left a state that blocks the
    // next one. The table then holds 64 rows of 1024 floats.
    broken.loadIfNeeded();
    EXPECT_TRUE(broken.isLoaded());
    EXPECT_EQ(broken.constants()->textEmbedTable.size(), 64u * 1024);
}

TEST_F(PocketHubTest, DiscoveryExpectsTheLanguagesLayersUnderTheFlowLMName)
{
    serve();
    downloader::download(PocketTtsLanguage::english, std::nullopt, PocketTtsPrecision::int8);
    // Replaces the downloaded model with one that has 5 cache outputs instead of 6. The pack still
    // counts as complete, so loading keeps this file. The error names flowlm_step although the
    // int8 file is called flowlm_stepv2.
    PocketTinyPack::writeFlowLMStep(pack() / "flowlm_stepv2.mlmodelc", {PocketTinyPack::Ending::never, std::nullopt, 5});
    PocketTtsModelStore int8(PocketTtsLanguage::english, std::nullopt, PocketTtsPrecision::int8);
    EXPECT_EQ(what([&] { int8.loadIfNeeded(); }), "PocketTTS layer-key discovery on flowlm_step: expected 6 cache outputs, found 5");

    fs::create_directories(repository() / "v2" / "german_24l");
    // A recursive copy into an existing folder copies the contents, not the folder itself, so this
    // becomes a complete German pack and nothing needs downloading.
    fs::copy(pack(), repository() / "v2" / "german_24l", fs::copy_options::recursive);
    PocketTtsModelStore german(PocketTtsLanguage::german24L, std::nullopt, PocketTtsPrecision::int8);
    // The expected count comes from the language, 24 against the 6 in the copied model. The copied
    // FlowLM model is wrong too, but cond_step is checked first and is the one reported.
    EXPECT_EQ(what([&] { german.loadIfNeeded(); }), "PocketTTS layer-key discovery on cond_step: expected 24 cache outputs, found 6");
}
