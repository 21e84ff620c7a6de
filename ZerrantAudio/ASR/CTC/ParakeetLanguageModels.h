/*
 * Binds the untyped loader to one Config at compile time, so callers need not pass a description
 * and sets of different languages are distinct types. The static operations forward to the base
 * class with the description built from Config. The base returns an untyped set, which load wraps
 * back into this type through the private constructor.
 */
#pragma once

#include "ZerrantAudio/ASR/CTC/ParakeetLanguageModelConfig.h"
#include "ZerrantAudio/ASR/CTC/ParakeetLanguageModelDescription.h"
#include "ZerrantAudio/ASR/CTC/ParakeetLanguageModelSet.h"

#include <filesystem>
#include <optional>

namespace zerrant {

// The loaded model set of one description, with the loader's operations
// for it (see ParakeetLanguageModelSet for what they do). Copies share the
// models.
template <ParakeetLanguageModelConfig Config>
class ParakeetLanguageModels : public ParakeetLanguageModelSet {
public:
    // The description's blank id goes with the models.
    ParakeetLanguageModels(platform::CompiledModel preprocessor, platform::CompiledModel encoder,
        platform::CompiledModel decoder, std::optional<platform::CompiledModel> joint,
        platform::ModelConfiguration configuration, AsrVocabulary vocabulary)
        : ParakeetLanguageModelSet(std::move(preprocessor), std::move(encoder), std::move(decoder), std::move(joint),
              configuration, std::move(vocabulary), static_cast<int64_t>(Config::blankId))
    {
    }

    static const ParakeetLanguageModelDescription& description()
    {
        // Built on the first call, once per Config, and initialised safely even if several threads
        // arrive together. The reference stays valid until static objects are destroyed at exit.
        static const auto described = ParakeetLanguageModelDescription::of<Config>();
        return described;
    }

    // This name hides the base's, so the qualification matters: an unqualified call here would
    // call itself without end.
    static platform::ModelConfiguration defaultConfiguration() { return ParakeetLanguageModelSet::defaultConfiguration(); }
    static std::filesystem::path defaultCacheDirectory()
    {
        return ParakeetLanguageModelSet::defaultCacheDirectory(description());
    }
    static bool modelsExist(const std::filesystem::path& directory)
    {
        return ParakeetLanguageModelSet::modelsExist(description(), directory);
    }
    static AsrVocabulary loadVocabulary(const std::filesystem::path& directory)
    {
        return ParakeetLanguageModelSet::loadVocabulary(description(), directory);
    }
    static ParakeetLanguageModels load(const std::filesystem::path& directory, bool useInt8Encoder = true,
        const std::optional<platform::ModelConfiguration>& configuration = std::nullopt,
        const DownloadUtils::ProgressHandler& progress = {})
    {
        return ParakeetLanguageModels(
            ParakeetLanguageModelSet::load(description(), directory, useInt8Encoder, configuration, progress));
    }
    static std::filesystem::path download(const std::optional<std::filesystem::path>& directory = std::nullopt,
        bool useInt8Encoder = true, bool includeBothEncoders = false, bool force = false,
        const DownloadUtils::ProgressHandler& progress = {})
    {
        return ParakeetLanguageModelSet::download(description(), directory, useInt8Encoder, includeBothEncoders, force, progress);
    }
    // download (one encoder, no force), then load from what it returned.
    static ParakeetLanguageModels downloadAndLoad(const std::optional<std::filesystem::path>& directory = std::nullopt,
        bool useInt8Encoder = true, const std::optional<platform::ModelConfiguration>& configuration = std::nullopt,
        const DownloadUtils::ProgressHandler& progress = {})
    {
        // The two false arguments are includeBothEncoders and force, so a complete folder is
        // reused. The same precision goes to both steps; load still fetches a chosen encoder that
        // the presence check did not insist on.
        const auto downloaded = download(directory, useInt8Encoder, false, false, progress);
        return load(downloaded, useInt8Encoder, configuration, progress);
    }

private:
    // Private because an untyped set does not record which Config it came from; load may use it
    // since it has just passed this Config's own description.
    explicit ParakeetLanguageModels(ParakeetLanguageModelSet loaded)
        : ParakeetLanguageModelSet(std::move(loaded))
    {
    }
};

} // namespace zerrant
