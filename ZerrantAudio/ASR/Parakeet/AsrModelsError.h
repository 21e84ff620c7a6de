/*
 * Carries failures of locating, fetching, loading or compiling the models as one error type with a
 * kind, a short message and a longer text for display. Each static factory fixes the kind and
 * builds the display text around the caller's message, then goes through the private constructor.
 * Callers can therefore tell failures apart by kind without parsing text.
 */
#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <filesystem>
#include <string>

namespace zerrant {

enum class AsrModelsErrorKind {
    modelNotFound,
    downloadFailed,
    loadingFailed,
    modelCompilationFailed
};

// Errors of the Parakeet model sets. For modelNotFound the message is the
// missing file's name and location() its path.
class AsrModelsError : public platform::KindedError<AsrModelsError, AsrModelsErrorKind> {
public:
    // The bare name stays the message while the text adds the path: "a.json" at /m/a.json reads
    // "ASR model 'a.json' not found at: /m/a.json".
    static AsrModelsError modelNotFound(const std::string& name, const std::filesystem::path& location)
    {
        return {Kind::modelNotFound, name, "ASR model '" + name + "' not found at: " + location.string(), location};
    }
    static AsrModelsError downloadFailed(const std::string& message)
    {
        return {Kind::downloadFailed, message, "Failed to download ASR models: " + message};
    }
    static AsrModelsError loadingFailed(const std::string& message)
    {
        return {Kind::loadingFailed, message, "Failed to load ASR models: " + message};
    }
    // The text puts a period after the message, so pass the message without one.
    static AsrModelsError modelCompilationFailed(const std::string& message)
    {
        return {Kind::modelCompilationFailed, message,
            "Failed to compile ASR models: " + message + ". Try deleting the models and re-downloading."};
    }

    const std::filesystem::path& location() const { return location_; }

    // The size is part of the type, so a new kind needs its own row here and a larger count.
    static constexpr platform::RawValueTable<Kind, 4> kindNames{"AsrModelsError", {{
                                                                                     {Kind::modelNotFound, "modelNotFound"},
                                                                                     {Kind::downloadFailed, "downloadFailed"},
                                                                                     {Kind::loadingFailed, "loadingFailed"},
                                                                                     {Kind::modelCompilationFailed, "modelCompilationFailed"},
                                                                                 }}};

private:
    // Not explicit, because the factories return braced lists that convert through it.
    AsrModelsError(Kind kind, std::string message, const std::string& text, std::filesystem::path location = {})
        : KindedError(kind, std::move(message), text)
        , location_(std::move(location))
    {
    }
    // Stays an empty path for every kind but modelNotFound.
    std::filesystem::path location_;
};

} // namespace zerrant
