#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneError.h"

#include "Platform/Values/ExceptionText.h"
#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneConstants.h"

namespace zerrant {

KokoroAneError KokoroAneError::modelNotLoaded(std::string name)
{
    const auto text = "KokoroAne model '" + name + "' not loaded. Call initialize() first.";
    return {Kind::modelNotLoaded, std::move(name), text};
}

KokoroAneError KokoroAneError::downloadFailed(std::string message)
{
    const auto text = "KokoroAne download failed: " + message;
    return {Kind::downloadFailed, std::move(message), text};
}

KokoroAneError KokoroAneError::vocabMissing(const std::filesystem::path& path)
{
    KokoroAneError error(Kind::vocabMissing, path.string(), "KokoroAne vocab.json not found at " + path.string() + ".");
    error.path_ = path;
    return error;
}

KokoroAneError KokoroAneError::vocabParseFailed(const std::filesystem::path& path, std::string reason)
{
    KokoroAneError error(Kind::vocabParseFailed, path.string(),
        "KokoroAne vocab.json at " + path.string() + " is malformed: " + reason);
    error.path_ = path;
    error.reason_ = std::move(reason);
    return error;
}

KokoroAneError KokoroAneError::voicePackMissing(const std::filesystem::path& path)
{
    KokoroAneError error(Kind::voicePackMissing, path.string(), "KokoroAne voice pack not found at " + path.string() + ".");
    error.path_ = path;
    return error;
}

KokoroAneError KokoroAneError::invalidVoicePack(std::string message)
{
    const auto text = "KokoroAne voice pack is invalid: " + message;
    return {Kind::invalidVoicePack, std::move(message), text};
}

KokoroAneError KokoroAneError::phonemeSequenceTooLong(int64_t length)
{
    KokoroAneError error(Kind::phonemeSequenceTooLong, std::to_string(length),
        "KokoroAne phoneme sequence has " + std::to_string(length) + " characters (max "
            + std::to_string(KokoroAneConstants::maxPhonemeLength) + ").");
    error.have_ = length;
    return error;
}

KokoroAneError KokoroAneError::inputProcessingFailed(std::string message)
{
    const auto text = "KokoroAne input processing failed: " + message;
    return {Kind::inputProcessingFailed, std::move(message), text};
}

KokoroAneError KokoroAneError::acousticFramesExceedCap(int64_t have, int64_t cap)
{
    KokoroAneError error(Kind::acousticFramesExceedCap, std::to_string(have),
        "KokoroAne PostAlbert produced T_a=" + std::to_string(have) + " frames > MAX_FRAMES=" + std::to_string(cap)
            + ". Chunk the input.");
    error.have_ = have;
    error.cap_ = cap;
    return error;
}

KokoroAneError KokoroAneError::predictionFailed(std::string stage, std::exception_ptr underlying)
{
    KokoroAneError error(Kind::predictionFailed, stage,
        "KokoroAne stage '" + stage + "' failed: " + platform::exceptionText(underlying));
    error.stage_ = std::move(stage);
    error.underlying_ = std::move(underlying);
    return error;
}

KokoroAneError KokoroAneError::unexpectedOutputShape(std::string stage, std::string expected, std::string got)
{
    KokoroAneError error(Kind::unexpectedOutputShape, stage,
        "KokoroAne stage '" + stage + "' returned unexpected shape (expected " + expected + ", got " + got + ").");
    error.stage_ = std::move(stage);
    error.expected_ = std::move(expected);
    error.got_ = std::move(got);
    return error;
}

KokoroAneError KokoroAneError::audioConversionFailed(std::string message)
{
    const auto text = "KokoroAne audio conversion failed: " + message;
    return {Kind::audioConversionFailed, std::move(message), text};
}

} // namespace zerrant
