/*
 * Reads a token vocabulary from a JSON file and turns each failure into an error the caller can
 * act on. readAsrVocabulary checks that the file exists, reads it whole, parses it and hands the
 * JSON to asrVocabularyFromJson, which does the conversion without logging or touching the disk.
 */
#include "ZerrantAudio/ASR/Parakeet/AsrVocabulary.h"

#include "ZerrantAudio/ASR/Parakeet/AsrModelsError.h"
#include "ZerrantAudio/Text/DecimalInteger.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Values/Json.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zerrant {

namespace fs = std::filesystem;

namespace {

std::string readWhole(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // The directory test is separate because on some platforms opening a directory as a stream
    // succeeds and only reading it fails.
    if (!in || fs::is_directory(file))
        throw std::runtime_error("The file could not be read.");
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace

std::optional<AsrVocabulary> asrVocabularyFromJson(const platform::Json& json)
{
    if (!json.is_array() && !json.is_object())
        return std::nullopt;
    AsrVocabulary vocabulary;
    if (json.is_array()) {
        // Ids follow position from 0, so ["a","b"] gives 0 for "a" and 1 for "b"; an empty array
        // gives an empty vocabulary, not a failure.
        int64_t id = 0;
        for (const auto& piece : json) {
            if (!piece.is_string())
                return std::nullopt;
            vocabulary[id++] = piece.get<std::string>();
        }
        return vocabulary;
    }
    // The object keeps the file's key order, so a later key overwrites.
    for (const auto& [key, piece] : json.items()) {
        // Checked before the key, so a value that is no string rejects the whole file even under a
        // key that would be skipped.
        if (!piece.is_string())
            return std::nullopt;
        if (const auto id = decimalInteger(key))
            vocabulary[*id] = piece.get<std::string>();
    }
    return vocabulary;
}

AsrVocabulary readAsrVocabulary(const fs::path& file, const AppLogger& logger)
{
    if (!fs::exists(file)) {
        logger.warning("Vocabulary file not found at " + file.string()
            + ". Please ensure the vocab file is downloaded with the models.");
        throw AsrModelsError::modelNotFound(file.filename().string(), file);
    }
    AsrVocabulary vocabulary;
    try {
        const auto json = platform::parseJson(readWhole(file));
        // Thrown as a plain runtime error so that the last handler below reports a bare value as a
        // parsing failure, not as an unexpected format.
        if (!json.is_array() && !json.is_object())
            throw std::runtime_error("The top level is neither an array nor an object.");
        auto read = asrVocabularyFromJson(json);
        if (!read)
            throw AsrModelsError::loadingFailed("Vocabulary file has unexpected format");
        vocabulary = std::move(*read);
    } catch (const AsrModelsError&) {
        // Already has its final kind and message; the general handler must not replace them.
        throw;
    } catch (const platform::CancellationError&) {
        // Cancellation has to reach the caller as itself, not as a failed load.
        throw;
    } catch (const std::exception& error) {
        // The cause goes to the log only, since the error thrown next carries a fixed message.
        logger.error("Failed to load or parse vocabulary file at " + file.string() + ": " + error.what());
        throw AsrModelsError::loadingFailed("Vocabulary parsing failed");
    }
    logger.info("Loaded vocabulary with " + std::to_string(vocabulary.size()) + " tokens from " + file.string());
    return vocabulary;
}

} // namespace zerrant
