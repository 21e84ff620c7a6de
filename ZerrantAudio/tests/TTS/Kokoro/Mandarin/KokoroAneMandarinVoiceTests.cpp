/*
 * Speaks Chinese text through a Mandarin KokoroAneManager whose models, vocabulary and
 * dictionaries come from a loopback hub, and checks phonemes, sample counts and log lines. A test
 * calls serveMandarin before initialized, because the manager downloads while it initialises; the
 * G2P pipeline is built later, by the first text that needs it or by loadMandarinG2P. Environment
 * variables point downloads at the hub and the cache at a temporary folder. The log doubles as the
 * build counter: one "Loaded Mandarin G2P (" line stands for one finished build.
 */
#include "../../OverlappingCalls.h"

#include "ZerrantAudio/TTS/Kokoro/KokoroAneManager.h"

#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneConstants.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneModelStore.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneVocab.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinCustomLexicon.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinG2P.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinJiebaHmmTables.h"
#include "ZerrantAudio/Testing/KokoroTinyModels.h"
#include "ZerrantAudio/Testing/MandarinG2pwTinyModel.h"

#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Net/Testing/CancelMatchingRequests.h"
#include "Platform/Net/Testing/RefuseEveryRequest.h"
#include "Platform/Net/Testing/ScopedRequestHook.h"
#include "Platform/Testing/RecordedLog.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Values/Utf8.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>

using namespace zerrant;
namespace fs = std::filesystem;
namespace kokoroTiny = zerrant::testsupport::KokoroTinyModels;
using platform::testsupport::RecordedLog;
using platform::testsupport::ScopedEnvironment;

namespace {

const std::string mandarinVoiceRepo(KokoroAneConstants::repoId);
// The expected phonemes read this as 二零二四年三月五日: the year goes digit by digit, and the full-width
// comma ends up as the plain "," that closes numberPhonemes.
constexpr const char* spokenText = "2024年3月5日，你好";
// 二 after 零 folds in as erhua (the rule reads bases only).
constexpr const char* numberPhonemes = "ㄦ4ㄌ应ㄦ2ㄙㄭ4ㄋ言2ㄙㄢ1月4ㄨ3ㄖ十4,";
// Dictionary only, 你好 with sandhi; g2pW's ㄏㄠˇ for 好 ends the group, so 你 keeps tone 3.
const std::string dictionaryPhonemes = std::string(numberPhonemes) + "ㄋㄧ2ㄏㄠ3";
const std::string g2pwPhonemes = std::string(numberPhonemes) + "ㄋㄧ3ㄏㄠ3";

// Numbers the symbols from 1 for the comma: ㄦ is 2, ㄌ is 3, and the tone digits 1 to 5 take 19 to
// 23. A symbol that a test expects has to be listed here, since both the hub's vocab.json and
// mandarinTokenCount use this table.
std::string mandarinVocabJson()
{
    std::string json = "{\",\": 1";
    int id = 2;
    for (const char* symbol : {"ㄦ", "ㄌ", "应", "ㄙ", "ㄭ", "ㄋ", "言", "ㄢ", "月", "ㄨ", "ㄖ", "十", "ㄧ", "ㄏ", "ㄠ", "ㄒ", "ㄤ",
             "1", "2", "3", "4", "5"})
        json += ", \"" + std::string(symbol) + "\": " + std::to_string(id++);
    return json + "}";
}

std::string mandarinU32le(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// A record is the code point in four bytes, a count byte, then for each reading a length byte and
// its UTF-8 bytes. 二 with èr takes 4 + 1 + 1 + 3 = 9 bytes. Eleven characters are listed, which is
// the singles=11 in the expected log lines.
std::string mandarinSinglesFile()
{
    std::string out;
    for (const auto& [character, readings] : std::initializer_list<std::pair<char32_t, std::vector<std::string>>>{
             {U'二', {"èr"}}, {U'零', {"líng"}}, {U'四', {"sì"}}, {U'年', {"nián"}}, {U'三', {"sān"}}, {U'月', {"yuè"}},
             {U'五', {"wǔ"}}, {U'日', {"rì"}}, {U'你', {"nǐ"}}, {U'好', {"hǎo", "hào"}}, {U'行', {"xíng", "háng"}}}) {
        out += mandarinU32le(static_cast<uint32_t>(character)) + char(readings.size());
        for (const auto& r : readings)
            out += char(r.size()) + r;
    }
    return out;
}

std::string mandarinJiebaFile(size_t bytes) { return std::string(bytes, '\0'); }

class KokoroAneMandarinVoiceTest : public testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the hub must be up before registry
    // asks for its address, and the cache folder must exist before redirected takes its path.
    platform::testsupport::LoopbackHub hub;
    platform::testsupport::TemporaryFolder cache;
    ScopedEnvironment registry{"REGISTRY_URL", hub.baseUrl()};
    ScopedEnvironment redirected{"XDG_CACHE_HOME", cache.path().string()};
    ScopedEnvironment ci{"CI", std::nullopt};
    RecordedLog log;

    // The Mandarin set with its pack and g2pW bundle; the asset files on demand.
    void serveMandarin(bool optionalAssets)
    {
        kokoroTiny::serveStages(hub, "ANE-zh");
        hub.add(mandarinVoiceRepo, "ANE-zh/vocab.json", mandarinVocabJson());
        hub.add(mandarinVoiceRepo, "ANE-zh/voices/zf_001.bin", kokoroTiny::voicePackBytes());
        platform::TemporaryFolder bundle;
        // The label count matches the two lines of POLYPHONIC_CHARS.txt further down, which give
        // the labels ㄏㄠˇ and ㄏㄠˋ.
        testsupport::MandarinG2pwTinyModel{.labelCount = 2}.write(bundle.path() / "g2pw.mlmodelc");
        hub.addFolder(mandarinVoiceRepo, bundle.path(), "ANE-zh/g2pw");
        hub.add(mandarinVoiceRepo, "ANE-zh/assets/pinyin_single.bin", mandarinSinglesFile());
        // Empty but present: zero bytes parse as zero phrases, hence phrases=0 in the log, and the
        // file is served even when the optional assets are not.
        hub.add(mandarinVoiceRepo, "ANE-zh/assets/pinyin_phrases.bin", "");
        if (!optionalAssets)
            return;
        // Flat tables; without phrases every word is read character by character.
        const auto flat = MandarinJiebaHmmTables({0, 0, 0, 0}, {}, {}).serialized();
        hub.add(mandarinVoiceRepo, "ANE-zh/assets/jieba_hmm_start.bin", std::string(flat.start.begin(), flat.start.end()));
        hub.add(mandarinVoiceRepo, "ANE-zh/assets/jieba_hmm_trans.bin", std::string(flat.trans.begin(), flat.trans.end()));
        hub.add(mandarinVoiceRepo, "ANE-zh/assets/jieba_hmm_emit.bin", mandarinJiebaFile(0));
        // 好 is id 4: two labels make the tiny model pick ㄏㄠˇ.
        hub.add(mandarinVoiceRepo, "ANE-zh/g2pw/vocab.txt", "[PAD]\n[UNK]\n[CLS]\n[SEP]\n好\n");
        hub.add(mandarinVoiceRepo, "ANE-zh/g2pw/POLYPHONIC_CHARS.txt", "好 ㄏㄠˇ\n好 ㄏㄠˋ\n");
    }

    std::unique_ptr<KokoroAneManager> initialized()
    {
        auto manager = std::make_unique<KokoroAneManager>(KokoroAneVariant::mandarin, std::nullopt, std::nullopt,
            KokoroAneComputeUnits::cpuOnly());
        manager->setRandomSeed(5);
        manager->initialize();
        return manager;
    }

    std::vector<std::string> summaries() const { return log.messagesOf("KokoroAneModelStore", "Loaded Mandarin G2P ("); }
};

// Counts with the vocabulary the hub serves, so the expected length follows the same ids.
// g2pwPhonemes has 29 symbols, to which encode adds the framing ids; each id then stands for 2 *
// 600 = 1200 samples.
size_t mandarinTokenCount(const std::string& phonemes)
{
    return KokoroAneVocab::parse(mandarinVocabJson(), "vocab.json").encode(phonemes).size();
}

} // namespace

TEST_F(KokoroAneMandarinVoiceTest, SpeaksChineseTextThroughThePipeline)
{
    serveMandarin(true);
    auto manager = initialized();
    const auto result = manager->synthesizeDetailed(spokenText);
    ASSERT_TRUE(manager->store()->mandarinG2P());
    // The string is compared as well as the length, because tone 2 and tone 3 are one token each:
    // dictionaryPhonemes would give the same number of samples.
    EXPECT_EQ(manager->store()->mandarinG2P()->phonemize(spokenText), g2pwPhonemes);
    // Every token (the framing ids included) lasts two frames of 600 samples.
    EXPECT_EQ(result.samples.size(), mandarinTokenCount(g2pwPhonemes) * 2 * 600);
    EXPECT_EQ(summaries(), std::vector<std::string>{"Loaded Mandarin G2P (phrases=0, singles=11, jieba=true, g2pw=on)"});
    EXPECT_EQ(log.logged("Loaded jieba HMM tables (emit chars=0)"), 1u);
    EXPECT_FALSE(manager->synthesize(spokenText).empty());
    EXPECT_EQ(summaries().size(), 1u) << "built once";

    // A second manager does the same from the cache with every request refused.
    auto refusing = std::make_shared<platform::testsupport::RefuseEveryRequest>();
    // From here on nothing can be downloaded, so the second manager has to find models, vocabulary
    // and G2P parts in the cache folder that the first one filled.
    platform::testsupport::ScopedRequestHook hook(refusing);
    KokoroAneManager second(KokoroAneVariant::mandarin);
    second.initialize();
    EXPECT_EQ(second.synthesizeDetailed(spokenText).samples.size(), result.samples.size());
    EXPECT_EQ(second.store()->mandarinG2P()->phonemize(spokenText), g2pwPhonemes);
}

TEST_F(KokoroAneMandarinVoiceTest, SpeaksDictionaryOnlyWhenOptionalAssetsAnswer404)
{
    serveMandarin(false);
    auto manager = initialized();
    const auto result = manager->synthesizeDetailed(spokenText);
    EXPECT_EQ(manager->store()->mandarinG2P()->phonemize(spokenText), dictionaryPhonemes);
    EXPECT_EQ(result.samples.size(), mandarinTokenCount(dictionaryPhonemes) * 2 * 600);
    EXPECT_EQ(summaries(), std::vector<std::string>{"Loaded Mandarin G2P (phrases=0, singles=11, jieba=false, g2pw=off)"});
    // Absent parts are an expected state, not a failure: the model bundle is served, but vocab.txt
    // and POLYPHONIC_CHARS.txt are not, so g2pW is reported off without a load error.
    EXPECT_EQ(log.logged("g2pW load failed ("), 0u);

    auto refusing = std::make_shared<platform::testsupport::RefuseEveryRequest>();
    platform::testsupport::ScopedRequestHook hook(refusing);
    KokoroAneManager second(KokoroAneVariant::mandarin);
    second.initialize();
    EXPECT_EQ(second.synthesizeDetailed(spokenText).samples.size(), result.samples.size());
}

TEST_F(KokoroAneMandarinVoiceTest, PhonemeStringsSkipThePipeline)
{
    serveMandarin(true);
    auto manager = initialized();
    EXPECT_EQ(manager->synthesizeDetailed("ㄋㄧ3").samples.size(), mandarinTokenCount("ㄋㄧ3") * 2 * 600);
    EXPECT_FALSE(manager->store()->mandarinG2P());
    EXPECT_TRUE(summaries().empty());
}

TEST_F(KokoroAneMandarinVoiceTest, LexiconBeforeAndAfterThePipeline)
{
    serveMandarin(false);
    auto manager = initialized();
    auto store = manager->store();
    const auto before = MandarinCustomLexicon::parse("你好 @ㄏㄤ2\n");
    manager->setCustomLexicon(before);
    const auto built = store->loadMandarinG2P();
    EXPECT_EQ(built->customLexicon, before);
    EXPECT_EQ(built->phonemize("你好"), "ㄏㄤ2");

    const auto after = MandarinCustomLexicon::parse("你好 @ㄒ应2\n");
    store->setMandarinCustomLexicon(after);
    EXPECT_EQ(store->loadMandarinG2P()->phonemize("你好"), "ㄒ应2") << "the cached pipeline takes it at once";
    EXPECT_EQ(summaries().size(), 1u) << "without a rebuild";
    EXPECT_EQ(built->customLexicon, before) << "a pipeline already handed out keeps its own";

    // Unloading drops the pipeline but not the lexicon, which the store holds separately, so the
    // rebuilt pipeline starts with the later entries.
    store->unload();
    EXPECT_FALSE(store->mandarinG2P());
    EXPECT_EQ(store->mandarinCustomLexicon(), after);
    store->loadIfNeeded();
    EXPECT_EQ(store->loadMandarinG2P()->customLexicon, after);
    EXPECT_EQ(summaries().size(), 2u) << "built again after the unload";
}

TEST_F(KokoroAneMandarinVoiceTest, ACancelledBuildIsNoPipelineWithoutItsOptionalParts)
{
    serveMandarin(true);
    auto manager = initialized();
    auto store = manager->store();
    {
        // The pipeline can do without jieba_hmm_emit.bin, so a cancelled fetch could pass for a
        // missing file and leave a lesser pipeline in the cache. It has to end the build instead.
        // The hook lives only in this block, so the later build can fetch again.
        const platform::testsupport::ScopedRequestHook cancelling(
            std::make_shared<platform::testsupport::CancelMatchingRequests>("jieba_hmm_emit.bin"));
        EXPECT_THROW(store->loadMandarinG2P(), platform::CancellationError);
    }
    EXPECT_FALSE(store->mandarinG2P()) << "nothing is cached";
    EXPECT_TRUE(summaries().empty());
    // The next build has every part.
    EXPECT_TRUE(store->loadMandarinG2P());
    EXPECT_EQ(summaries(), std::vector<std::string>{"Loaded Mandarin G2P (phrases=0, singles=11, jieba=true, g2pw=on)"});
}

TEST_F(KokoroAneMandarinVoiceTest, ConcurrentBuildsShareOne)
{
    serveMandarin(true);
    auto manager = initialized();
    auto store = manager->store();
    // The repository download took the asset folder too; the build fetches its own copy.
    const size_t fetched = hub.fileRequests(mandarinVoiceRepo, "ANE-zh/assets/pinyin_single.bin");
    std::mutex mutex;
    std::set<std::shared_ptr<const MandarinG2P>> built;
    const auto waiting = [&] { return log.messagesOf("KokoroAneModelStore", "Waiting for the Mandarin G2P build under way").size(); };
    EXPECT_EQ(testsupport::overlappingCalls(hub, mandarinVoiceRepo, "ANE-zh/assets/pinyin_single.bin", waiting, [&] {
        // The load stays outside the lock: holding the mutex across it would run the calls one
        // after another and leave nothing to share. The set holds pointers, so a single element
        // means that every call got the same object.
        auto g2p = store->loadMandarinG2P();
        std::lock_guard lock(mutex);
        built.insert(std::move(g2p));
    }), 3);
    EXPECT_EQ(summaries().size(), 1u);
    EXPECT_EQ(built.size(), 1u);
    EXPECT_EQ(hub.fileRequests(mandarinVoiceRepo, "ANE-zh/assets/pinyin_single.bin"), fetched + 1);
}
