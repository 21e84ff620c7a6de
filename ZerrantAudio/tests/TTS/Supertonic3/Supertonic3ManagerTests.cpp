/*
 * Runs the downloader, the model store and the manager together on tiny models, with a loopback
 * hub in place of the real registry. Control goes from the manager to the downloader, which finds
 * or fetches the asset folder, then to the store, which loads the models and the configuration,
 * and then to synthesis, which cuts text into pieces and joins their audio. The tiny models give
 * constant samples and lengths that follow the encoded text, so expected audio can be worked out
 * exactly. The registry address and the prediction observer are shared by the whole process and
 * are put back after each test.
 */
#include "Supertonic3Failure.h"
#include "Supertonic3TinyModels.h"

#include "ZerrantAudio/Audio/AudioConverter.h"
#include "ZerrantAudio/Models/ModelRegistry.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Error.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Manager.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3ModelStore.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3ResourceDownloader.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3UnicodeProcessor.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/ML/PredictionObserver.h"
#include "Platform/Testing/RecordedLog.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"
#include "Platform/Text/CompatibilityDecomposed.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/Utf8.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace zerrant;
using zerrant::testsupport::supertonicFailure;
namespace fs = std::filesystem;
namespace supertonicTiny = zerrant::testsupport::Supertonic3Tiny;

namespace {

// Kept at namespace level because the observer is a plain function with no state of its own. A
// test must set it to 0 before installing the observer, since the count outlives the test.
std::atomic<int> supertonicPredictions{0};
void countSupertonicPrediction(std::chrono::steady_clock::time_point, std::chrono::steady_clock::time_point)
{
    ++supertonicPredictions;
}

// A Korean text of `count` syllables in words of five, with full stops.
std::string supertonicKoreanText(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        // Steps of 37 through the 11172 precomposed Hangul syllables share no factor with that
        // count, so no syllable repeats before all have been used. With 200 syllables each one is
        // different, and a lost or doubled syllable shows up in a comparison.
        platform::appendUtf8(text, static_cast<char32_t>(0xAC00 + (i * 37) % 11172));
        // A space follows each fifth syllable and a full stop with a space each twentieth: i = 4
        // gives " ", i = 19 gives ". ". For 200 syllables that makes 200 + 40 + 10 = 250
        // characters.
        if (i % 5 == 4)
            text += i % 20 == 19 ? ". " : " ";
    }
    return text;
}

// Brings two texts to a common form for comparison: decomposed, so composed and split accents
// count as equal, and without white space, because cutting into pieces may drop the spaces at the
// cuts.
std::string supertonicWithoutWhiteSpace(const std::string& text)
{
    auto points = platform::codePoints(platform::compatibilityDecomposed(text));
    std::erase_if(points, platform::isWhiteSpace);
    return platform::fromCodePoints(points);
}

// Gives each test its own home folder, cache and hub, so that nothing is left over from another
// test and downloads stay on the loopback hub.
class Supertonic3ManagerTest : public testing::Test {
protected:
    void SetUp() override { ModelRegistry::setBaseURL(hub.baseUrl()); }
    void TearDown() override
    {
        // Both settings belong to the process and not to the fixture. Resetting them here also
        // covers a test that a failed ASSERT left early, before its own reset.
        ModelRegistry::setBaseURL(std::nullopt);
        platform::setPredictionObserver(nullptr);
    }

    // A base folder whose "supertonic-3" holds every asset.
    fs::path completeBase(int64_t sampleRate = 44100, const supertonicTiny::Options& options = {})
    {
        // The counter gives each call a new folder, "base1", "base2" and so on, so one test can
        // hold several independent bases.
        const auto base = home.path() / ("base" + std::to_string(++bases));
        supertonicTiny::writeAssets(base / "supertonic-3", sampleRate, options);
        return base;
    }

    // Must stay above `cache`, whose initialiser reads its path: members are built in the order
    // they are declared.
    platform::testsupport::TemporaryFolder home;
    platform::testsupport::ScopedEnvironment cache{"XDG_CACHE_HOME", (home.path() / "cache").string()};
    platform::testsupport::ScopedEnvironment token{"HF_TOKEN", std::nullopt};
    platform::testsupport::LoopbackHub hub;
    int bases = 0;
};

} // namespace

TEST_F(Supertonic3ManagerTest, DownloaderUsesACompleteCacheAndFetchesAnIncompleteOne)
{
    const auto base = completeBase();
    {
        // The inner block limits what is recorded to the call that finds everything in the cache;
        // the downloads further down would add other messages.
        platform::testsupport::RecordedLog log;
        EXPECT_EQ(Supertonic3ResourceDownloader::ensureModels(base), base / "supertonic-3");
        EXPECT_EQ(log.messagesOf("Supertonic3ResourceDownloader"),
            std::vector<std::string>{"Supertonic-3 assets found in cache at " + (base / "supertonic-3").string()});
        // A complete folder is used without asking the hub at all, not even for a listing.
        EXPECT_EQ(hub.requestCount(), 0u);
        EXPECT_FALSE(fs::exists(home.path() / "cache" / "zerrantaudio")) << "a base folder leaves the default cache alone";
    }

    supertonicTiny::serveAssets(hub, home.path() / "served");
    // One missing file is enough to make the cache incomplete, and the next call has to restore it
    // in the same folder.
    fs::remove(base / "supertonic-3" / "unicode_indexer.json");
    EXPECT_EQ(Supertonic3ResourceDownloader::ensureModels(base), base / "supertonic-3");
    EXPECT_GT(hub.fileRequests(supertonicTiny::hubRepo, "unicode_indexer.json"), 0u);
    EXPECT_TRUE(fs::exists(base / "supertonic-3" / "unicode_indexer.json"));

    // Without a base folder: the speech models cache, made on demand.
    EXPECT_EQ(Supertonic3ResourceDownloader::ensureModels(std::nullopt),
        home.path() / "cache" / "zerrantaudio" / "Models" / "supertonic-3");

    // Set only after the successful downloads. The folder asked for next does not exist yet, so
    // the call cannot be answered from disk and must meet the 404.
    hub.setFileStatus(404);
    const auto error = supertonicFailure([&] { Supertonic3ResourceDownloader::ensureModels(home.path() / "empty"); });
    EXPECT_EQ(error.kind(), Supertonic3ErrorKind::downloadFailed);
    // The subject carries the reason for the failure, and the whole text is the fixed prefix
    // followed by it.
    EXPECT_FALSE(error.subject().empty());
    EXPECT_EQ(std::string(error.what()), "Supertonic3 download failed: " + error.subject());
}

TEST_F(Supertonic3ManagerTest, StoreReadsTheConfigurationOrFallsBackWithOneWarning)
{
    // 22050 is not the default rate of 44100, so finding it later proves that tts.json was read.
    const auto base = completeBase(22050);
    Supertonic3ModelStore store(base, platform::ComputeUnits::cpuOnly);
    // Building the store loads nothing; its accessors throw until load() has run.
    EXPECT_EQ(supertonicFailure([&] { store.unicodeIndexerURL(); }).kind(), Supertonic3ErrorKind::notInitialized);
    {
        platform::testsupport::RecordedLog log;
        store.load();
        EXPECT_EQ(log.logged("Failed to decode tts.json"), 0u);
        // One message for each model: text encoder, duration predictor, vector estimator and
        // vocoder.
        EXPECT_EQ(log.messagesOf("Supertonic3ModelStore", "Loaded ").size(), 4u);
        EXPECT_EQ(log.logged("Supertonic-3 models loaded in "), 1u);
    }
    EXPECT_EQ(store.config().ae.sampleRate, 22050);
    EXPECT_EQ(store.unicodeIndexerURL(), base / "supertonic-3" / "unicode_indexer.json");
    {
        platform::testsupport::RecordedLog log;
        store.load();
        EXPECT_TRUE(log.lines().empty()) << "a loaded store does nothing";
    }
    // Unloading drops the models but keeps the configuration, so config() can still be asked for
    // the rate while the model accessors throw again.
    store.unload();
    EXPECT_EQ(supertonicFailure([&] { store.textEncoder(); }).kind(), Supertonic3ErrorKind::notInitialized);
    EXPECT_EQ(store.config().ae.sampleRate, 22050);

    // Broken syntax, a missing section, then a zero, a negative, a fraction and a value that is
    // too large. Each leads to the complete defaults; the good members beside a bad one are not
    // kept.
    const char* bad[] = {
        "{ not json",
        R"({"ae": {"sample_rate": 22050, "base_chunk_size": 512}})",
        R"({"ae": {"sample_rate": 0, "base_chunk_size": 512}, "ttl": {"chunk_compress_factor": 6, "latent_dim": 24}})",
        R"({"ae": {"sample_rate": 22050, "base_chunk_size": -1}, "ttl": {"chunk_compress_factor": 6, "latent_dim": 24}})",
        R"({"ae": {"sample_rate": 22050.5, "base_chunk_size": 512}, "ttl": {"chunk_compress_factor": 6, "latent_dim": 24}})",
        R"({"ae": {"sample_rate": 22050, "base_chunk_size": 512}, "ttl": {"chunk_compress_factor": 6, "latent_dim": 99999999}})",
    };
    for (const char* json : bad) {
        platform::writeFileAtomically(base / "supertonic-3" / "tts.json", json);
        // A new store for each text, because a store that is already loaded would not read the
        // changed file.
        Supertonic3ModelStore fresh(base, platform::ComputeUnits::cpuOnly);
        platform::testsupport::RecordedLog log;
        fresh.load();
        // The decoder's own reason stands between this opening bracket and the closing one checked
        // below, so only the two fixed ends are compared.
        const auto warnings = log.messagesOf("Supertonic3ModelStore", "Failed to decode tts.json (");
        ASSERT_EQ(warnings.size(), 1u) << json;
        EXPECT_TRUE(warnings[0].ends_with("); using compile-time defaults")) << warnings[0];
        EXPECT_EQ(fresh.config(), Supertonic3Config::defaults()) << json;
        // A bad configuration is only a warning: the models load all the same.
        EXPECT_NO_THROW(fresh.vocoder());
    }
}

TEST_F(Supertonic3ManagerTest, StoreKeepsTheModelsLoadedBeforeAFailure)
{
    const auto base = completeBase();
    const auto assets = base / "supertonic-3";
    // Damages a file inside a model folder that still exists, so the store reports a corrupted
    // model and not a missing one.
    platform::writeFileAtomically(assets / "VectorEstimator.mlmodelc" / "model.pt", "not a model");
    Supertonic3ModelStore store(base, platform::ComputeUnits::cpuOnly);
    const auto error = supertonicFailure([&] { store.load(); });
    EXPECT_EQ(error.kind(), Supertonic3ErrorKind::corruptedModel);
    EXPECT_EQ(error.subject(), "VectorEstimator.mlmodelc");
    // Models load in a fixed order and the third one fails. The two before it stay usable, while
    // the vocoder, which comes after it, is never reached.
    EXPECT_NO_THROW(store.textEncoder());
    EXPECT_NO_THROW(store.durationPredictor());
    EXPECT_EQ(supertonicFailure([&] { store.vectorEstimator(); }).kind(), Supertonic3ErrorKind::notInitialized);
    EXPECT_EQ(supertonicFailure([&] { store.vocoder(); }).kind(), Supertonic3ErrorKind::notInitialized);

    // Asks for a single model directly, which reports a missing folder by name.
    const auto missing = supertonicFailure([&] { store.loadModel(assets, "Absent.mlmodelc", {}); });
    EXPECT_EQ(missing.kind(), Supertonic3ErrorKind::modelFileNotFound);
    EXPECT_EQ(std::string(missing.what()), "Supertonic3 model file not found: Absent.mlmodelc");
}

TEST_F(Supertonic3ManagerTest, JoinsChunksWithSilence)
{
    Supertonic3Manager manager(completeBase(), platform::ComputeUnits::cpuOnly);
    manager.initialize();
    // Tagged lengths 24 and 16: 1.2 s and 0.8 s.
    const std::string text = "Abcdefghijklmn.\n\nAbcdef.";
    // Uses float arithmetic step by step because the sample count is cut off, not rounded, and a
    // calculation in double could end one sample away. The results are 52920 and 35280 samples.
    const float first = 24 * 0.05f;
    const float second = 16 * 0.05f;
    const auto firstSamples = static_cast<size_t>(first * 44100.0f);
    const auto secondSamples = static_cast<size_t>(second * 44100.0f);
    // 0.3 s at 44100 Hz is 13230 zeros, which gives 52920 + 13230 + 35280 = 101430 samples. A
    // negative silence adds no zeros and removes no speech, but it still counts in the reported
    // duration: 1.2 + 0.8 - 0.5 = 1.5 s.
    const std::pair<float, size_t> silences[] = {{0.3f, 13230}, {0.0f, 0}, {-0.5f, 0}};
    for (const auto& [silence, zeros] : silences) {
        const auto audio = manager.synthesize(text, "en", supertonicTiny::voiceStyle(), 1, 1.0f, silence);
        EXPECT_FLOAT_EQ(audio.duration, first + second + silence) << silence;
        ASSERT_EQ(audio.samples.size(), firstSamples + zeros + secondSamples) << silence;
        for (size_t i = 0; i < audio.samples.size(); ++i)
            ASSERT_EQ(audio.samples[i], i >= firstSamples && i < firstSamples + zeros ? 0.0f : 1.0f) << silence << " " << i;
    }

    // One chunk is the synthesizer's result, nothing added.
    const auto one = manager.synthesize("Abcdef.", "en", supertonicTiny::voiceStyle(), 1, 1.0f, 0.3f);
    // Compared exactly, unlike the joined durations above, since nothing is added to a single
    // chunk. The 0.3 s of silence passed in must leave no trace.
    EXPECT_EQ(one.duration, second);
    EXPECT_EQ(one.samples, std::vector<float>(secondSamples, 1.0f));

    // Paragraphs that normalise to nothing are left out, with no silence of their own.
    const auto joined = manager.synthesize(text, "en", supertonicTiny::voiceStyle(), 1, 1.0f, 0.3f);
    // The empty paragraphs stand at the start, in the middle and at the end, and once hold two
    // symbols. Each would add 13230 zeros if it were counted as a chunk, so the samples must equal
    // those of the plain text exactly.
    for (const char* spaced : {"\U0001F600\n\nAbcdefghijklmn.\n\n\u2192\n\nAbcdef.\n\n\U0001F600", "Abcdefghijklmn.\n\n\U0001F44D\u2192\n\nAbcdef."}) {
        const auto audio = manager.synthesize(spaced, "en", supertonicTiny::voiceStyle(), 1, 1.0f, 0.3f);
        EXPECT_EQ(audio.samples, joined.samples) << spaced;
        EXPECT_EQ(audio.duration, joined.duration) << spaced;
    }
    // The longest silence is allowed.
    const auto longest = manager.synthesize(text, "en", supertonicTiny::voiceStyle(), 1, 1.0f, 60.0f);
    // 60 s adds 2646000 zeros, so the total is 2734200 samples.
    EXPECT_EQ(longest.samples.size(), firstSamples + 60 * 44100 + secondSamples);

    // From here to the reset of the observer each call must be refused before a model runs. The
    // count is cleared after the successful calls above and has to be 0 still at the end.
    supertonicPredictions = 0;
    platform::setPredictionObserver(countSupertonicPrediction);
    EXPECT_EQ(supertonicFailure([&] { manager.synthesize(" \n\n  \n", "en", supertonicTiny::voiceStyle(), 1, 1.0f, 0.3f); }).kind(),
        Supertonic3ErrorKind::emptyText);
    // "Hello" is a single chunk that needs no silence, yet the infinite value is refused: the
    // argument is checked whatever the number of chunks.
    const auto silence = supertonicFailure(
        [&] { manager.synthesize("Hello", "en", supertonicTiny::voiceStyle(), 1, 1.0f, std::numeric_limits<float>::infinity()); });
    EXPECT_EQ(silence.kind(), Supertonic3ErrorKind::inferenceFailed);
    EXPECT_EQ(silence.subject(), "synthesize");
    // This text is not blank, but both paragraphs normalise to nothing, which counts as empty text
    // too.
    EXPECT_EQ(supertonicFailure([&] { manager.synthesize("\U0001F600\n\n\u2192", "en", supertonicTiny::voiceStyle(), 1, 1.0f, 0.3f); }).kind(),
        Supertonic3ErrorKind::emptyText);
    // 1e6 s would be 4.4 × 10^10 samples.
    for (const float huge : {60.5f, 1e6f, 1e30f}) {
        // 60.5 lies just above the limit. 1e30 seconds would give a sample count that no 64-bit
        // integer can hold, so the check has to come before the conversion.
        const auto refused = supertonicFailure([&] { manager.synthesize(text, "en", supertonicTiny::voiceStyle(), 1, 1.0f, huge); });
        EXPECT_EQ(refused.kind(), Supertonic3ErrorKind::inferenceFailed) << huge;
        EXPECT_EQ(refused.subject(), "synthesize") << huge;
        EXPECT_EQ(refused.underlying(), "silenceDuration must be at most 60 s") << huge;
    }
    platform::setPredictionObserver(nullptr);
    EXPECT_EQ(supertonicPredictions.load(), 0);
}

TEST_F(Supertonic3ManagerTest, SpeaksEveryCharacterOfLongKoreanAndVietnamese)
{
    const auto korean = supertonicKoreanText(200);
    std::string vietnamese;
    // Eight copies of 43 characters make 344 with no punctuation, so the text can only be cut
    // between words. Many of its letters decompose into a base letter and one or two marks.
    for (int i = 0; i < 8; ++i)
        vietnamese += "Tiếng Việt có nhiều dấu thanh và nguyên âm ";
    const std::pair<std::string, std::string> texts[] = {{korean, "ko"}, {vietnamese, "vi"}};
    for (const auto& [text, language] : texts) {
        // Pieces must obey two limits at once: characters (90 for Korean, 110 otherwise) and
        // encoded length (128). The second can be the tighter one, because a Hangul syllable
        // decomposes into two or three code points, so 90 syllables may come to far more than 128.
        const auto pieces = Supertonic3Manager::speechChunks(text, language);
        std::string spoken;
        for (const auto& piece : pieces) {
            EXPECT_LE(Supertonic3UnicodeProcessor::encodedLength(piece, language).value_or(0), 128) << piece;
            EXPECT_LE(platform::characterCount(piece), language == "ko" ? 90u : 110u) << piece;
            spoken += piece;
        }
        // Strictly more pieces than the chunker gives shows that some of its pieces were split
        // again to fit the encoded limit.
        EXPECT_GT(pieces.size(), Supertonic3UnicodeProcessor::chunkText(text, language == "ko" ? 90 : 110).size())
            << language << ": the chunker's pieces alone would lose their ends";
        // Joining the pieces in order must give the text back, so nothing may be lost, doubled or
        // moved at a cut.
        EXPECT_EQ(supertonicWithoutWhiteSpace(spoken), supertonicWithoutWhiteSpace(text)) << language;
    }

    // The same through the models: every piece's predicted samples, one after the other.
    Supertonic3Manager manager(completeBase(), platform::ComputeUnits::cpuOnly);
    manager.initialize();
    // With no silence between pieces, the total length is just the sum of the pieces' own lengths.
    const auto audio = manager.synthesize(korean, "ko", supertonicTiny::voiceStyle(), 1, 1.0f, 0.0f);
    // Each piece is cut to whole samples before it is added. Adding up the seconds first and
    // converting once could give a different total.
    size_t expected = 0;
    for (const auto& piece : Supertonic3Manager::speechChunks(korean, "ko"))
        expected += static_cast<size_t>(static_cast<float>(*Supertonic3UnicodeProcessor::encodedLength(piece, "ko")) * 0.05f * 44100.0f);
    EXPECT_EQ(audio.samples.size(), expected);

    // Language codes are case-sensitive: "KO" is refused although "ko" was spoken above, and the
    // message ends with the list of accepted codes.
    const auto upper = supertonicFailure([&] { manager.synthesize(korean, "KO", supertonicTiny::voiceStyle(), 1, 1.0f, 0.3f); });
    EXPECT_EQ(upper.kind(), Supertonic3ErrorKind::unsupportedLanguage);
    EXPECT_TRUE(std::string(upper.what()).ends_with(", uk, vi, na")) << upper.what();
}

TEST_F(Supertonic3ManagerTest, InitialisesOnceAndCleansUp)
{
    Supertonic3Manager manager(completeBase(), platform::ComputeUnits::all);
    EXPECT_FALSE(manager.isAvailable());
    // A complete base folder is not enough: synthesis does not initialise the manager on demand.
    EXPECT_EQ(supertonicFailure([&] { manager.synthesize("Hi", "en", supertonicTiny::voiceStyle(), 1, 1.0f, 0.3f); }).kind(),
        Supertonic3ErrorKind::notInitialized);
    {
        platform::testsupport::RecordedLog log;
        manager.initialize();
        EXPECT_EQ(log.messagesOf("Supertonic3Manager"), std::vector<std::string>{"Supertonic-3 ready (compute units: all)"});
        // Clears the messages of the first initialisation so that the second one can be shown to
        // log nothing at all.
        log.forget();
        manager.initialize();
        EXPECT_TRUE(log.lines().empty()) << "a ready manager does nothing";
    }
    EXPECT_TRUE(manager.isAvailable());
    manager.cleanup();
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_EQ(supertonicFailure([&] { manager.synthesize("Hi", "en", supertonicTiny::voiceStyle(), 1, 1.0f, 0.3f); }).kind(),
        Supertonic3ErrorKind::notInitialized);
    // A cleanup is not final; the same manager can be initialised and used again.
    manager.initialize();
    // "Hi" counts as 12 and not 2: the language tags add 9, as they take "Abcdef." from 7 to 16,
    // and one further character is added to text without end punctuation.
    EXPECT_EQ(manager.synthesize("Hi", "en", supertonicTiny::voiceStyle(), 1, 1.0f, 0.3f).duration, 12 * 0.05f);

    // Two at once on an empty cache: one download, one load.
    supertonicTiny::serveAssets(hub, home.path() / "served");
    // With no base folder the manager uses the default cache, which is still empty because the
    // managers above worked in a base folder of their own.
    Supertonic3Manager shared(std::nullopt, platform::ComputeUnits::cpuOnly);
    // Declared before the thread starts so that it records the messages of both callers.
    platform::testsupport::RecordedLog log;
    std::thread other([&] { shared.initialize(); });
    shared.initialize();
    // The join comes before the checks, so both calls have returned when the messages and requests
    // are counted.
    other.join();
    EXPECT_TRUE(shared.isAvailable());
    // One ready message and one request for tts.json show that the second caller shared the first
    // one's work or found it done, and did not repeat it.
    EXPECT_EQ(log.logged("Supertonic-3 ready (compute units: cpuOnly)"), 1u);
    EXPECT_EQ(hub.fileRequests(supertonicTiny::hubRepo, "tts.json"), 1u);
}

TEST_F(Supertonic3ManagerTest, ACleanupDuringTheInitialisationFreesWhatItLoads)
{
    supertonicTiny::serveAssets(hub, home.path() / "served");
    Supertonic3Manager manager(std::nullopt, platform::ComputeUnits::cpuOnly);
    // Has to be set before the thread starts. It stops the download halfway and so keeps the
    // initialisation running until the test lets it go on.
    hub.holdFile(supertonicTiny::hubRepo, "tts.json");
    std::optional<Supertonic3Error> failure;
    // The error is caught inside the thread, because an exception that leaves a std::thread ends
    // the process. `failure` is read only after the join, so the two threads never use it at the
    // same time.
    std::thread caller([&] { failure = platform::testsupport::thrownError<Supertonic3Error>([&] { manager.initialize(); }); });
    // Waits until the request has reached the hub. A cleanup made before the initialisation had
    // begun would have nothing to interrupt, and the test would prove nothing.
    while (hub.fileRequests(supertonicTiny::hubRepo, "tts.json") == 0)
        std::this_thread::yield();
    manager.cleanup();
    // Released only after the cleanup, so the order is certain. Without the release the
    // initialisation would stay stuck and the join below would not return.
    hub.releaseFile(supertonicTiny::hubRepo, "tts.json");
    caller.join();
    ASSERT_TRUE(failure) << "the superseded initialisation reported success";
    // The interrupted call must throw: returning normally would tell its caller that the manager
    // is ready when the cleanup has already taken that back.
    EXPECT_EQ(failure->kind(), Supertonic3ErrorKind::notInitialized);
    EXPECT_FALSE(manager.isAvailable());
    // The next initialisation is one of its own, over the cache the first filled.
    manager.initialize();
    EXPECT_TRUE(manager.isAvailable());
    // Still one request after two initialisations: the cleanup discards the loaded state but
    // leaves the downloaded files in the cache.
    EXPECT_EQ(hub.fileRequests(supertonicTiny::hubRepo, "tts.json"), 1u);
}

TEST_F(Supertonic3ManagerTest, InitialisationFailuresLeaveTheManagerUninitialised)
{
    const auto base = completeBase();
    const auto indexer = base / "supertonic-3" / "unicode_indexer.json";
    const auto valid = supertonicTiny::indexerJson();
    std::string flipped = valid;
    flipped[flipped.size() / 2] = 'x';
    // Half the text, a stray letter in the middle, an object in the wrong shape and a list with a
    // fraction. The file exists each time, so the cache counts as complete and the fault appears
    // only when the indexer is read, not as a download failure.
    for (const auto& contents : {valid.substr(0, valid.size() / 2), flipped, std::string(R"({"a": 1})"), std::string("[1.5]")}) {
        platform::writeFileAtomically(indexer, contents);
        Supertonic3Manager manager(base, platform::ComputeUnits::cpuOnly);
        const auto error = supertonicFailure([&] { manager.initialize(); });
        EXPECT_EQ(error.kind(), Supertonic3ErrorKind::unicodeIndexerLoadFailed) << contents.substr(0, 20);
        // The models themselves are intact here, so this shows that a late failure still leaves
        // the manager unavailable as a whole.
        EXPECT_FALSE(manager.isAvailable());
    }

    hub.setFileStatus(503);
    // This folder was never made, so the manager has to download and meets the 503.
    Supertonic3Manager offline(home.path() / "nothing", platform::ComputeUnits::cpuOnly);
    EXPECT_EQ(supertonicFailure([&] { offline.initialize(); }).kind(), Supertonic3ErrorKind::downloadFailed);
    EXPECT_FALSE(offline.isAvailable());
    // create() initialises as well as builds, so a failure reaches the caller as an error and no
    // half-ready manager is returned.
    EXPECT_EQ(supertonicFailure([&] { Supertonic3Manager::create(home.path() / "nothing"); }).kind(),
        Supertonic3ErrorKind::downloadFailed);
}

TEST_F(Supertonic3ManagerTest, DownloadsAndSpeaksFromTheHub)
{
    // Undoes the address set by SetUp, so that the registry has to be found through REGISTRY_URL
    // on the next line.
    ModelRegistry::setBaseURL(std::nullopt);
    platform::testsupport::ScopedEnvironment registry{"REGISTRY_URL", hub.baseUrl()};
    supertonicTiny::serveAssets(hub, home.path() / "served", 22050);
    const auto voice = Supertonic3VoiceStyle::load(supertonicTiny::writeVoiceStyle(home.path() / "voices" / "F1.json"));

    // Called without arguments, so it covers the default cache folder and the default compute
    // units.
    const auto manager = Supertonic3Manager::create();
    EXPECT_GT(hub.requestCount(), 0u);
    // The first text has one paragraph that must be cut and two short ones; the second has no
    // paragraph breaks and is cut by length alone.
    const std::pair<std::string, std::string> requests[] = {
        {"The first paragraph says hello to everyone in the room, and then it goes on for a while longer than one chunk "
         "allows, so that it must be cut.\n\nThe second paragraph is short.\n\nThe third one ends it all.",
            "en"},
        {supertonicKoreanText(200), "ko"},
    };
    // 0.3 s at the served rate of 22050 Hz is 6615 samples. The manager must take the rate from
    // the downloaded tts.json; the default of 44100 would double each length.
    const size_t silence = static_cast<size_t>(0.3f * 22050.0f);
    for (const auto& [text, language] : requests) {
        const auto audio = manager->synthesize(text, language, voice, 2, 1.0f, 0.3f);
        std::vector<float> expected;
        for (const auto& piece : Supertonic3Manager::speechChunks(text, language)) {
            // Silence goes between pieces only, never before the first or after the last. It also
            // separates pieces cut from the same paragraph.
            if (!expected.empty())
                expected.insert(expected.end(), silence, 0.0f);
            const float seconds = static_cast<float>(*Supertonic3UnicodeProcessor::encodedLength(piece, language)) * 0.05f;
            // The sample value follows the fourth argument of synthesize: 2 gives 2.0 here, where
            // 1 gave 1.0 in the earlier tests. A piece of encoded length 24 would last 1.2 s, or
            // 26460 samples.
            expected.insert(expected.end(), static_cast<size_t>(seconds * 22050.0f), 2.0f);
        }
        EXPECT_EQ(audio.samples, expected) << language;

        const auto wav = AudioWAV::data(audio.samples, 22050);
        // A 44-byte header, then two bytes for each 16-bit sample. The size is asserted first
        // because the copies below read at computed offsets.
        ASSERT_EQ(wav.size(), 44 + 2 * expected.size());
        uint32_t rate = 0;
        // The sample rate stands at byte 24 of a WAV header. memcpy is used since the bytes need
        // not be aligned for an integer.
        std::memcpy(&rate, wav.data() + 24, 4);
        EXPECT_EQ(rate, 22050u);
        // Looks at every 97th sample, so i = 97 is read at byte 44 + 194 = 238. Only silence
        // against sound is compared, not the level after conversion to 16 bits.
        for (size_t i = 0; i < expected.size(); i += 97) {
            int16_t sample = 0;
            std::memcpy(&sample, wav.data() + 44 + 2 * i, 2);
            ASSERT_EQ(sample != 0, expected[i] != 0.0f) << i;
        }
    }

    // From here on the hub answers listings and files with an error, so a manager that still
    // needed it could not become available.
    hub.setListingStatus(500);
    hub.setFileStatus(500);
    const auto before = hub.requestCount();
    // Shares the default cache that the first manager filled. The unchanged request count shows
    // that it never asked the hub, not merely that it got over a failed request.
    Supertonic3Manager second;
    second.initialize();
    EXPECT_TRUE(second.isAvailable());
    EXPECT_EQ(hub.requestCount(), before) << "the cache is complete";
}
