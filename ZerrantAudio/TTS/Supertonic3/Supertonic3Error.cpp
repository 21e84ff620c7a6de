/*
 * Builds each error in a named factory: the sentence for what() is composed first, then the
 * arguments move into the fields that handlers read. That order matters, since a moved-from string
 * or vector can no longer be relied on for its value. The single constructor decides whether the
 * sentence also becomes message().
 */
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Error.h"

#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Constants.h"

#include "Platform/ML/MultiArray.h"

#include <utility>

namespace zerrant {

// With a payload the base gets the sentence twice, as message and as what(). With carriesPayload
// false the message stays empty, so the kind alone identifies the error.
Supertonic3Error::Supertonic3Error(Kind kind, const std::string& text, bool carriesPayload)
    : KindedError(kind, carriesPayload ? text : std::string(), text)
{
}

Supertonic3Error Supertonic3Error::modelFileNotFound(std::string name)
{
    Supertonic3Error error(Kind::modelFileNotFound, "Supertonic3 model file not found: " + name, true);
    error.subject_ = std::move(name);
    return error;
}

Supertonic3Error Supertonic3Error::corruptedModel(std::string name, std::string underlying)
{
    Supertonic3Error error(Kind::corruptedModel, "Supertonic3 model appears corrupted: " + name + " (" + underlying + ")", true);
    error.subject_ = std::move(name);
    error.underlying_ = std::move(underlying);
    return error;
}

Supertonic3Error Supertonic3Error::downloadFailed(std::string text)
{
    Supertonic3Error error(Kind::downloadFailed, "Supertonic3 download failed: " + text, true);
    error.subject_ = std::move(text);
    return error;
}

Supertonic3Error Supertonic3Error::unsupportedLanguage(std::string code)
{
    // Joins the codes in list order, with a comma before each but the first: "en, ko, ja" and so
    // on. The sentence follows supportedLanguages(), so there is no second list to keep in step.
    std::string available;
    for (const auto& language : Supertonic3Constants::supportedLanguages())
        available += (available.empty() ? "" : ", ") + language;
    Supertonic3Error error(Kind::unsupportedLanguage, "Supertonic3 unsupported language '" + code + "'. Available: " + available, true);
    error.subject_ = std::move(code);
    return error;
}

Supertonic3Error Supertonic3Error::voiceStyleLoadFailed(std::string path, std::string underlying)
{
    Supertonic3Error error(Kind::voiceStyleLoadFailed, "Supertonic3 voice style load failed at " + path + ": " + underlying, true);
    error.subject_ = std::move(path);
    error.underlying_ = std::move(underlying);
    return error;
}

Supertonic3Error Supertonic3Error::voiceStyleShapeMismatch(std::string component, std::vector<int64_t> expected,
    std::vector<int64_t> got)
{
    // shapeText() must read both vectors before they are moved below. The dims stay available as
    // numbers, so a handler need not parse the sentence.
    Supertonic3Error error(Kind::voiceStyleShapeMismatch,
        "Supertonic3 voice style " + component + " shape mismatch: expected " + platform::shapeText(expected) + ", got "
            + platform::shapeText(got),
        true);
    error.subject_ = std::move(component);
    error.expectedDims_ = std::move(expected);
    error.gotDims_ = std::move(got);
    return error;
}

Supertonic3Error Supertonic3Error::unicodeIndexerLoadFailed(std::string text)
{
    Supertonic3Error error(Kind::unicodeIndexerLoadFailed, "Supertonic3 unicode_indexer.json load failed: " + text, true);
    error.subject_ = std::move(text);
    return error;
}

Supertonic3Error Supertonic3Error::configLoadFailed(std::string text)
{
    // subject() keeps the text without the prefix; Supertonic3Config::decode() relies on that when
    // it passes the reason on.
    Supertonic3Error error(Kind::configLoadFailed, "Supertonic3 tts.json load failed: " + text, true);
    error.subject_ = std::move(text);
    return error;
}

Supertonic3Error Supertonic3Error::textTooLong(int64_t charCount, int64_t maxLength)
{
    // The two counts live only in the sentence and no field is set, so subject() is empty here.
    // 130 against 128 reads "has 130 chars; max chunk length is 128."
    return Supertonic3Error(Kind::textTooLong,
        "Supertonic3 input chunk has " + std::to_string(charCount) + " chars; max chunk length is "
            + std::to_string(maxLength) + ".",
        true);
}

Supertonic3Error Supertonic3Error::inferenceFailed(std::string stage, std::string underlying)
{
    Supertonic3Error error(Kind::inferenceFailed, "Supertonic3 " + stage + " inference failed: " + underlying, true);
    error.subject_ = std::move(stage);
    error.underlying_ = std::move(underlying);
    return error;
}

Supertonic3Error Supertonic3Error::invalidTensorShape(std::string stage, std::string expected, std::string got)
{
    // Unlike voiceStyleShapeMismatch(), the shapes arrive as ready text and go to expected() and
    // got(), leaving the dims vectors empty.
    Supertonic3Error error(Kind::invalidTensorShape,
        "Supertonic3 " + stage + " tensor shape mismatch: expected " + expected + ", got " + got, true);
    error.subject_ = std::move(stage);
    error.expected_ = std::move(expected);
    error.got_ = std::move(got);
    return error;
}

Supertonic3Error Supertonic3Error::notInitialized()
{
    return Supertonic3Error(Kind::notInitialized, "Supertonic3 manager has not been initialized. Call initialize() first.", false);
}

Supertonic3Error Supertonic3Error::emptyText()
{
    return Supertonic3Error(Kind::emptyText, "Supertonic3 received empty text after normalization.", false);
}

} // namespace zerrant
