/*
 * Defines the failures of the StyleTTS2 voice as one error type with a kind and a payload. Each
 * static factory sets the kind, the payload and the full sentence together, so they agree. Fields
 * a kind does not use keep their empty or zero defaults, so a reader should look at the kind
 * before using an accessor.
 */
#pragma once

#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2Constants.h"

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <cstdint>
#include <string>

namespace zerrant {

// A new kind needs a factory, a row in kindNames and a larger count in that table's type.
enum class StyleTTS2ErrorKind {
    modelFileNotFound,
    corruptedModel,
    downloadFailed,
    unsupportedReferenceAudio,
    // Carries both the token count and the limit, each given by the caller.
    textTooLong,
    // Carries the token count only; the limit in its sentence comes from tokenBuckets.
    noBucketAvailable,
    phonemizationFailed,
    inferenceFailed,
    invalidTensorShape,
    notInitialized
};

// The StyleTTS2 voice's own failures. message() is the first text of the
// payload; the other payload values have accessors of their own.
class StyleTTS2Error : public platform::KindedError<StyleTTS2Error, StyleTTS2ErrorKind> {
public:
    static StyleTTS2Error modelFileNotFound(std::string name)
    {
        // The sentence is built before name is moved into the payload; the other way round it
        // could read an emptied string. The other factories that move their arguments keep this
        // order.
        std::string text = "StyleTTS2 model file not found: " + name;
        return StyleTTS2Error(Kind::modelFileNotFound, std::move(name), text);
    }
    // Both texts appear in the sentence, but only name becomes message(); the cause is read
    // through underlying().
    static StyleTTS2Error corruptedModel(std::string name, std::string underlying)
    {
        std::string text = "StyleTTS2 model appears corrupted: " + name + " (" + underlying + ")";
        StyleTTS2Error error(Kind::corruptedModel, std::move(name), text);
        error.underlying_ = std::move(underlying);
        return error;
    }
    // The payload is the bare detail, without the prefix the sentence has, so a caller can show it
    // in wording of its own.
    static StyleTTS2Error downloadFailed(std::string detail)
    {
        std::string text = "StyleTTS2 download failed: " + detail;
        return StyleTTS2Error(Kind::downloadFailed, std::move(detail), text);
    }
    static StyleTTS2Error unsupportedReferenceAudio(std::string reason)
    {
        std::string text = "StyleTTS2 reference audio could not be loaded: " + reason;
        return StyleTTS2Error(Kind::unsupportedReferenceAudio, std::move(reason), text);
    }
    // The payload is two numbers and no text. Counts of 300 and 256 give "Text produced 300
    // tokens; StyleTTS2 max bucket holds 256."
    static StyleTTS2Error textTooLong(int64_t tokenCount, int64_t maxLength)
    {
        StyleTTS2Error error(Kind::textTooLong, {},
            "Text produced " + std::to_string(tokenCount) + " tokens; StyleTTS2 max bucket holds " + std::to_string(maxLength) + ".");
        error.tokenCount_ = tokenCount;
        error.maxLength_ = maxLength;
        return error;
    }
    static StyleTTS2Error noBucketAvailable(int64_t tokenCount)
    {
        // The sentence names the largest bucket, 256 with the present table, and follows any
        // change to tokenBuckets.
        StyleTTS2Error error(Kind::noBucketAvailable, {},
            "No StyleTTS2 token-axis bucket fits " + std::to_string(tokenCount) + " tokens (max bucket = "
                + std::to_string(StyleTTS2Constants::largestBucket()) + ").");
        error.tokenCount_ = tokenCount;
        return error;
    }
    static StyleTTS2Error phonemizationFailed(std::string reason)
    {
        std::string text = "StyleTTS2 phonemization failed: " + reason;
        return StyleTTS2Error(Kind::phonemizationFailed, std::move(reason), text);
    }
    // A stage of "decoder" with the cause "out of memory" reads "StyleTTS2 decoder inference
    // failed: out of memory". The stage becomes message().
    static StyleTTS2Error inferenceFailed(std::string stage, std::string underlying)
    {
        std::string text = "StyleTTS2 " + stage + " inference failed: " + underlying;
        StyleTTS2Error error(Kind::inferenceFailed, std::move(stage), text);
        error.underlying_ = std::move(underlying);
        return error;
    }
    // expected and got are free text, not parsed shapes: requireMatrix passes "[2, 3]" and "5
    // values", for example.
    static StyleTTS2Error invalidTensorShape(std::string stage, std::string expected, std::string got)
    {
        std::string text = "StyleTTS2 " + stage + " tensor shape mismatch: expected " + expected + ", got " + got;
        StyleTTS2Error error(Kind::invalidTensorShape, std::move(stage), text);
        error.expected_ = std::move(expected);
        error.got_ = std::move(got);
        return error;
    }
    static StyleTTS2Error notInitialized()
    {
        return StyleTTS2Error(Kind::notInitialized, {}, "StyleTTS2 manager has not been initialized. Call initialize() first.");
    }

    // corruptedModel, inferenceFailed
    const std::string& underlying() const { return underlying_; }
    // textTooLong, noBucketAvailable
    int64_t tokenCount() const { return tokenCount_; }
    // Set by textTooLong alone. It stays 0 for noBucketAvailable, although that kind has a token
    // count.
    int64_t maxLength() const { return maxLength_; }
    // invalidTensorShape (its stage is message())
    const std::string& expected() const { return expected_; }
    const std::string& got() const { return got_; }

    // Each name is spelled like its enumerator, and the rows follow the enum's order.
    static constexpr platform::RawValueTable<Kind, 10> kindNames{"StyleTTS2Error", {{
                                                                                       {Kind::modelFileNotFound, "modelFileNotFound"},
                                                                                       {Kind::corruptedModel, "corruptedModel"},
                                                                                       {Kind::downloadFailed, "downloadFailed"},
                                                                                       {Kind::unsupportedReferenceAudio, "unsupportedReferenceAudio"},
                                                                                       {Kind::textTooLong, "textTooLong"},
                                                                                       {Kind::noBucketAvailable, "noBucketAvailable"},
                                                                                       {Kind::phonemizationFailed, "phonemizationFailed"},
                                                                                       {Kind::inferenceFailed, "inferenceFailed"},
                                                                                       {Kind::invalidTensorShape, "invalidTensorShape"},
                                                                                       {Kind::notInitialized, "notInitialized"},
                                                                                   }}};

private:
    using KindedError::KindedError;
    std::string underlying_;
    std::string expected_;
    std::string got_;
    // 0 is also the default for kinds without a count, so the number means something only together
    // with the kind.
    int64_t tokenCount_ = 0;
    int64_t maxLength_ = 0;
};

} // namespace zerrant
