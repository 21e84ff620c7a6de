/*
 * Checks that loading a vocabulary text file together with a CTC variant yields terms carrying the
 * ids of that variant's tokenizer. Each test first puts a tiny repository on the loopback hub,
 * then writes a vocabulary file and loads it, so the hub has to be served before the load.
 * Expected ids come from the tokenizer fixture by piece, not as literal numbers. Failures are used
 * to pin the order of the steps: models, then vocabulary file, then tokenizer.
 */
#include "ZerrantAudio/ASR/CustomVocabulary/CtcTokenizedVocabulary.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CtcTokenizerError.h"
#include "ZerrantAudio/Testing/CtcTinyModels.h"
#include "ZerrantAudio/Testing/CtcTokenizerFixture.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileError.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"

#include "../LoopbackHubTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zerrant {
namespace {

namespace fs = std::filesystem;
namespace ctcTiny = testsupport::CtcTinyModels;
namespace tokenFixture = testsupport::CtcTokenizerFixture;
using platform::testsupport::thrownError;

// An empty Application Support folder and the CTC repositories on a
// loopback hub.
class VocabularyWithCtcTokens : public testsupport::LoopbackHubTest {
protected:
    fs::path vocabularyFile(const std::string& text)
    {
        const fs::path file = files.path() / "vocabulary.txt";
        platform::writeFileAtomically(file, text);
        return file;
    }

    platform::testsupport::TemporaryFolder files;
};

TEST_F(VocabularyWithCtcTokens, TermsGetTheIdsOfTheDownloadedSetAndASecondRunFetchesNothing)
{
    ctcTiny::serveRepository(hub, CtcModelVariant::ctc110m);
    const auto file = vocabularyFile("# product names\nVeloRA: velo ra, Velo-RA\nrocks\n");
    const auto id = [](const std::string& token) { return tokenFixture::tokenId(token); };

    // Taken after run 0 and compared after the loop, so the second run has to manage with what the
    // first one left on disk.
    size_t requestsAfterFirst = 0;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const auto loaded = CustomVocabularyContext::loadWithCtcTokens(file, CtcModelVariant::ctc110m);
        if (run == 0)
            requestsAfterFirst = hub.requestCount();
        EXPECT_EQ(loaded.models.variant(), CtcModelVariant::ctc110m);
        EXPECT_EQ(loaded.models.vocabulary().size(), tokenFixture::tokens().size());
        ASSERT_EQ(loaded.vocab.terms.size(), 2u);
        const auto& velora = loaded.vocab.terms[0];
        EXPECT_EQ(velora.text(), "VeloRA");
        // The mixed-case text encodes to the single lower-case piece, while the term's own text
        // keeps its capitals.
        EXPECT_EQ(velora.ctcTokenIds, (std::vector<int64_t>{id("\u2581velora")}));
        EXPECT_FALSE(velora.tokenIds);
        EXPECT_EQ(velora.weight, 10.0f);
        EXPECT_EQ(velora.aliases, (std::vector<std::string>{"velo ra", "Velo-RA"}));
        EXPECT_EQ(loaded.vocab.terms[1].ctcTokenIds, (std::vector<int64_t>{id("\u2581rocks")}));
        // Rebuilding a context from the terms alone gives every other field its default, so
        // equality shows that the load changed none of them.
        EXPECT_EQ(loaded.vocab, CustomVocabularyContext{loaded.vocab.terms}) << "the default thresholds";
    }
    // Without this check the next one would also hold as 0 == 0, if no request had ever reached
    // the hub.
    EXPECT_GT(requestsAfterFirst, 0u);
    EXPECT_EQ(hub.requestCount(), requestsAfterFirst);
}

TEST_F(VocabularyWithCtcTokens, EachVariantReadsItsOwnFolder)
{
    ctcTiny::serveRepository(hub, CtcModelVariant::ctc06b);
    const auto loaded = CustomVocabularyContext::loadWithCtcTokens(vocabularyFile("velo\n"), CtcModelVariant::ctc06b);
    EXPECT_EQ(loaded.models.variant(), CtcModelVariant::ctc06b);
    ASSERT_EQ(loaded.vocab.terms.size(), 1u);
    EXPECT_EQ(loaded.vocab.terms[0].ctcTokenIds, (std::vector<int64_t>{tokenFixture::tokenId("\u2581velo")}));
    EXPECT_TRUE(CtcModels::modelsExist(CtcModels::defaultCacheDirectory(CtcModelVariant::ctc06b)));
    EXPECT_FALSE(fs::exists(CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m)));
}

TEST_F(VocabularyWithCtcTokens, TheModelsComeBeforeTheFileAndTheTokenizerAfterIt)
{
    ctcTiny::serveRepository(hub, CtcModelVariant::ctc110m, {.withTokenizer = false});
    // The repository lacks its tokenizer too, yet the missing file is what gets reported, so the
    // file is read before the tokenizer is looked for.
    const auto missing = thrownError<platform::FileError>([&] {
        CustomVocabularyContext::loadWithCtcTokens(files.path() / "missing.txt", CtcModelVariant::ctc110m);
    });
    EXPECT_TRUE(missing);
    EXPECT_TRUE(CtcModels::modelsExist(CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m)))
        << "downloaded before the file was read";

    // The vocabulary file exists this time, which leaves the tokenizer as the step that fails; its
    // message is the folder searched.
    const auto noTokenizer = thrownError<CtcTokenizerError>(
        [&] { CustomVocabularyContext::loadWithCtcTokens(vocabularyFile("velora\n"), CtcModelVariant::ctc110m); });
    ASSERT_TRUE(noTokenizer);
    EXPECT_EQ(noTokenizer->kind(), CtcTokenizerErrorKind::tokenizerNotFound);
    EXPECT_EQ(noTokenizer->message(), CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m).string());
}

} // namespace
} // namespace zerrant
