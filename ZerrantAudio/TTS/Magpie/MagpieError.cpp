/*
 * Builds each failure through a named factory that writes the user-facing sentence and also hands
 * the values in it to the constructor as payload. Callers can thus show what() or read the parts
 * without parsing the text.
 */
#include "ZerrantAudio/TTS/Magpie/MagpieError.h"

namespace zerrant {

// The same sentence goes to both text arguments of the base; the remaining arguments are only
// stored.
MagpieError::MagpieError(Kind kind, const std::string& text, std::string first, std::string second, int64_t count,
    int64_t limit)
    : KindedError(kind, text, text)
    , first_(std::move(first))
    , second_(std::move(second))
    , count_(count)
    , limit_(limit)
{
}

MagpieError MagpieError::modelFileNotFound(const std::string& name)
{
    return MagpieError(Kind::modelFileNotFound, "Magpie model file not found: " + name, name);
}

MagpieError MagpieError::corruptedModel(const std::string& name, const std::string& underlying)
{
    return MagpieError(Kind::corruptedModel, "Magpie model appears corrupted: " + name + " (" + underlying + ")", name,
        underlying);
}

MagpieError MagpieError::downloadFailed(const std::string& text)
{
    return MagpieError(Kind::downloadFailed, "Magpie download failed: " + text, text);
}

MagpieError MagpieError::invalidConstants(const std::string& text)
{
    return MagpieError(Kind::invalidConstants, "Magpie constants invalid: " + text, text);
}

MagpieError MagpieError::unsupportedLanguage(const std::string& code)
{
    return MagpieError(Kind::unsupportedLanguage, "Magpie does not support language code: " + code, code);
}

MagpieError MagpieError::tokenizerDataMissing(const std::string& language, const std::string& file)
{
    return MagpieError(Kind::tokenizerDataMissing, "Tokenizer data missing for " + language + ": " + file, language, file);
}

MagpieError MagpieError::textTooLong(int64_t tokenCount, int64_t maxLength)
{
    // The integers travel as count and limit, and both payload texts stay empty. Values 300 and
    // 256 read "Text produced 300 tokens; Magpie accepts at most 256."
    return MagpieError(Kind::textTooLong,
        "Text produced " + std::to_string(tokenCount) + " tokens; Magpie accepts at most " + std::to_string(maxLength) + ".",
        {}, {}, tokenCount, maxLength);
}

MagpieError MagpieError::invalidNpyFile(const std::string& path, const std::string& reason)
{
    return MagpieError(Kind::invalidNpyFile, "Invalid .npy file at " + path + ": " + reason, path, reason);
}

MagpieError MagpieError::inferenceFailed(const std::string& stage, const std::string& underlying)
{
    // The stage appears in the sentence as given, so "decoder_step" reads "Magpie decoder_step
    // inference failed: ...".
    return MagpieError(Kind::inferenceFailed, "Magpie " + stage + " inference failed: " + underlying, stage, underlying);
}

// Only count is set, to the rejected index; limit keeps its default 0.
MagpieError MagpieError::invalidSpeakerIndex(int64_t index)
{
    // The 5 is the family's fixed speaker count, not the bundle's.
    return MagpieError(Kind::invalidSpeakerIndex,
        "Invalid Magpie speaker index " + std::to_string(index) + " (valid range: 0..<5).", {}, {}, index);
}

MagpieError MagpieError::notInitialized()
{
    // Carries no payload: the texts are empty and both integers are 0.
    return MagpieError(Kind::notInitialized, "Magpie TTS manager has not been initialized. Call initialize() first.");
}

} // namespace zerrant
