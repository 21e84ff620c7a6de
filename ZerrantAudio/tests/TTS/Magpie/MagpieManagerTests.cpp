/*
 * Drives the Magpie manager from download to clean-up against a loopback hub that serves a tiny
 * repository, including calls that overlap on several threads. serve() writes the repository and
 * publishes it, and must run before anything that downloads; manager() then builds an instance
 * that has not loaded yet. The cache lies in the test's private home, so a second manager in the
 * same test finds what the first one fetched. Log messages and the hub's request counts reveal
 * work that return values do not show, such as a repeated load.
 */
#include "../../ASR/LoopbackHubTest.h"
#include "../OverlappingCalls.h"
#include "MagpieTestSupport.h"

#include "ZerrantAudio/Audio/AudioConverter.h"
#include "ZerrantAudio/TTS/Magpie/MagpieError.h"
#include "ZerrantAudio/TTS/Magpie/MagpieTtsManager.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/ML/Testing/HeldPrediction.h"
#include "Platform/Net/Testing/RefuseEveryRequest.h"
#include "Platform/Net/Testing/ScopedRequestHook.h"
#include "Platform/Testing/RecordedLog.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace zerrant;
namespace fs = std::filesystem;
namespace mtiny = zerrant::testsupport::MagpieTiny;
using platform::testsupport::thrownError;

namespace {

// Each sentence has to become a chunk of its own: the synthesis test counts on three chunks and
// the two pauses between them.
constexpr const char* magpieThreeSentences = "HELLO THERE THIS IS THE FIRST OF THREE SENTENCES THAT ARE LONG ENOUGH TO STAY APART. "
                                       "AND HERE IS THE SECOND SENTENCE WHICH IS ALSO LONG ENOUGH TO STAND ALONE. "
                                       "THEN THE THIRD SENTENCE ENDS THE TEXT WITH ONE MORE PHRASE OF WORDS.";

// A file of the repository's download, held to keep an initialisation under way.
constexpr const char* heldMagpieFile = "constants/constants.json";

// The tiny repository on the loopback hub; the default cache in a private home.
class MagpieManager : public zerrant::testsupport::LoopbackHubTest {
protected:
    // The Mandarin tokenizer is added whatever the options say, so a test can show that it was on
    // offer and still not fetched until asked for.
    void serve(const mtiny::RepositoryOptions& options)
    {
        const auto source = home.path() / "source";
        mtiny::writeRepository(source, options);
        mtiny::writeMandarinTokenizer(source / "tokenizer");
        mtiny::serveRepository(hub, source);
    }
    // Returns an instance that is not yet initialised, which lets a test skip, overlap or
    // interrupt that step.
    std::unique_ptr<MagpieTtsManager> manager(std::set<MagpieLanguage> languages = {MagpieLanguage::english}) const
    {
        return std::make_unique<MagpieTtsManager>(std::nullopt, platform::ComputeUnits::cpuOnly, std::move(languages),
            MagpieNanocodecPrecision::fp32);
    }
    // The fixed seed makes two runs comparable sample by sample. A minFrames of 0 sets no lower
    // limit, so a chunk can end as early as its fifth frame.
    static MagpieSynthesisOptions seeded()
    {
        MagpieSynthesisOptions options;
        options.seed = 99;
        options.minFrames = 0;
        return options;
    }

    // Built from home, which the base class constructs earlier and destroys later, so the path
    // exists for as long as this member does.
    platform::testsupport::ScopedEnvironment cache{"XDG_CACHE_HOME", (home.path() / "cache").string()};
    platform::testsupport::RecordedLog log;
};

} // namespace

TEST_F(MagpieManager, DownloadsWarmsUpAndSynthesises)
{
    mtiny::RepositoryOptions options;
    // Makes each chunk end after five frames, the number behind the code counts and sample
    // positions below.
    options.constants.eosStep = 5;
    serve(options);
    const auto first = MagpieTtsManager::create({MagpieLanguage::english}, std::nullopt, platform::ComputeUnits::cpuOnly,
        MagpieNanocodecPrecision::fp32);
    EXPECT_TRUE(first->isInitialized());
    EXPECT_GT(hub.requestsFor("decoder_prefill.mlmodelc"), 0u) << "the prefill is fetched on its own";
    EXPECT_EQ(hub.fileRequests(mtiny::repoId, "tokenizer/english_phoneme_token2id.json"), 1u);
    EXPECT_EQ(hub.fileRequests(mtiny::repoId, "tokenizer/mandarin_phoneme_token2id.json"), 0u);
    EXPECT_EQ(log.messagesOf("MagpieTtsManager", "Magpie TTS is experimental / beta. Synthesis is below real-time.").size(), 1u);
    EXPECT_EQ(log.messagesOf("MagpieTtsManager", "Magpie warmup took ").size(), 1u);
    EXPECT_EQ(log.messagesOf("MagpieTtsManager").back(), "Magpie TTS ready (languages: [\"en\"])");

    const auto result = first->synthesize(magpieThreeSentences, MagpieSpeaker::sofia, MagpieLanguage::english, seeded());
    EXPECT_EQ(result.codeCount, 15);
    // Three chunks of 5 frames at 1024 samples give 15360, and two pauses of 5512 samples, about a
    // quarter of a second each at 22050 Hz, add 11024: 26384 in all.
    ASSERT_EQ(result.samples.size(), 15u * 1024u + 2u * 5512u);
    // The repeat runs on the same manager, so it also shows that the first synthesis left nothing
    // behind that changes the next.
    EXPECT_EQ(first->synthesize(magpieThreeSentences, MagpieSpeaker::sofia, MagpieLanguage::english, seeded()).samples, result.samples);

    // Written as WAV and read back: the length, the pauses, the level steps 5 : 6 : 7 : 8 : 9.
    const auto file = home.path() / "out.wav";
    platform::writeFileAtomically(file, AudioWAV::data(result.samples, 22050));
    platform::AudioFile audio(file);
    EXPECT_EQ(audio.format().sampleRate, 22050);
    const auto read = audio.readAll({22050, 1});
    ASSERT_EQ(read.frameCount(), static_cast<int64_t>(result.samples.size()));
    const auto samples = read.channel(0);
    // The first frame has level 5, so a fifth of it is the unit. Comparing ratios keeps the check
    // independent of the absolute loudness in the file.
    const float unit = samples[0] / 5.0f;
    // Runs on across chunks and is not reset: the first chunk fills 0 to 5119, its pause 5120 to
    // 10631, and the second chunk starts at 10632. Levels are read 512 samples into a frame, away
    // from the steps at its edges.
    size_t at = 0;
    for (int chunk = 0; chunk < 3; ++chunk) {
        for (int frame = 0; frame < 5; ++frame, at += 1024)
            EXPECT_NEAR(samples[at + 512] / unit, 5.0f + static_cast<float>(frame), 0.01f) << at;
        // The test on chunk leaves out a pause after the last sentence, so the position ends
        // exactly at the 26384 samples read.
        for (size_t i = 0; chunk < 2 && i < 5512; ++i, ++at)
            ASSERT_EQ(samples[at], 0.0f) << at;
    }

    // Drops the messages of the first initialisation, so that an empty record speaks for the
    // second call alone.
    log.forget();
    first->initialize();
    EXPECT_TRUE(log.lines().empty()) << "a second initialize() does nothing";

    // Fetched on demand by a manager created for English only; this also puts the files into the
    // cache for the offline manager below.
    first->ensureTokenizer(MagpieLanguage::mandarin);
    EXPECT_EQ(hub.fileRequests(mtiny::repoId, "tokenizer/mandarin_jieba_dict.json"), 1u);

    // A second manager needs no network, Mandarin included.
    auto refuse = std::make_shared<platform::testsupport::RefuseEveryRequest>();
    // Stays in force to the end of the test. The count of refused requests is checked as well,
    // since a request that failed quietly would otherwise go unnoticed.
    platform::testsupport::ScopedRequestHook offline(refuse);
    const auto second = manager();
    second->initialize();
    const auto again = second->synthesize(magpieThreeSentences, MagpieSpeaker::sofia, MagpieLanguage::english, seeded());
    EXPECT_EQ(again.samples, result.samples);
    const auto mandarin = second->synthesize("你好。", MagpieSpeaker::leo, MagpieLanguage::mandarin, seeded());
    EXPECT_EQ(mandarin.codeCount, 5);
    EXPECT_EQ(refuse->asked.load(), 0);

    // 256 ordinary ids and the closing 3 make 257, one above the limit. The closing token counts
    // too, and the input is refused, not shortened.
    MagpiePhonemeTokens tokens{std::vector<int32_t>(257, 10), MagpieLanguage::english};
    tokens.tokenIds.back() = 3;
    const auto tooLong = thrownError<MagpieError>([&] { second->synthesize(tokens, MagpieSpeaker::john, seeded()); });
    ASSERT_TRUE(tooLong);
    EXPECT_EQ(tooLong->count(), 257);

    second->cleanup();
    EXPECT_FALSE(second->isInitialized());
    EXPECT_THROW(second->warmup(), MagpieError);
    // Clears the loads of both managers, so that the single one counted next can only come from
    // this initialize().
    log.forget();
    second->initialize();
    EXPECT_EQ(log.messagesOf("MagpieModelStore", "Loaded text_encoder.mlmodelc").size(), 1u) << "a fresh load after cleanup()";
}

TEST_F(MagpieManager, NeedsInitializationAndToleratesAFailingWarmup)
{
    auto refuse = std::make_shared<platform::testsupport::RefuseEveryRequest>();
    {
        // Lives only inside this block, because the initialisation further down has to reach the
        // hub.
        platform::testsupport::ScopedRequestHook offline(refuse);
        const auto fresh = manager();
        // French is not among this manager's languages, yet the error is still notInitialized: the
        // state is checked before the language or the text.
        for (const auto& call : std::vector<std::function<void()>>{
                 [&] { fresh->synthesize("HI.", MagpieSpeaker::john, MagpieLanguage::english, {}); },
                 [&] { fresh->synthesize(MagpiePhonemeTokens{{1}, MagpieLanguage::english}, MagpieSpeaker::john, {}); },
                 [&] { fresh->warmup(); }, [&] { fresh->ensureTokenizer(MagpieLanguage::french); }}) {
            const auto error = thrownError<MagpieError>(call);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), MagpieErrorKind::notInitialized);
        }
        // Cleaning up a manager that never loaded is allowed and changes nothing.
        fresh->cleanup();
        EXPECT_FALSE(fresh->isInitialized());
        EXPECT_EQ(refuse->asked.load(), 0);
    }
    // No English tokenizer anywhere: the warm-up fails, initialisation does not.
    mtiny::RepositoryOptions options;
    options.englishTokenizer = false;
    serve(options);
    hub.remove(mtiny::repoId, "tokenizer/english");
    // With an empty language set, initialisation asks for no tokenizer itself, so the missing
    // English one first matters in the warm-up.
    const auto quiet = manager({});
    quiet->initialize();
    EXPECT_TRUE(quiet->isInitialized());
    const auto warned = log.messagesOf("MagpieTtsManager", "Magpie warmup failed (non-fatal): ");
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0], "Magpie warmup failed (non-fatal): Tokenizer data missing for english_phoneme_token2id: english_phoneme_token2id.json");
    EXPECT_EQ(log.messagesOf("MagpieTtsManager").back(), "Magpie TTS ready (languages: [])");
    // Called directly, the warm-up throws the error that initialize() only logged.
    const auto error = thrownError<MagpieError>([&] { quiet->warmup(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), MagpieErrorKind::tokenizerDataMissing);
}

TEST_F(MagpieManager, OverlappingInitializationsShareOneAttempt)
{
    serve({});
    const auto shared = manager();
    // A logged message is the outside sign that a caller is parked behind the running attempt, so
    // its count is handed to the helper together with the held file.
    const auto waiting = [&] { return log.messagesOf("MagpieTtsManager", "Waiting for the initialisation under way").size(); };
    EXPECT_EQ(testsupport::overlappingCalls(hub, mtiny::repoId, heldMagpieFile, waiting, [&] { shared->initialize(); }), 3);
    EXPECT_TRUE(shared->isInitialized());
    // One notice, one load and one request together show that the waiting callers took over the
    // result and did not start again once released.
    EXPECT_EQ(log.messagesOf("MagpieTtsManager", "Magpie TTS is experimental").size(), 1u);
    EXPECT_EQ(log.messagesOf("MagpieModelStore", "Loaded text_encoder.mlmodelc").size(), 1u);
    EXPECT_EQ(hub.fileRequests(mtiny::repoId, heldMagpieFile), 1u);
}

TEST_F(MagpieManager, ACleanupSupersedesTheInitializationUnderWay)
{
    serve({});
    const auto shared = manager();
    // Written by the caller thread and read only after join(), so it needs no lock.
    std::optional<MagpieError> failure;
    // The order matters: the clean-up has to arrive while the initialisation is still held, since
    // after letGo() it could finish first and succeed. The asserts leave only this lambda, and
    // they stand before the thread starts or after it is joined, so none can abandon a running
    // thread.
    const auto superseded = [&](const std::function<void()>& holdUntilUnderWay, const std::function<void()>& letGo) {
        ASSERT_FALSE(shared->isInitialized());
        failure.reset();
        std::thread caller([&] { failure = thrownError<MagpieError>([&] { shared->initialize(); }); });
        holdUntilUnderWay();
        shared->cleanup();
        letGo();
        caller.join();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind(), MagpieErrorKind::notInitialized);
        EXPECT_FALSE(shared->isInitialized());
        const auto refused = thrownError<MagpieError>([&] { shared->warmup(); });
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->kind(), MagpieErrorKind::notInitialized);
    };

    // During the download, before anything is kept.
    hub.holdFile(mtiny::repoId, heldMagpieFile);
    superseded([&] {
        // A counted request means the download has reached the hub, while the held file keeps it
        // from completing.
        while (hub.fileRequests(mtiny::repoId, heldMagpieFile) == 0)
            std::this_thread::yield();
    }, [&] { hub.releaseFile(mtiny::repoId, heldMagpieFile); });
    // During the warm-up, with the store already kept: the clean-up unloads it under the warm-up.
    {
        platform::testsupport::HeldPrediction held;
        superseded(
            [&] {
                held.waitUntilHeld();
                // Without a store this call throws notInitialized, so success proves the phase. It
                // must also return while the warm-up is held, because release() comes only
                // afterwards.
                EXPECT_NO_THROW(shared->ensureTokenizer(MagpieLanguage::english)) << "the store is kept by now";
            },
            [&] { held.release(); });
    }

    // A later initialisation loads again and speaks.
    const auto loads = log.messagesOf("MagpieModelStore", "Loaded text_encoder.mlmodelc").size();
    // Loads are compared as a difference, because the attempt interrupted in its warm-up has
    // already logged one.
    shared->initialize();
    EXPECT_TRUE(shared->isInitialized());
    EXPECT_EQ(log.messagesOf("MagpieModelStore", "Loaded text_encoder.mlmodelc").size(), loads + 1);
    EXPECT_FALSE(shared->synthesize("HI.", MagpieSpeaker::john, MagpieLanguage::english, seeded()).samples.empty());
}
