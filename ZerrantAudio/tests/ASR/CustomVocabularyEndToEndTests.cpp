// Vocabulary boosting from a text vocabulary to a rescored transcript: the
// tiny 110M CTC set comes from the loopback hub once, the spotter finds the
// term in generated audio, and the rescorer joins the transcribed words into it.
#include "ZerrantAudio/ASR/CustomVocabulary/CtcTokenizedVocabulary.h"
#include "ZerrantAudio/ASR/CustomVocabulary/VocabularyRescorer.h"
#include "ZerrantAudio/Testing/CtcTinyModels.h"
#include "ZerrantAudio/Testing/CtcTokenizerFixture.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Testing/TemporaryFolder.h"

#include "CustomVocabulary/TimedTokens.h"
#include "LoopbackHubTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zerrant {
namespace {

using testsupport::timedToken;

namespace ctcTiny = testsupport::CtcTinyModels;
namespace tokenFixture = testsupport::CtcTokenizerFixture;

class CustomVocabularyEndToEnd : public testsupport::LoopbackHubTest {
protected:
    platform::testsupport::TemporaryFolder files;
};

TEST_F(CustomVocabularyEndToEnd, SpottedTermRewritesTheTranscriptAndASecondRunFetchesNothing)
{
    ctcTiny::serveRepository(hub, CtcModelVariant::ctc110m);
    const auto file = files.path() / "vocabulary.txt";
    platform::writeFileAtomically(file, "# product names\nVeloRA\n");

    // Four seconds of audio: "▁velora" on the frame at 2.0 s, "▁rocks" at 2.24 s.
    constexpr int64_t veloraFrame = 25;
    std::vector<float> levels(50, 0.0F);
    levels[veloraFrame] = static_cast<float>(tokenFixture::tokenId("\u2581velora"));
    levels[28] = static_cast<float>(tokenFixture::tokenId("\u2581rocks"));
    const auto audio = ctcTiny::spelledAudio(levels);
    // What the transcriber heard: the term as two words.
    const std::vector<TokenTiming> tokens{timedToken("\u2581velo", 1.92, 2.0), timedToken("\u2581ra", 2.0, 2.08),
        timedToken("\u2581rocks", 2.24, 2.4)};

    size_t requestsAfterFirst = 0;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const auto loaded = CustomVocabularyContext::loadWithCtcTokens(file, CtcModelVariant::ctc110m);
        if (run == 0)
            requestsAfterFirst = hub.requestCount();
        ASSERT_EQ(loaded.vocab.terms.size(), 1U);
        EXPECT_EQ(loaded.vocab.terms[0].ctcTokenIds,
            (std::vector<int64_t>{tokenFixture::tokenId("\u2581velora")}));

        const CtcKeywordSpotter spotter(loaded.models, static_cast<int64_t>(loaded.models.vocabulary().size()));
        const auto spotted = spotter.spotKeywordsWithLogProbs(audio, loaded.vocab);
        ASSERT_EQ(spotted.detections.size(), 1U);
        const auto& detection = spotted.detections[0];
        EXPECT_EQ(detection.term.text(), "VeloRA");
        EXPECT_EQ(detection.startFrame, veloraFrame);
        EXPECT_EQ(detection.endFrame, veloraFrame + 1);
        EXPECT_NEAR(detection.startTime, 2.0, 0.1);

        const auto rescorer = VocabularyRescorer::create(spotter, loaded.vocab);
        const auto output = rescorer.ctcTokenRescore("velo ra rocks", tokens, spotted.logProbs,
            spotted.frameDuration, ContextBiasingConstants::defaultCbw, ContextBiasingConstants::defaultMarginSeconds,
            0.52F);
        EXPECT_EQ(output.text, "VeloRA rocks");
        EXPECT_TRUE(output.wasModified);
        ASSERT_EQ(output.replacements.size(), 1U);
        EXPECT_EQ(output.replacements[0].originalWord, "velo ra");
        EXPECT_EQ(output.replacements[0].replacementWord, "VeloRA");
    }
    EXPECT_GT(requestsAfterFirst, 0U);
    EXPECT_EQ(hub.requestCount(), requestsAfterFirst);
}

} // namespace
} // namespace zerrant
