/*
 * Checks how model sets, voice packs and Mandarin text assets get from a loopback hub into the
 * cache folder, and what stays on disk when that fails. Each ensure function looks at the disk
 * first and asks the hub just for what is absent, so the tests set up files on one side or the
 * other and then compare returned paths, request counts and log messages. Required assets throw
 * when they cannot be had, optional ones return nullopt with a warning, and a cancellation is
 * passed on in both cases.
 */
#include "ZerrantAudio/TTS/Kokoro/KokoroAneResourceDownloader.h"

#include "ZerrantAudio/Downloads/AssetDownloader.h"
#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneConstants.h"
#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneError.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneVariant.h"
#include "ZerrantAudio/Testing/KokoroTinyModels.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Net/HttpError.h"
#include "Platform/Net/Testing/CancelMatchingRequests.h"
#include "Platform/Net/Testing/RefuseEveryRequest.h"
#include "Platform/Net/Testing/ScopedRequestHook.h"
#include "Platform/Testing/RecordedLog.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zerrant;
namespace fs = std::filesystem;
namespace downloader = zerrant::KokoroAneResourceDownloader;
namespace kokoroTiny = zerrant::testsupport::KokoroTinyModels;
using platform::testsupport::RecordedLog;
using platform::testsupport::thrownError;

namespace {

const std::string kokoroRepo(KokoroAneConstants::repoId);

// base is served.models(), which is also where the downloader puts things when no base is passed,
// so calls with and without that argument meet in the same folders. served must stay the first
// member, as hub refers into it and the paths derive from it.
class KokoroAneResourceDownloaderTest : public testing::Test {
protected:
    kokoroTiny::HubAndCache served;
    platform::testsupport::LoopbackHub& hub = served.hub;
    const fs::path base = served.models();
    const fs::path english = base / "kokoro-82m-coreml" / "ANE";
    const fs::path mandarin = base / "kokoro-82m-coreml" / "ANE-zh";
    RecordedLog log;

    // Above debug level.
    std::vector<std::string> messages() const
    {
        // Tests index into this list, so dropping debug lines matters: the "Fetching" line of a
        // voice pack is in the log but not here, which puts "Downloaded" right after
        // "Downloading".
        std::vector<std::string> found;
        for (const auto& line : log.linesOf("KokoroAneResourceDownloader"))
            if (line.level != platform::LogLevel::debug)
                found.push_back(line.message);
        return found;
    }
    static void touch(const fs::path& path, const std::string& content = {})
    {
        // The parent folders are made first so that a test can name a file deep in an empty cache.
        fs::create_directories(path.parent_path());
        platform::writeFileAtomically(path, content);
    }
    // Builds the least that passes for a complete cache: an empty folder for each name ending in
    // .mlmodelc and an empty file for each other name.
    static void placeRequired(const fs::path& folder, const ModelNames::NameSet& names)
    {
        for (const auto& name : names)
            if (name.ends_with(".mlmodelc"))
                fs::create_directories(folder / name);
            else
                touch(folder / name);
    }
};

} // namespace

TEST_F(KokoroAneResourceDownloaderTest, CompleteCachesSendNothing)
{
    placeRequired(english, ModelNames::KokoroAne::requiredFiles());
    placeRequired(mandarin, ModelNames::KokoroAne::requiredFilesZh());
    placeRequired(base / "kokoro", ModelNames::G2P::requiredModels());
    // Makes sure the placed files really are empty, so the calls below show that a model set
    // counts as complete by the presence of its names, not by content.
    ASSERT_EQ(fs::file_size(english / "vocab.json"), 0u);
    // The hook refuses requests and counts them, so a count of zero at the end proves that the
    // calls did not even try.
    auto refusing = std::make_shared<platform::testsupport::RefuseEveryRequest>();
    platform::testsupport::ScopedRequestHook hook(refusing);

    EXPECT_EQ(downloader::ensureModels(KokoroAneVariant::english), english);
    EXPECT_EQ(downloader::ensureModels(KokoroAneVariant::mandarin, base), mandarin);
    downloader::ensureSharedG2PAssets();
    EXPECT_EQ(downloader::ensureVoicePack("af_heart", english, KokoroAneVariant::english), english / "af_heart.bin");
    EXPECT_EQ(refusing->asked, 0);
    // Just the two model sets report a cache hit above debug level; the shared G2P files and the
    // voice pack are found without a message.
    EXPECT_EQ(messages(), (std::vector<std::string>{"KokoroAne model set (english) found in cache at " + english.string(),
                              "KokoroAne model set (mandarin) found in cache at " + mandarin.string()}));
}

TEST_F(KokoroAneResourceDownloaderTest, OneMissingStageFetchesTheRepositoryIntoTheBaseFolder)
{
    kokoroTiny::serveEnglish(hub);
    placeRequired(english, ModelNames::KokoroAne::requiredFiles());
    // The placed stage folders are all empty, so a model.pt in this one afterwards can only have
    // come from the hub.
    fs::remove_all(english / "KokoroTail.mlmodelc");
    EXPECT_EQ(downloader::ensureModels(KokoroAneVariant::english, base), english);
    EXPECT_TRUE(fs::is_regular_file(english / "KokoroTail.mlmodelc" / "model.pt"));
    EXPECT_GT(hub.fileRequests(kokoroRepo, "ANE/KokoroTail.mlmodelc/model.pt"), 0u);
    // The cache-hit message must be absent: one missing stage is enough to treat the whole set as
    // not cached.
    EXPECT_EQ(messages(), std::vector<std::string>{"Downloading KokoroAne model set (english) from HuggingFace..."});

    // The shared G2P files come from the repository's root into "kokoro".
    downloader::ensureSharedG2PAssets(base);
    for (const auto& name : ModelNames::G2P::requiredModels())
        EXPECT_TRUE(fs::exists(base / "kokoro" / name)) << name;
    EXPECT_EQ(messages().back(), "Downloading shared kokoro G2P assets from HuggingFace...");
}

TEST_F(KokoroAneResourceDownloaderTest, VoicePacksByVariant)
{
    hub.add(kokoroRepo, "ANE/af_heart.bin", kokoroTiny::voicePackBytes());
    hub.add(kokoroRepo, "ANE-zh/voices/zf_001.bin", kokoroTiny::voicePackBytes(1));
    // Serves the name that "../af.heart/" is reduced to. The dots and slashes go and nothing
    // replaces them, so the result is "afheart", a different pack from "af_heart".
    hub.add(kokoroRepo, "ANE/afheart.bin", kokoroTiny::voicePackBytes(2));
    struct Case {
        const char* name;
        KokoroAneVariant variant;
        fs::path expected;
        std::string remote;
    };
    const Case cases[] = {
        {"af_heart", KokoroAneVariant::english, english / "af_heart.bin", "ANE/af_heart.bin"},
        {"zf_001", KokoroAneVariant::mandarin, mandarin / "voices" / "zf_001.bin", "ANE-zh/voices/zf_001.bin"},
        {"../af.heart/", KokoroAneVariant::english, english / "afheart.bin", "ANE/afheart.bin"},
    };
    for (const auto& c : cases) {
        // The caller passes the variant's folder; for Mandarin the downloader adds the voices
        // subfolder itself, on disk as well as in the remote path.
        const auto folder = c.variant == KokoroAneVariant::english ? english : mandarin;
        EXPECT_EQ(downloader::ensureVoicePack(c.name, folder, c.variant), c.expected) << c.name;
        // 522240 bytes are 130560 floats of four bytes, and 522240 / 1024 gives the 510 KB in the
        // message below.
        EXPECT_EQ(fs::file_size(c.expected), 522240u) << c.name;
        EXPECT_EQ(hub.fileRequests(kokoroRepo, c.remote), 1u) << c.name;
    }
    EXPECT_EQ(messages()[0], "Downloading voice pack 'af_heart' (english) from HuggingFace...");
    EXPECT_EQ(messages()[1], "Downloaded voice pack 'af_heart' (510 KB)");
    EXPECT_EQ(messages()[2], "Downloading voice pack 'zf_001' (mandarin) from HuggingFace...");
    EXPECT_EQ(log.messagesOf("KokoroAneResourceDownloader", "Fetching")[0],
        "Fetching af_heart voice pack from " + hub.baseUrl() + "/ZerrantInference/kokoro-82m-coreml/resolve/main/ANE/af_heart.bin");

    // Names with nothing usable left are refused before a path is built from them, "-" included.
    // The message quotes the name as it was given, not the reduced form.
    for (const char* name : {"../..//.", "", "-"}) {
        const auto error = thrownError<KokoroAneError>([&] { downloader::ensureVoicePack(name, english, KokoroAneVariant::english); });
        ASSERT_TRUE(error) << name;
        EXPECT_EQ(error->kind(), KokoroAneErrorKind::downloadFailed);
        EXPECT_EQ(error->message(), std::string("Invalid voice name: ") + name);
    }
    // Letters and digits outside ASCII survive with all their bytes, as does the underscore; the
    // space and the slash are dropped.
    EXPECT_EQ(downloader::sanitizedVoiceName("z\xc3\xa9_\xd9\xa3 x/y"), "z\xc3\xa9_\xd9\xa3xy");
}

TEST_F(KokoroAneResourceDownloaderTest, RefusedPackBodiesAreNotWritten)
{
    // Four bytes fewer are still whole floats, 522236 / 4 = 130559, so it is the element count
    // that refuses this body.
    hub.add(kokoroRepo, "ANE/short.bin", kokoroTiny::voicePackBytes().substr(4));
    hub.add(kokoroRepo, "ANE/page.bin", "<!DOCTYPE html><html><body>Proxy says no</body></html>");
    const auto shortPack = thrownError<KokoroAneError>([&] { downloader::ensureVoicePack("short", english, KokoroAneVariant::english); });
    ASSERT_TRUE(shortPack);
    EXPECT_EQ(shortPack->message(), "expected 130560 fp32 elements, got 130559");
    const auto page = thrownError<KokoroAneError>([&] { downloader::ensureVoicePack("page", english, KokoroAneVariant::english); });
    ASSERT_TRUE(page);
    // A web page sent in place of a pack is reported with the same kind of error as a pack of the
    // wrong size.
    EXPECT_EQ(page->kind(), KokoroAneErrorKind::invalidVoicePack);
    // A pack is raw floats: a first byte of '<' is no page.
    auto angled = kokoroTiny::voicePackBytes();
    angled[0] = '<';
    hub.add(kokoroRepo, "ANE/angled.bin", angled);
    EXPECT_EQ(fs::file_size(downloader::ensureVoicePack("angled", english, KokoroAneVariant::english)), 522240u);
    // Cleared away because the listing at the end of the test expects fine.bin and nothing else.
    fs::remove(english / "angled.bin");
    // A file the hub does not have surfaces as the download error with its status, not as an
    // invalid voice pack.
    const auto missing = thrownError<AssetDownloader::Error>([&] { downloader::ensureVoicePack("none", english, KokoroAneVariant::english); });
    ASSERT_TRUE(missing);
    EXPECT_STREQ(missing->what(), "Unexpected response (status 404) while downloading none voice pack");
    {
        // The hook lives for this block only. The pack is on the hub, so the failure is one of
        // transport, and the same fetch can succeed further down once the hook is gone.
        platform::testsupport::ScopedRequestHook hook(std::make_shared<platform::testsupport::RefuseEveryRequest>());
        hub.add(kokoroRepo, "ANE/fine.bin", kokoroTiny::voicePackBytes());
        EXPECT_THROW(downloader::ensureVoicePack("fine", english, KokoroAneVariant::english), platform::HttpError);
    }
    for (const char* file : {"short.bin", "page.bin", "none.bin", "fine.bin"})
        EXPECT_FALSE(fs::exists(english / file)) << file;
    // Fetched again next time, and kept once it is whole.
    EXPECT_EQ(downloader::ensureVoicePack("fine", english, KokoroAneVariant::english), english / "fine.bin");
    // Guards the loop below, which would pass without checking anything if the folder were empty.
    ASSERT_EQ(fs::directory_iterator(english) == fs::directory_iterator(), false);
    // Walks everything in the folder, so a temporary file left by one of the failed downloads
    // would show up too.
    for (const auto& entry : fs::directory_iterator(english))
        EXPECT_EQ(entry.path().filename(), "fine.bin") << "left behind: " << entry.path();
}

TEST_F(KokoroAneResourceDownloaderTest, MandarinAssetsRequiredAndOptional)
{
    const fs::path g2p = mandarin / "g2p";
    // One phrase record of 1,500 bytes: a 1,497-byte phrase without readings.
    hub.add(kokoroRepo, "ANE-zh/assets/pinyin_phrases.bin", std::string("\xD9\x05", 2) + std::string(1497, 'p') + std::string(1, '\0'));
    // One required file is on the hub and the others are not, so the call throws. The file that
    // did arrive stays on disk.
    const auto required = thrownError<AssetDownloader::Error>([&] { downloader::ensureMandarinG2PAssets(mandarin); });
    ASSERT_TRUE(required);
    EXPECT_EQ(required->statusCode(), 404);
    EXPECT_TRUE(fs::exists(g2p / "pinyin_phrases.bin"));
    EXPECT_EQ(messages()[0], "Downloading Mandarin G2P asset 'pinyin_phrases.bin' from ZerrantInference/kokoro-82m-coreml/ANE-zh/assets/...");
    // Sizes are cut down to whole kilobytes: 1500 / 1024 gives 1, and the 16-byte file further
    // down gives 0.
    EXPECT_EQ(messages()[1], "Cached Mandarin G2P asset pinyin_phrases.bin (1 KB)");

    // Forgets the messages of the required assets so that the checks below see the optional ones
    // alone.
    log.forget();
    hub.add(kokoroRepo, "ANE-zh/assets/jieba_hmm_start.bin", std::string(16, 's'));
    hub.add(kokoroRepo, "ANE-zh/assets/jieba_hmm_trans.bin", std::string(64, 't'));
    // Two of three files are not enough: the caller gets nullopt, not an exception, and the two
    // that arrived are kept for the next call.
    EXPECT_EQ(downloader::ensureJiebaHmmAssets(mandarin), std::nullopt);
    EXPECT_TRUE(fs::exists(g2p / "jieba_hmm_start.bin"));
    EXPECT_TRUE(fs::exists(g2p / "jieba_hmm_trans.bin"));
    EXPECT_FALSE(fs::exists(g2p / "jieba_hmm_emit.bin"));
    const auto lines = log.linesOf("KokoroAneResourceDownloader");
    ASSERT_FALSE(lines.empty());
    // The warning has to be the last line, as nothing more is done once an asset is found
    // unavailable.
    EXPECT_EQ(lines.back().level, platform::LogLevel::warning);
    EXPECT_EQ(lines.back().message, "Jieba HMM asset 'jieba_hmm_emit.bin' unavailable (Unexpected response (status 404) while "
                                    "downloading jieba HMM asset jieba_hmm_emit.bin); HMM segmentation disabled.");
    EXPECT_EQ(log.messagesOf("KokoroAneResourceDownloader", "Cached")[0], "Cached jieba HMM asset jieba_hmm_start.bin (0 KB)");
    // A later call fetches only what is still missing.
    hub.add(kokoroRepo, "ANE-zh/assets/jieba_hmm_emit.bin", std::string(20, '\0'));
    // With the third file in place the call returns the folder that holds all three.
    EXPECT_EQ(downloader::ensureJiebaHmmAssets(mandarin), g2p);
    // Still one request after two calls, since the second found this file on disk.
    EXPECT_EQ(hub.fileRequests(kokoroRepo, "ANE-zh/assets/jieba_hmm_start.bin"), 1u);
}

TEST_F(KokoroAneResourceDownloaderTest, ACancelledOptionalAssetIsACancellationNotADegradedPipeline)
{
    // The request for one optional asset meets a cancellation: it must reach
    // the caller, not read as "unavailable" (which would cache the pipeline
    // without that part for the rest of the process).
    hub.add(kokoroRepo, "ANE-zh/assets/jieba_hmm_start.bin", std::string(16, 's'));
    hub.add(kokoroRepo, "ANE-zh/assets/jieba_hmm_trans.bin", std::string(64, 't'));
    hub.add(kokoroRepo, "ANE-zh/assets/jieba_hmm_emit.bin", std::string(20, '\0'));
    // Served so that the g2pW fetch gets past its first file and meets the cancellation at the
    // second.
    hub.add(kokoroRepo, "ANE-zh/g2pw/vocab.txt", "[PAD]\n[UNK]\n[CLS]\n[SEP]\n");
    hub.add(kokoroRepo, "ANE-zh/g2pw/POLYPHONIC_CHARS.txt", "\xe8\xa1\x8c\txing2\n");
    // needle is the part of a request that the hook matches to cancel it; fetch is the call that
    // sends such a request.
    const struct {
        const char* needle;
        std::function<void()> fetch;
    } rows[] = {
        {"jieba_hmm_emit.bin", [&] { downloader::ensureJiebaHmmAssets(mandarin); }},
        {"POLYPHONIC_CHARS.txt", [&] { downloader::ensureG2pwAssets(mandarin); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.needle);
        // Installed anew for each row and removed at the end of the turn, so one row's
        // cancellation cannot touch the next.
        const platform::testsupport::ScopedRequestHook installed(
            std::make_shared<platform::testsupport::CancelMatchingRequests>(row.needle));
        // messages() must hold this row's lines only, or the check below would also read those of
        // the row before.
        log.forget();
        EXPECT_THROW(row.fetch(), platform::CancellationError);
        // Besides the exception, the log must not claim that the asset was unavailable, which is
        // the wording for an ordinary failure.
        for (const auto& message : messages())
            EXPECT_EQ(message.find("unavailable"), std::string::npos) << message;
    }
}

// Adds one missing piece at a time and follows how far the call gets: first the vocabulary, then
// the character list, then the model bundle. Until all three are there the answer is nullopt with
// a message naming the piece that stopped it.
TEST_F(KokoroAneResourceDownloaderTest, G2pwNeedsItsBundle)
{
    const fs::path g2pw = mandarin / "g2pw";
    // The hub answers with a page instead of the word list. It must not be stored, or later calls
    // would find the file on disk and take it for the vocabulary.
    hub.add(kokoroRepo, "ANE-zh/g2pw/vocab.txt", "<html><body>Busy</body></html>\n");
    EXPECT_EQ(downloader::ensureG2pwAssets(mandarin), std::nullopt);
    EXPECT_TRUE(messages().back().starts_with("g2pW asset 'vocab.txt' unavailable (HuggingFace returned HTML")) << messages().back();
    EXPECT_FALSE(fs::exists(g2pw / "vocab.txt"));
    hub.add(kokoroRepo, "ANE-zh/g2pw/vocab.txt", "[PAD]\n[UNK]\n[CLS]\n[SEP]\n");
    EXPECT_EQ(downloader::ensureG2pwAssets(mandarin), std::nullopt);
    EXPECT_EQ(messages().back(), "g2pW asset 'POLYPHONIC_CHARS.txt' unavailable (Unexpected response (status 404) while downloading "
                                 "Mandarin g2pW asset POLYPHONIC_CHARS.txt) \u2014 Mandarin G2P will run dict-only");
    hub.add(kokoroRepo, "ANE-zh/g2pw/POLYPHONIC_CHARS.txt", "\xe8\xa1\x8c\txing2\n");
    // Both text files are in place now, so the bundle is what is left. The message names a path on
    // disk, not a failed download.
    EXPECT_EQ(downloader::ensureG2pwAssets(mandarin), std::nullopt);
    EXPECT_EQ(messages().back(),
        "g2pW CoreML bundle missing at " + (g2pw / "g2pw.mlmodelc").string() + " \u2014 Mandarin G2P will run dict-only");
    // An empty folder under the right name is enough, as the bundle is checked for presence and
    // not opened here.
    fs::create_directories(g2pw / "g2pw.mlmodelc");
    EXPECT_EQ(downloader::ensureG2pwAssets(mandarin), g2pw);
    // One request brought the page and one the real list; the two calls after that used the stored
    // file.
    EXPECT_EQ(hub.fileRequests(kokoroRepo, "ANE-zh/g2pw/vocab.txt"), 2u);
}
