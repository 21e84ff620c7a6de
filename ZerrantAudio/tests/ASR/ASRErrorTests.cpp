/*
 * Pins the exact wording of the recognition errors and the default decoder settings, so a change
 * to either has to be made here as well.
 */
#include "ZerrantAudio/ASR/TdtConfig.h"
#include "ZerrantAudio/Shared/ASRError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zerrant {
namespace {

TEST(ASRError, EachCaseShowsItsText)
{
    // Each row pairs an error with its full message. The unsupported-platform text appears without
    // a prefix, and the file error joins path and reason.
    const struct {
        ASRError error;
        std::string text;
    } cases[] = {
        {ASRError::processingFailed("Empty audio"), "ASR processing failed: Empty audio"},
        {ASRError::unsupportedPlatform("Needs a newer system"), "Needs a newer system"},
        {ASRError::streamingConversionFailed("bad header"), "Streaming audio conversion failed: bad header"},
        {ASRError::fileAccessFailed("/tmp/a b.wav", "No such file"), "Failed to access audio file at /tmp/a b.wav: No such file"},
        {ASRError::notInitialized(), "AsrManager not initialized. Call initialize() first."},
        {ASRError::invalidAudioData(), "Invalid audio data provided. Must be at least 300ms of 16kHz audio."},
        {ASRError::modelLoadFailed(), "Failed to load Parakeet CoreML models."},
        {ASRError::modelCompilationFailed(), "CoreML model compilation failed after recovery attempts."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.what(), c.text);
    // description() gives the case name rather than the message, with the argument in quotes when
    // there is one.
    EXPECT_EQ(ASRError::notInitialized().description(), "notInitialized");
    EXPECT_EQ(ASRError::processingFailed("x").description(), "processingFailed(\"x\")");
}

// Compares the defaults with literal values, so an altered default fails here instead of quietly
// changing how tokens are decoded.
TEST(TdtConfig, DefaultsDecodeTheVersionThreeVocabulary)
{
    const TdtConfig config = TdtConfig::defaultConfig();
    EXPECT_TRUE(config.includeTokenDuration);
    EXPECT_EQ(config.maxSymbolsPerStep, 10);
    // The order of the bins counts too, since vectors compare element by element.
    EXPECT_EQ(config.durationBins, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(config.blankId, 8192);
    EXPECT_EQ(config.boundarySearchFrames, 20);
    EXPECT_EQ(config.maxTokensPerChunk, 150);
    EXPECT_EQ(config.consecutiveBlankLimit, 5);
}

} // namespace
} // namespace zerrant
