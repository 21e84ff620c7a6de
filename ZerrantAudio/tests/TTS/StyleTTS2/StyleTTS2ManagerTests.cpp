/*
 * Drives the speech manager from construction to cleanup with tiny models, a served hub and a
 * temporary folder. Text passes through the lexicon or the G2P model to phonemes, then to token
 * ids and samples, while a reference recording becomes a mel spectrogram. Expected sample counts
 * are derived from the token ids, and log lines and request counts show what was loaded or
 * fetched. Requests are valid only between initialize and cleanup, a rule checked before, after
 * and in the middle of a synthesis.
 */
#include "StyleTTS2VoiceFixture.h"

#include "ZerrantAudio/Audio/AudioConverter.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2Manager.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2TextCleaner.h"
#include "ZerrantAudio/Testing/G2PTinyModels.h"

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/ML/Testing/HeldPrediction.h"
#include "Platform/Net/Testing/RefuseEveryRequest.h"
#include "Platform/Net/Testing/ScopedRequestHook.h"
#include "Platform/Testing/PeakMemory.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <thread>

using namespace zerrant;
using namespace zerrant::testsupport;
namespace fs = std::filesystem;
namespace styleTiny = zerrant::testsupport::StyleTTS2TinyModels;
using platform::ComputeUnits;

namespace {

// Two lowercase entries and one case-sensitive entry, the counts the first test expects in the
// log. The "O" in hello is spelled out as "oʊ" in the phoneme string that test compares against.
const std::string managerLexicon = R"({"lower": {"hello": ["h", "ə", "l", "O"], "world": ["w", "ɜ", "ɹ", "l", "d"]},
    "caseSensitive": {"US": ["j", "u", "ɛ", "s"]}})";

// Adds the lexicon and G2P files to the hub, and builds reference recordings inside the temporary
// folder.
class StyleTTS2ManagerTest : public StyleTTS2VoiceTest {
protected:
    // The lexicon is chosen through a virtual call. That works here because SetUp runs on the
    // finished object; in the base constructor, a derived override would not be reached yet.
    void SetUp() override
    {
        StyleTTS2VoiceTest::SetUp();
        styleTiny::serveKokoro(hub, lexicon());
    }
    virtual std::string lexicon() const { return managerLexicon; }

    // A 3-second tone as a 16-bit WAV, as a user records one.
    fs::path referenceWav() const
    {
        std::vector<float> tone(72000);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.3f * std::sin(2.0f * 3.14159265f * 220.0f * static_cast<float>(i) / 24000.0f);
        const auto bytes = AudioWAV::data(tone, 24000);
        const fs::path path = folder.path() / "voice.wav";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // One frame is 300 samples, so a frame count from the tiny models fixes the exact output
    // length.
    static int64_t samplesFor(const std::vector<int32_t>& ids) { return 300 * styleTiny::framesOf(ids); }

    // A 16-bit mono WAV of `seconds` at `rate`: a 3-second tone, then silence
    // left as a hole in the file, so a long one costs no disk.
    fs::path longWav(const std::string& name, int64_t rate, int64_t seconds) const
    {
        // Only the 3-second tone is really encoded; its header is then rewritten to announce the
        // full length. The requested duration must exceed 3 seconds, or the header would describe
        // less data than was written.
        std::vector<float> tone(static_cast<size_t>(3 * rate));
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.3f * std::sin(2.0f * 3.14159265f * 220.0f * static_cast<float>(i) / static_cast<float>(rate));
        auto bytes = AudioWAV::data(tone, static_cast<double>(rate));
        // Two bytes per sample. The longest file used, 1800 seconds at 48000 Hz, needs 172,800,000
        // bytes, well within 32 bits.
        const uint32_t dataBytes = static_cast<uint32_t>(2 * rate * seconds);
        // The RIFF size counts everything after its own first 8 bytes, so a 44-byte header adds 36
        // to the data size.
        const uint32_t riffBytes = dataBytes + 36;
        // Offsets 4 and 40 are the RIFF and data sizes in a 44-byte WAV header. memcpy writes host
        // byte order, which matches the format on a little-endian machine.
        std::memcpy(bytes.data() + 4, &riffBytes, 4);
        std::memcpy(bytes.data() + 40, &dataBytes, 4);
        const fs::path path = folder.path() / name;
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Writing a single byte at the last position extends the file to exactly 44 + dataBytes.
        // The skipped range reads back as zeros, which are silent samples.
        file.seekp(44 + dataBytes - 1);
        file.put('\0');
        return path;
    }
};

// Serves text that does not parse as JSON, so the download succeeds and the failure appears only
// when the lexicon is loaded.
class StyleTTS2ManagerUnreadableLexicon : public StyleTTS2ManagerTest {
protected:
    std::string lexicon() const override { return "{not json"; }
};

// Member order matters: scope is built from hook, so hook must be declared first; it is also
// destroyed last, after the scope has ended.
struct ManagerOfflineHook {
    std::shared_ptr<platform::testsupport::RefuseEveryRequest> hook = std::make_shared<platform::testsupport::RefuseEveryRequest>();
    platform::testsupport::ScopedRequestHook scope{hook};
};

} // namespace

TEST_F(StyleTTS2ManagerTest, OwnDirectoryInitialisesSpeaksAndServesOffline)
{
    StyleTTS2Manager manager(base(), ComputeUnits::cpuAndGPU);
    EXPECT_FALSE(manager.isAvailable());
    manager.initialize();
    EXPECT_TRUE(manager.isAvailable());
    EXPECT_TRUE(fs::exists(repo() / "decoder_upsample_fp16.mlmodelc" / "model.pt"));
    // The manager has its own base directory, yet the G2P files and the lexicon go to the shared
    // default cache; the check below confirms that no kokoro folder appears under the base.
    for (const auto* name : {"G2PEncoder.mlmodelc/model.pt", "G2PDecoder.mlmodelc/model.pt", "g2p_vocab.json", "us_lexicon_cache.json"})
        EXPECT_TRUE(fs::exists(defaultCache() / "kokoro" / name)) << name;
    EXPECT_FALSE(fs::exists(base() / "kokoro"));
    const auto lines = log.messagesOf("StyleTTS2Manager");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "StyleTTS2 ready (compute units: cpuAndGPU)");
    EXPECT_EQ(log.messagesOf("StyleTTS2Manager", "Loaded Misaki"),
        std::vector<std::string>{"Loaded Misaki lexicon cache: 2 lower entries, 1 case-sensitive entries"});

    // Both words are in the lexicon in lowercase, and the comma and exclamation mark count as
    // tokens, giving 4 tokens, 2 hits and no fallback. The expected ids come from the phonemes
    // joined by spaces, as the tokens are.
    const auto samples = manager.synthesizeText("Hello, world!", referenceWav(), 3);
    const auto ids = StyleTTS2TextCleaner::encode("həloʊ , wɜɹld !", true);
    EXPECT_EQ(static_cast<int64_t>(samples.size()), samplesFor(ids));
    EXPECT_EQ(AudioWAV::data(samples, 24000).size(), 44 + 2 * samples.size());
    EXPECT_EQ(log.messagesOf("StyleTTS2Phonemizer"), std::vector<std::string>{"Phonemized 4 tokens — lexicon hits: 2, G2P fallback: 0"});

    // 200 symbols are more than the 128 bucket holds, so the 256 bucket is needed. It is fetched
    // on first use, and the second round must reuse it, which the request counts of 1 confirm.
    std::string ipa;
    for (int i = 0; i < 200; ++i)
        ipa += "ə";
    const std::vector<int32_t> ipaIds = StyleTTS2TextCleaner::encode(ipa, true);
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(static_cast<int64_t>(manager.synthesizeIPA(ipa, referenceWav()).size()), samplesFor(ipaIds));
    EXPECT_EQ(voiceFileRequests("bert_fp16_t256.mlmodelc/model.pt"), 1u);
    EXPECT_EQ(voiceFileRequests("fused_diffusion_sampler_fp16_t256.mlmodelc/model.pt"), 1u);

    const auto logged = log.lines().size();
    manager.initialize(); // ready: nothing happens
    EXPECT_EQ(log.lines().size(), logged);

    // Installed only now, when the models are already on disk: the second manager must become
    // ready from the cache without a single request. create returns a manager that is already
    // initialised.
    ManagerOfflineHook offline;
    auto second = StyleTTS2Manager::create(base(), ComputeUnits::cpuOnly);
    EXPECT_TRUE(second->isAvailable());
    EXPECT_EQ(offline.hook->asked, 0);
    EXPECT_EQ(log.messagesOf("StyleTTS2Manager").back(), "StyleTTS2 ready (compute units: cpuOnly)");
}

TEST_F(StyleTTS2ManagerTest, RequestsBeforeInitialiseAndThroughItsVariants)
{
    StyleTTS2Manager manager(std::nullopt, ComputeUnits::all);
    // This file is never created. Getting notInitialized instead of an audio error shows that the
    // state is checked before the file is opened.
    const fs::path absent = folder.path() / "absent.wav";
    const std::vector<int32_t> scripted{4, 3, 5};
    // One frame of 80 mel bands, the smallest spectrogram that matches the frame count of 1 passed
    // below.
    const std::vector<float> mel(80, 0.0f);
    expectVoiceError([&] { manager.synthesizeText("Hello", absent); }, StyleTTS2ErrorKind::notInitialized);
    expectVoiceError([&] { manager.synthesizeIPA("ə", absent); }, StyleTTS2ErrorKind::notInitialized);
    expectVoiceError([&] { manager.synthesize(scripted, absent); }, StyleTTS2ErrorKind::notInitialized);
    expectVoiceError([&] { manager.synthesize(scripted, mel, 1); }, StyleTTS2ErrorKind::notInitialized);
    expectVoiceError([&] { manager.referenceMel(absent); }, StyleTTS2ErrorKind::notInitialized);

    manager.initialize();
    EXPECT_TRUE(fs::exists(defaultCache() / "styletts2" / "bert_fp16.mlmodelc" / "model.pt"));
    const auto wav = referenceWav();
    EXPECT_EQ(static_cast<int64_t>(manager.synthesize(scripted, wav).size()), 300 * 6); // no pad added
    EXPECT_EQ(static_cast<int64_t>(manager.synthesizeText("", wav).size()), 300);     // the pad alone
    const auto reference = manager.referenceMel(wav);
    // One frame per 300 samples plus one: 72000 / 300 + 1 = 241.
    EXPECT_EQ(reference.frames, 72000 / 300 + 1);
    // A precomputed spectrogram and the recording it came from must give identical samples when
    // the last argument is equal, so callers may compute the mel once and reuse it.
    EXPECT_EQ(manager.synthesize(scripted, reference.values, reference.frames, 4), manager.synthesize(scripted, wav, 4));

    const fs::path text = folder.path() / "notes.wav";
    std::ofstream(text) << "these are notes, not audio";
    // The expected message is taken from the converter itself, so the test does not depend on its
    // wording. The later ASSERT makes sure that the converter did throw.
    std::string converterText;
    try {
        AudioConverter::withSampleRate(24000).resampleAudioFile(text);
    } catch (const std::exception& error) {
        converterText = error.what();
    }
    ASSERT_FALSE(converterText.empty());
    expectVoiceError([&] { manager.synthesize(scripted, text); }, StyleTTS2ErrorKind::unsupportedReferenceAudio,
        "StyleTTS2 reference audio could not be loaded: " + converterText);

    // 16-bit samples cannot hold NaN, so this file is written as 32-bit floats. It is valid audio,
    // which means the refusal has to come from a look at the sample values.
    std::vector<float> broken(4800, 0.1f);
    broken[100] = std::numeric_limits<float>::quiet_NaN();
    const fs::path floats = folder.path() / "nan.wav";
    platform::writeAudioFile(floats, platform::AudioBuffer::mono(24000, broken), {"pcm_f32le", 0, "wav"});
    expectVoiceError([&] { manager.referenceMel(floats); }, StyleTTS2ErrorKind::unsupportedReferenceAudio,
        "StyleTTS2 reference audio could not be loaded: non-finite samples");

    manager.cleanup();
    EXPECT_FALSE(manager.isAvailable());
    expectVoiceError([&] { manager.synthesize(scripted, mel, 1); }, StyleTTS2ErrorKind::notInitialized);
    // Counting from here isolates the reload: after cleanup, initialize must load the eight
    // default models again.
    const auto loaded = log.messagesOf("StyleTTS2ModelStore", "Loaded ").size();
    manager.initialize();
    EXPECT_TRUE(manager.isAvailable());
    EXPECT_EQ(log.messagesOf("StyleTTS2ModelStore", "Loaded ").size(), loaded + 8);
}

TEST_F(StyleTTS2ManagerTest, OnlyTheHeadOfALongReferenceIsRead)
{
    StyleTTS2Manager manager(base(), ComputeUnits::cpuOnly);
    manager.initialize();
    // 720,000 samples at the 24000 Hz working rate give 2401 frames. The 48000 Hz files must give
    // this number too, because they are resampled first.
    const int64_t headFrames = 30 * 24000 / 300 + 1;
    for (const int64_t rate : {24000, 48000}) {
        SCOPED_TRACE(rate);
        const auto head = manager.referenceMel(longWav("head.wav", rate, 30));
        ASSERT_EQ(head.frames, headFrames);
        // Both files begin with the same tone and differ only in length, so equal values show that
        // nothing after the first 30 seconds influences the result.
        const auto reference = manager.referenceMel(longWav("meeting.wav", rate, 30 * 60));
        EXPECT_EQ(reference.frames, headFrames);
        EXPECT_EQ(reference.values, head.values);
    }
    // Half an hour at 24 kHz decoded whole would be 173 MB of samples alone;
    // the head takes a few (some 30 under the sanitizers).
    const auto meeting = longWav("meeting.wav", 24000, 30 * 60);
    // Measurement starts after the long file has been written, so building it does not count
    // towards the growth.
    const platform::testsupport::PeakMemory memory;
    EXPECT_EQ(manager.referenceMel(meeting).frames, headFrames);
    EXPECT_LT(memory.growthKiB(), 64 * 1024);
    // A reference shorter than the head is read whole.
    EXPECT_EQ(manager.referenceMel(referenceWav()).frames, 72000 / 300 + 1);
}

// A lexicon that cannot be parsed is logged as a warning and does not stop initialisation; words
// then go to the G2P model.
TEST_F(StyleTTS2ManagerUnreadableLexicon, FallsBackToTheG2PModel)
{
    StyleTTS2Manager manager(base(), ComputeUnits::cpuOnly);
    manager.initialize();
    const auto warnings = log.messagesOf("StyleTTS2Manager", "Lexicon cache load failed (");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].ends_with("); falling back to G2P-only path")) << warnings[0];
    const auto samples = manager.synthesizeText("hello", referenceWav());
    std::string phonemes;
    for (const auto& p : G2PTinyModels::englishPhonemes("hello"))
        phonemes += p;
    EXPECT_EQ(static_cast<int64_t>(samples.size()), samplesFor(StyleTTS2TextCleaner::encode(phonemes, true)));
    EXPECT_TRUE(log.messagesOf("StyleTTS2Phonemizer", "Phonemized").empty()); // G2P-only: no summary
}

TEST_F(StyleTTS2ManagerTest, ConcurrentInitialiseAndCleanupDuringASynthesis)
{
    // The inner block is the synchronisation point: both jthreads join at its end, so the checks
    // after it see a finished initialisation.
    StyleTTS2Manager manager(base(), ComputeUnits::cpuOnly);
    {
        std::jthread first([&] { manager.initialize(); });
        std::jthread second([&] { manager.initialize(); });
    }
    EXPECT_TRUE(manager.isAvailable());
    EXPECT_EQ(log.messagesOf("StyleTTS2ModelStore", "Loaded text_encoder").size(), 1u);
    EXPECT_EQ(log.messagesOf("StyleTTS2Manager", "StyleTTS2 ready").size(), 1u);

    // Computed before anything is held, so the request thread has only model predictions left to
    // run.
    const auto reference = manager.referenceMel(referenceWav());
    const std::vector<int32_t> scripted{4, 3, 5};
    // An exception escaping a thread function would end the process. It is stored here and
    // rethrown on the test's thread, which reads it only after the join.
    std::exception_ptr failure;
    {
        // Declared before the thread, so it is destroyed after the thread has joined. release must
        // come before the end of the block, or the join would wait for a prediction that never
        // continues.
        platform::testsupport::HeldPrediction held;
        std::jthread request([&] {
            try {
                manager.synthesize(scripted, reference.values, reference.frames);
            } catch (...) {
                failure = std::current_exception();
            }
        });
        held.waitUntilHeld();
        // Runs before release, so it must return without waiting for the running synthesis. That
        // synthesis then finds its models gone and ends with notInitialized.
        manager.cleanup(); // while the text encoder's prediction is held
        held.release();
    }
    ASSERT_TRUE(failure);
    expectVoiceError([&] { std::rethrow_exception(failure); }, StyleTTS2ErrorKind::notInitialized);
    EXPECT_FALSE(manager.isAvailable());
}
