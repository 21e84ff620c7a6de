/*
 * Checks the plain value types around the sliding-window recogniser: how configurations are
 * derived and compared, how an update lists its tokens, and how errors and audio sources turn into
 * text. The tests need no models and no audio. Most go through tables of input and expected value,
 * and the configurations are compared as whole records, so a change to a single field shows.
 */
#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowAsrConfig.h"
#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowAsrError.h"
#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowTranscriptionUpdate.h"
#include "ZerrantAudio/Shared/ASRError.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace zerrant {
namespace {

// The two factories take the same two numbers in opposite order and must agree on the whole
// record.
TEST(SlidingWindowAsrConfig, FactoriesDeriveTheSameRecordWhicheverValueComesFirst)
{
    // The second number is half the chunk, but no more than 1.0: a chunk of 1.5 gives 0.75, 2.0
    // gives 1.0, and 30.0 still gives 1.0.
    const struct {
        double chunk;
        double hypothesis;
    } cases[] = {{1.0, 0.5}, {1.5, 0.75}, {2.0, 1.0}, {30.0, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        const auto config = SlidingWindowAsrConfig::withChunkSeconds(c.chunk, 0.9);
        EXPECT_EQ(config, (SlidingWindowAsrConfig{c.chunk, c.hypothesis, 10.0, 2.0, 10.0, 0.9, std::nullopt}));
        EXPECT_EQ(SlidingWindowAsrConfig::withConfirmationThreshold(0.9, c.chunk), config);
    }
}

TEST(SlidingWindowAsrConfig, PresetsAndDecoderSettingsCopy)
{
    EXPECT_EQ(SlidingWindowAsrConfig::defaultConfig(),
        (SlidingWindowAsrConfig{15.0, 2.0, 10.0, 2.0, 10.0, 0.85, std::nullopt}));
    EXPECT_EQ(SlidingWindowAsrConfig::shortWindow(), (SlidingWindowAsrConfig{11.0, 1.0, 2.0, 2.0, 10.0, 0.8, std::nullopt}));

    TdtConfig decoder;
    decoder.boundarySearchFrames = 7;
    // withTdtConfig() hands back a changed copy. The last check of this test asks for the preset
    // again and finds it still without decoder settings.
    const auto copy = SlidingWindowAsrConfig::shortWindow().withTdtConfig(decoder);
    EXPECT_EQ(copy.tdtConfig, decoder);
    auto expected = SlidingWindowAsrConfig::shortWindow();
    expected.tdtConfig = decoder;
    EXPECT_EQ(copy, expected);
    EXPECT_FALSE(SlidingWindowAsrConfig::shortWindow().tdtConfig);
}

TEST(SlidingWindowTranscriptionUpdate, TokensAreTheTimingsTextsInOrder)
{
    SlidingWindowTranscriptionUpdate update;
    EXPECT_TRUE(update.tokens().empty());
    // The leading spaces belong to the token texts and must come through untrimmed: " the" begins
    // a word, "cat" does not.
    update.tokenTimings = {{" the", 5, 0.0, 0.08, 0.9f}, {"cat", 6, 0.08, 0.16, 0.8f}, {" sat", 7, 0.16, 0.24, 0.7f}};
    EXPECT_EQ(update.tokens(), (std::vector<std::string>{" the", "cat", " sat"}));
}

TEST(SlidingWindowAsrError, EachKindShowsItsTextAndWrappedErrorsKeepTheirOwn)
{
    // Three kinds of wrapped error: one with a message, one whose message is empty, and a thrown
    // int, which is no std::exception and so has no message to ask for.
    const auto wrapped = std::make_exception_ptr(ASRError::processingFailed("decoder died"));
    const auto silent = std::make_exception_ptr(std::runtime_error(""));
    const auto foreign = std::make_exception_ptr(42);
    using Error = SlidingWindowAsrError;
    using Kind = SlidingWindowAsrErrorKind;
    // When the wrapped error yields no text, the message keeps its prefix with nothing after the
    // colon, and the description drops its brackets entirely instead of showing an empty pair of
    // quotes.
    const struct {
        Error error;
        Kind kind;
        std::string text;
        std::string description;
    } cases[] = {
        {Error::streamAlreadyExists(AudioSource::microphone), Kind::streamAlreadyExists,
            "A stream already exists for source: microphone", "streamAlreadyExists(\"microphone\")"},
        {Error::streamAlreadyExists(AudioSource::system), Kind::streamAlreadyExists,
            "A stream already exists for source: system", "streamAlreadyExists(\"system\")"},
        {Error::audioBufferProcessingFailed(wrapped), Kind::audioBufferProcessingFailed,
            "Audio buffer processing failed: ASR processing failed: decoder died",
            "audioBufferProcessingFailed(\"ASR processing failed: decoder died\")"},
        {Error::audioConversionFailed(silent), Kind::audioConversionFailed, "Audio conversion failed: ",
            "audioConversionFailed"},
        {Error::modelProcessingFailed(foreign), Kind::modelProcessingFailed, "Model processing failed: ",
            "modelProcessingFailed"},
        {Error::invalidConfiguration("chunk too short"), Kind::invalidConfiguration,
            "Invalid configuration: chunk too short", "invalidConfiguration(\"chunk too short\")"},
        {Error::modelsNotLoaded(), Kind::modelsNotLoaded, "ASR models have not been loaded", "modelsNotLoaded"},
        {Error::bufferOverflow(), Kind::bufferOverflow, "Audio buffer overflow occurred", "bufferOverflow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.error.kind(), c.kind);
        EXPECT_EQ(c.error.what(), c.text);
        EXPECT_EQ(c.error.description(), c.description);
    }
    EXPECT_EQ(Error::streamAlreadyExists(AudioSource::system).source(), AudioSource::system);

    // The wrapped error itself is kept, to be rethrown as it was.
    const auto kept = Error::modelProcessingFailed(wrapped).underlying();
    try {
        std::rethrow_exception(kept);
    } catch (const ASRError& error) {
        EXPECT_EQ(error.kind(), ASRErrorKind::processingFailed);
    } catch (...) {
        ADD_FAILURE() << "the wrapped error was not kept";
    }
    // Kinds that wrap nothing give a null pointer, which must be checked before rethrowing.
    EXPECT_FALSE(Error::bufferOverflow().underlying());
}

TEST(AudioSource, RawValuesAreTheCaseNames)
{
    EXPECT_EQ(rawValue(AudioSource::microphone), "microphone");
    EXPECT_EQ(rawValue(AudioSource::system), "system");
    EXPECT_EQ(fromRawValue<AudioSource>("system"), AudioSource::system);
    // The match is case-sensitive, and an unknown name gives no value instead of an error.
    EXPECT_EQ(fromRawValue<AudioSource>("Microphone"), std::nullopt);
}

} // namespace
} // namespace zerrant
