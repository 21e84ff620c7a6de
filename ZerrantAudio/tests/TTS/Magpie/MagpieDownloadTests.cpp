/*
 * Tests how model and tokenizer files reach the disk and how the store loads them. A hub on the
 * loopback address serves chosen files and records each request, so the tests can tell which files
 * were asked for and in what order. The store tests refuse requests altogether and work on
 * repositories written by hand. Between them they fix which gaps are tolerated with a log line and
 * which end in an error.
 */
#include "../../ASR/LoopbackHubTest.h"
#include "MagpieTestSupport.h"

#include "ZerrantAudio/TTS/Magpie/MagpieError.h"
#include "ZerrantAudio/TTS/Magpie/MagpieModelStore.h"
#include "ZerrantAudio/TTS/Magpie/MagpieResourceDownloader.h"
#include "ZerrantAudio/TTS/Magpie/MagpieTokenizerFiles.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Net/Testing/RefuseEveryRequest.h"
#include "Platform/Net/Testing/ScopedRequestHook.h"
#include "Platform/Testing/RecordedLog.h"
#include "Platform/Testing/ThrownError.h"
#include "Platform/Values/Json.h"

#include <gtest/gtest.h>

using namespace zerrant;
namespace fs = std::filesystem;
namespace mtiny = zerrant::testsupport::MagpieTiny;
using platform::testsupport::thrownError;

namespace {

class MagpieDownloads : public zerrant::testsupport::LoopbackHubTest {
protected:
    fs::path base() const { return home.path() / "models"; }
    fs::path repository() const { return base() / "magpie-tts"; }
    // Offers the first `count` files of the language's list; a count beyond the list does no harm.
    // Heteronym files get a list and the others an object by default, because the downloader
    // checks that shape before writing.
    void serveTokenizerFiles(MagpieLanguage language, size_t count, const std::string& body = "{}")
    {
        const auto files = MagpieTokenizerFiles::files(language);
        for (size_t i = 0; i < count && i < files.size(); ++i)
            hub.add(mtiny::repoId, "tokenizer/" + files[i], files[i].ends_with("_heteronyms.json") ? "[]" : body);
    }
    // Returns the names in the order of the requests, repeats included, which makes both order and
    // repeated fetches visible.
    std::vector<std::string> fetchedTokenizerFiles() const
    {
        std::vector<std::string> names;
        for (const auto& request : hub.requests())
            if (const auto at = request.path.find("/tokenizer/"); at != std::string::npos)
                names.push_back(request.path.substr(at + 11));
        return names;
    }
    platform::testsupport::RecordedLog log;
};

} // namespace

TEST_F(MagpieDownloads, ACompleteCacheSendsNothing)
{
    mtiny::writeRepository(repository());
    // The last argument asks for the prefill model too. With everything on disk, not even a
    // listing is requested.
    EXPECT_EQ(MagpieResourceDownloader::ensureModels({MagpieLanguage::english}, base(), true), repository());
    EXPECT_EQ(hub.requestCount(), 0u);
    EXPECT_EQ(log.messagesOf("MagpieResourceDownloader"), std::vector<std::string>{"Magpie TTS models found in cache"});
    // Without the prefill and with its listing failing: a warning, then on.
    fs::remove_all(repository() / "decoder_prefill.mlmodelc");
    // The prefill model is optional, so the failed listing ends in a warning instead of an error.
    hub.setListingStatus(500);
    EXPECT_NO_THROW(MagpieResourceDownloader::ensureModels({}, base(), true));
    EXPECT_EQ(log.messagesOf("MagpieResourceDownloader", "decoder_prefill unavailable; falling back to step-by-step prefill: ").size(), 1u);
    // The failed attempt has already sent requests, so the count is compared with this value and
    // not with zero.
    const auto asked = hub.requestCount();
    MagpieResourceDownloader::ensureModels({}, base(), false);
    EXPECT_EQ(hub.requestCount(), asked) << "no prefill wanted, none fetched";
}

TEST_F(MagpieDownloads, TokenizerFilesOneByOneInOrder)
{
    fs::create_directories(repository());
    const struct {
        MagpieLanguage language;
        size_t files;
    } rows[] = {{MagpieLanguage::french, 1}, {MagpieLanguage::hindi, 1}, {MagpieLanguage::mandarin, 7}, {MagpieLanguage::english, 2}};
    // `files` is how many files the hub offers. If a language's list grew beyond it, the next file
    // would be missing on the hub and the call would throw.
    for (const auto& row : rows) {
        serveTokenizerFiles(row.language, row.files);
        // Requests pile up over the rows, so only those after this mark belong to the current
        // language.
        const auto before = fetchedTokenizerFiles().size();
        MagpieResourceDownloader::ensureTokenizerFiles(row.language, repository());
        const auto fetched = fetchedTokenizerFiles();
        EXPECT_EQ(std::vector<std::string>(fetched.begin() + static_cast<std::ptrdiff_t>(before), fetched.end()),
            MagpieTokenizerFiles::files(row.language));
        for (const auto& name : MagpieTokenizerFiles::files(row.language))
            EXPECT_TRUE(fs::exists(repository() / "tokenizer" / name)) << name;
    }
    EXPECT_EQ(MagpieTokenizerFiles::files(MagpieLanguage::french), std::vector<std::string>{"french_chartokenizer_token2id.json"});
    const auto asked = hub.requestCount();
    MagpieResourceDownloader::ensureTokenizerFiles(MagpieLanguage::mandarin, repository());
    EXPECT_EQ(hub.requestCount(), asked) << "present files are never fetched again";
}

TEST_F(MagpieDownloads, MissingOrBrokenFilesAreRefused)
{
    fs::create_directories(repository() / "tokenizer");
    // German needs three files and gets two, so the heteronym list, the last in order, is the one
    // that fails.
    serveTokenizerFiles(MagpieLanguage::german, 2);
    auto error = thrownError<MagpieError>([&] { MagpieResourceDownloader::ensureTokenizerFiles(MagpieLanguage::german, repository()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), MagpieErrorKind::tokenizerDataMissing);
    EXPECT_EQ(error->first(), "de");
    EXPECT_EQ(error->second(), "german_phoneme_heteronyms.json");
    // Files fetched before the failure stay on disk, so a later call has only the rest to fetch.
    EXPECT_TRUE(fs::exists(repository() / "tokenizer" / "german_phoneme_token2id.json"));
    EXPECT_TRUE(fs::exists(repository() / "tokenizer" / "german_phoneme_phoneme_dict.json"));

    // An existing empty file stays as it is; an error page is not written.
    platform::writeFileAtomically(repository() / "tokenizer" / "english_phoneme_token2id.json", std::string());
    serveTokenizerFiles(MagpieLanguage::english, 2, "<html><body>busy</body></html>");
    error = thrownError<MagpieError>([&] { MagpieResourceDownloader::ensureTokenizerFiles(MagpieLanguage::english, repository()); });
    ASSERT_TRUE(error);
    // The token table already exists, so the first file fetched is the dictionary, and its HTML
    // body is refused.
    EXPECT_EQ(error->second(), "english_phoneme_phoneme_dict.json");
    EXPECT_FALSE(fs::exists(repository() / "tokenizer" / "english_phoneme_phoneme_dict.json"));
    EXPECT_EQ(fetchedTokenizerFiles().back(), "english_phoneme_phoneme_dict.json");
    // Presence alone decides: the empty file is neither read nor fetched again.
    EXPECT_EQ(hub.fileRequests(mtiny::repoId, "tokenizer/english_phoneme_token2id.json"), 0u);
}

TEST_F(MagpieDownloads, OnlyTheFilesTheTokenizersReadAreShapeChecked)
{
    fs::create_directories(repository() / "tokenizer");
    const std::string jieba = "mandarin_jieba_dict.json";
    const struct {
        const char* what;
        std::string file;
        std::string body;
        bool written;
    } rows[] = {
        {"an unread file as a list", jieba, R"([["中国", 3]])", true},
        {"an unread file as a number", jieba, "42", true},
        {"an unread file that is no JSON", jieba, "<html>busy</html>", false},
        {"a read table as a list", "mandarin_phoneme_tone_dict.json", R"(["1", "2"])", false},
        {"a heteronym list as an object", "german_phoneme_heteronyms.json", R"({"Montage": 1})", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Files left by the row before would count as present and would not be fetched or checked.
        fs::remove_all(repository() / "tokenizer");
        fs::create_directories(repository() / "tokenizer");
        const auto language = row.file.starts_with("german") ? MagpieLanguage::german : MagpieLanguage::mandarin;
        // Offers good bodies for the whole language first; the next line then replaces the one
        // under test. In the other order the good body would win.
        serveTokenizerFiles(language, 7);
        hub.add(mtiny::repoId, "tokenizer/" + row.file, row.body);
        const auto error = thrownError<MagpieError>([&] { MagpieResourceDownloader::ensureTokenizerFiles(language, repository()); });
        EXPECT_EQ(fs::exists(repository() / "tokenizer" / row.file), row.written);
        if (row.written) {
            EXPECT_FALSE(error);
            // The body is stored as it came, not parsed and written out again.
            EXPECT_EQ(platform::readFile(repository() / "tokenizer" / row.file), row.body);
        } else {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), MagpieErrorKind::tokenizerDataMissing);
            EXPECT_EQ(error->second(), row.file);
        }
    }
}

TEST_F(MagpieDownloads, StoreFallsBackAlongTheNanocodecOrder)
{
    // Takes over from the loopback hub, so loading has to manage with the files on disk.
    platform::testsupport::ScopedRequestHook offline(std::make_shared<platform::testsupport::RefuseEveryRequest>());
    mtiny::RepositoryOptions options;
    options.prefill = false;
    mtiny::writeRepository(repository(), options);
    // The order for fp16 tries v2 first, which is absent, and then v4, which this line provides.
    mtiny::writeNanocodec(repository() / "nanocodec_decoder_v4.mlmodelc", 64);
    MagpieModelStore store(base(), platform::ComputeUnits::all, {}, MagpieNanocodecPrecision::fp16);
    // The models exist on disk, but they can't be reached through the store before load.
    EXPECT_THROW(store.textEncoder(), MagpieError);
    store.load();
    EXPECT_EQ(store.nanocodecDecoder().url().filename(), "nanocodec_decoder_v4.mlmodelc");
    // The compute units passed to the store reach the text encoder as they are. The nanocodec and
    // the step model keep their own settings, even when `all` is requested.
    EXPECT_EQ(store.nanocodecDecoder().configuration().computeUnits, platform::ComputeUnits::cpuOnly);
    EXPECT_EQ(store.decoderStep().configuration().computeUnits, platform::ComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(store.textEncoder().configuration().computeUnits, platform::ComputeUnits::all);
    EXPECT_FALSE(store.hasDecoderPrefill());
    const auto lines = log.messagesOf("MagpieModelStore");
    const std::vector<std::string> expected{"Optional model nanocodec_decoder_v2.mlmodelc not present; skipping",
        "Requested fp16 nanocodec absent; trying fp32Pal (nanocodec_decoder_v4.mlmodelc)", "Loaded nanocodec_decoder_v4.mlmodelc",
        "Optional model decoder_prefill.mlmodelc not present; skipping"};
    // Lines about other models may come first, so the comparison starts at the first expected one.
    // The four must then follow without a gap, which also fixes that the nanocodec is settled
    // before the prefill is looked for.
    const auto from = std::find(lines.begin(), lines.end(), expected[0]);
    ASSERT_NE(from, lines.end());
    EXPECT_EQ(std::vector<std::string>(from, from + 4), expected);
    EXPECT_TRUE(lines[static_cast<size_t>(from - lines.begin()) + 4].ends_with("(prefill absent)"));

    log.forget();
    store.load();
    EXPECT_TRUE(log.lines().empty()) << "a loaded store loads nothing again";
    store.unload();
    // unload drops the models and constants, but the repository path stays known.
    EXPECT_EQ(store.repository(), repository());
    EXPECT_THROW(store.textEncoder(), MagpieError);
    EXPECT_THROW(store.constants(), MagpieError);
}

TEST_F(MagpieDownloads, StoreNeedsALegacyDecoderAndRunnableConstants)
{
    platform::testsupport::ScopedRequestHook offline(std::make_shared<platform::testsupport::RefuseEveryRequest>());
    mtiny::writeRepository(repository());
    fs::remove_all(repository() / "nanocodec_decoder_v3.mlmodelc");
    // An empty folder passes the test for presence and fails only on loading. That failure is
    // logged and the next decoder tried, down to the legacy one, which is required and absent
    // here.
    fs::create_directories(repository() / "nanocodec_decoder_v3.mlmodelc"); // present, but no model
    MagpieModelStore broken(base(), platform::ComputeUnits::cpuOnly, {}, MagpieNanocodecPrecision::fp32);
    const auto error = thrownError<MagpieError>([&] { broken.load(); });
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "Magpie model file not found: nanocodec_decoder.mlmodelc");
    // These two were loaded before the decoder failed, and the failure doesn't discard them.
    EXPECT_NO_THROW(broken.textEncoder());
    EXPECT_NO_THROW(broken.decoderStep());
    EXPECT_EQ(log.messagesOf("MagpieModelStore", "Failed to load optional nanocodec_decoder_v3.mlmodelc: ").size(), 1u);

    // With the legacy decoder in place, load no longer stops at the missing file, and the
    // constants are what it refuses.
    mtiny::writeNanocodec(repository() / "nanocodec_decoder.mlmodelc", 0);
    const struct {
        const char* key;
        int64_t value;
        const char* reason;
    } rows[] = {
        {"num_codebooks", 0, "num_codebooks=0 (must be 1 to 10)"},
        {"num_decoder_layers", 13, "num_decoder_layers=13 (must be 1 to 12)"},
        {"num_heads", 0, "num_heads=0 (must be positive)"},
        {"audio_eos_id", 32, "audio_eos_id=32 (must be 0 to 31)"},
        {"audio_bos_id", -1, "audio_bos_id=-1 (must be 0 to 31)"},
        {"max_cache_length", 4, "speaker_context_length=4 (must be 0 to 3)"},
    };
    for (const auto& row : rows) {
        // Each row starts again from the default constants, so exactly one value is wrong at a
        // time and the reason can't come from an earlier row.
        auto json = platform::parseJson(mtiny::ConstantsOptions{}.constantsJson);
        json[row.key] = row.value;
        platform::writeFileAtomically(repository() / "constants" / "constants.json", platform::writeJson(json));
        MagpieModelStore store(base(), platform::ComputeUnits::cpuOnly, {}, MagpieNanocodecPrecision::fp32);
        const auto refused = thrownError<MagpieError>([&] { store.load(); });
        ASSERT_TRUE(refused) << row.key;
        EXPECT_EQ(refused->kind(), MagpieErrorKind::invalidConstants);
        EXPECT_EQ(refused->first(), row.reason);
    }
}
