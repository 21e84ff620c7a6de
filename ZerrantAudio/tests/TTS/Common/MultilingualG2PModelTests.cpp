/*
 * Runs the multilingual grapheme-to-phoneme model against tiny models written into a temporary
 * cache folder, so the real path from disk to decoded characters is exercised. A fixture redirects
 * the cache and unsets CI; each test then writes, removes or downloads model folders before the
 * first phonemize call, because that call is what looks for them. The remaining tests cover
 * language codes, voice prefixes and error texts, which need no files.
 */
#include "ZerrantAudio/TTS/Common/MultilingualG2PModel.h"

#include "ZerrantAudio/Downloads/DownloadUtils.h"
#include "ZerrantAudio/Models/ModelRegistry.h"
#include "ZerrantAudio/Models/Repo.h"
#include "ZerrantAudio/TTS/Common/TtsCacheDirectory.h"
#include "ZerrantAudio/Testing/G2PTinyModels.h"

#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Testing/RecordedLog.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zerrant;
namespace fs = std::filesystem;
namespace g2pTiny = zerrant::testsupport::G2PTinyModels;
using Characters = std::optional<std::vector<std::string>>;

namespace {

// Member order matters: cache is built first because the members after it read its path, and it is
// destroyed last. CI starts out unset, since its presence turns the load error into a null result.
class MultilingualG2PModelTest : public testing::Test {
protected:
    platform::testsupport::TemporaryFolder cache;
    platform::testsupport::ScopedEnvironment redirected{"XDG_CACHE_HOME", cache.path().string()};
    platform::testsupport::ScopedEnvironment ci{"CI", std::nullopt};
    const fs::path models = cache.path() / "zerrantaudio" / "Models";
    const fs::path kokoro = models / "kokoro";
};

} // namespace

TEST(MultilingualG2PLanguage, CodesAndVoicePrefixes)
{
    EXPECT_EQ(multilingualG2PLanguage("por-bz"), MultilingualG2PLanguage::brazilianPortuguese);
    // Codes match exactly: upper case, a bare "pt" and the empty string all give no language.
    for (const char* code : {"POR-BZ", "pt", ""})
        EXPECT_EQ(multilingualG2PLanguage(code), std::nullopt) << code;
    for (const auto language : allMultilingualG2PLanguages)
        EXPECT_EQ(multilingualG2PLanguage(rawValue(language)), language);

    // The first letter picks the language and the rest of the name is free, but one letter alone
    // is too short: "bm" is enough, "a" is not. Case counts here as well.
    const std::pair<const char*, std::optional<MultilingualG2PLanguage>> voices[] = {
        {"af_heart", MultilingualG2PLanguage::americanEnglish},
        {"zf_001", MultilingualG2PLanguage::mandarinChinese},
        {"bm", MultilingualG2PLanguage::britishEnglish},
        {"pm_santa", MultilingualG2PLanguage::brazilianPortuguese},
        {"a", std::nullopt},
        {"", std::nullopt},
        {"xf_voice", std::nullopt},
        {"AF_heart", std::nullopt},
    };
    for (const auto& [voice, language] : voices)
        EXPECT_EQ(multilingualG2PLanguageOfVoice(voice), language) << voice;
}

TEST_F(MultilingualG2PModelTest, DecodedBytesToCharacters)
{
    // A null expectation means that no text could be decoded; an empty list means that text was
    // decoded but held nothing except spaces.
    struct Case {
        const char* name;
        g2pTiny::Multilingual options;
        Characters expected;
    };
    auto scripted = [](std::vector<int32_t> tokens) {
        g2pTiny::Multilingual options;
        options.script = std::move(tokens);
        return options;
    };
    // A byte is encoded as its value plus 3, so byte ids run from 3 to 258 and "a" is 100. With
    // "a" inserted at position 2 the script reads 0, 2, 100, 259, 300: ids on both sides of the
    // byte range surround the one that counts.
    std::vector<int32_t> dropped = {0, 2, 259, 300};
    const auto a = g2pTiny::byteTokens("a");
    dropped.insert(dropped.begin() + 2, a.begin(), a.end());
    g2pTiny::Multilingual never;
    never.neverEnds = true;
    g2pTiny::Multilingual tag;
    tag.echoTag = true;
    // Splitting is by character, not by byte: C9 99 is one two-byte letter and comes back as one
    // entry. The step limit case expects 128 entries because each step yields one "a" and no end
    // id ever arrives.
    const Case cases[] = {
        {"spaces are dropped", scripted(g2pTiny::byteTokens("h\xc9\x99 lo")), std::vector<std::string>{"h", "\xc9\x99", "l", "o"}},
        {"two spaces give an empty list", scripted(g2pTiny::byteTokens("  ")), std::vector<std::string>{}},
        {"a line break stays", scripted(g2pTiny::byteTokens("a\nb")), std::vector<std::string>{"a", "\n", "b"}},
        {"a lone continuation byte", scripted(g2pTiny::byteTokens("\x80")), std::nullopt},
        {"end at once", scripted({1}), std::nullopt},
        {"ids that are no bytes are dropped", scripted(dropped), std::vector<std::string>{"a"}},
        {"only ids that are no bytes", scripted({0, 2, 259}), std::nullopt},
        {"the step limit", never, std::vector<std::string>(128, "a")},
        // Echoing the whole input shows the encoder's ids: "<" is 60 + 3 and
        // there are 12 bytes, one of them a space.
        {"the tagged word", tag, std::vector<std::string>{"<", "e", "n", "g", "-", "u", "k", ">", ":", "h", "i"}},
    };
    for (const auto& c : cases) {
        g2pTiny::writeMultilingual(kokoro, c.options);
        // A new model for each case, because one that has loaded does not read the folder again
        // and would keep the previous case's script.
        MultilingualG2PModel model;
        EXPECT_EQ(model.phonemize("hi", MultilingualG2PLanguage::britishEnglish), c.expected) << c.name;
    }
}

TEST_F(MultilingualG2PModelTest, EchoesWordsOfEachLanguage)
{
    g2pTiny::writeMultilingual(kokoro);
    MultilingualG2PModel model;
    EXPECT_EQ(model.phonemize("año", MultilingualG2PLanguage::spanish), (std::vector<std::string>{"a", "ñ", "o"}));
    // An "e" followed by a combining accent stays one entry and is not composed into the
    // single-scalar form, so these six bytes give three entries.
    EXPECT_EQ(model.phonemize("e\xcc\x81t\xc3\xa9", MultilingualG2PLanguage::french), (std::vector<std::string>{"e\xcc\x81", "t", "\xc3\xa9"}));
    // Ill-formed input reads as U+FFFD.
    EXPECT_EQ(model.phonemize("a\xff", MultilingualG2PLanguage::italian), (std::vector<std::string>{"a", "\xef\xbf\xbd"}));
    // Loaded: no file is read again.
    fs::remove_all(kokoro);
    EXPECT_EQ(model.phonemize("ok", MultilingualG2PLanguage::japanese), (std::vector<std::string>{"o", "k"}));
}

TEST_F(MultilingualG2PModelTest, MissingModelsUnderCIAndWithout)
{
    // The empty value behaves like "1": being set is what counts, not the content.
    for (const char* value : {"", "1"}) {
        platform::testsupport::ScopedEnvironment ciSet{"CI", std::string(value)};
        // A fresh log for each pass, so that the count of one line below covers a single call.
        platform::testsupport::RecordedLog log;
        MultilingualG2PModel model;
        EXPECT_EQ(model.phonemize("gato", MultilingualG2PLanguage::spanish), std::nullopt);
        const auto lines = log.linesOf("MultilingualG2PModel");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, platform::LogLevel::warning);
        EXPECT_EQ(lines[0].message, "Multilingual G2P unavailable in CI, returning nil for word: gato");
    }
    // The decoder alone in "kokoro", the encoder alone in the download folder:
    // neither folder serves, and the error names "kokoro".
    g2pTiny::writeMultilingual(kokoro);
    fs::remove_all(kokoro / "MultilingualG2PEncoder.mlmodelc");
    g2pTiny::writeMultilingual(models / "charsiu-g2p-byt5");
    fs::remove_all(models / "charsiu-g2p-byt5" / "MultilingualG2PDecoder.mlmodelc");
    MultilingualG2PModel model;
    // The inner CI setting ended with the loop, so the fixture's unset state holds again and the
    // same failure now throws.
    try {
        model.phonemize("gato", MultilingualG2PLanguage::spanish);
        // Reached only if nothing was thrown, which would otherwise let the test pass without
        // checking the error.
        ADD_FAILURE();
    } catch (const MultilingualG2PError& error) {
        EXPECT_EQ(error.kind(), MultilingualG2PErrorKind::modelLoadFailed);
        EXPECT_EQ(std::string(error.what()), "Failed to load multilingual G2P CoreML model: MultilingualG2PEncoder.mlmodelc not found at " + (kokoro / "MultilingualG2PEncoder.mlmodelc").string());
    }
}

TEST_F(MultilingualG2PModelTest, SharedInstanceAfterTheHubDownload)
{
    platform::testsupport::LoopbackHub hub;
    // The base URL is global to the process, so it is set back once the download is done;
    // otherwise later tests would be pointed at a hub that no longer exists.
    ModelRegistry::setBaseURL(hub.baseUrl());
    g2pTiny::serveMultilingual(hub);
    DownloadUtils::downloadRepo(Repo::multilingualG2p, TtsCacheDirectory::modelsDirectory());
    ModelRegistry::setBaseURL(std::nullopt);
    // Recording starts after the download, and the models load on the phonemize call below, so the
    // load message is caught. The shared instance must not have loaded earlier in this process, or
    // that message would be absent.
    platform::testsupport::RecordedLog log;
    EXPECT_EQ(MultilingualG2PModel::shared().phonemize("hola", MultilingualG2PLanguage::spanish),
        (std::vector<std::string>{"h", "o", "l", "a"}));
    EXPECT_EQ(log.messagesOf("MultilingualG2PModel"),
        std::vector<std::string>{"Loaded multilingual G2P CoreML models from " + (models / "charsiu-g2p-byt5").string()});
}

TEST(MultilingualG2PError, Texts)
{
    EXPECT_STREQ(MultilingualG2PError::modelLoadFailed("x").what(), "Failed to load multilingual G2P CoreML model: x");
    EXPECT_STREQ(MultilingualG2PError::encoderPredictionFailed().what(), "Multilingual G2P encoder prediction failed.");
    EXPECT_STREQ(MultilingualG2PError::decoderPredictionFailed().what(), "Multilingual G2P decoder prediction failed.");
    // The description spells out the error case with its quoted argument, unlike what(), which
    // gives the sentence for the reader.
    EXPECT_EQ(MultilingualG2PError::modelLoadFailed("x").description(), "modelLoadFailed(\"x\")");
}
