#pragma once

#include "ZerrantAudio/ASR/Qwen3/EmbeddingWeights.h"
#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrVariant.h"
#include "ZerrantAudio/Downloads/DownloadTypes.h"

#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/ComputeUnits.h"
#include "Platform/ML/ModelConfiguration.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zerrant {

// One loaded Qwen3-ASR model set: the audio encoder, the stateful decoder
// (its key-value cache lives in a state made per transcription), the
// embedding table and the vocabulary (token id → byte-level piece).
//
// A model folder holds "qwen3_asr_audio_encoder_v2.mlmodelc",
// "qwen3_asr_decoder_stateful.mlmodelc" (either may come as a package,
// compiled on load and kept beside it), "qwen3_asr_embeddings.bin" and
// "vocab.json". Everything logs under "ZerrantAudio"/"Qwen3AsrModels".
struct Qwen3AsrModels {
    platform::CompiledModel audioEncoder;
    platform::CompiledModel decoderStateful;
    std::shared_ptr<const EmbeddingWeights> embeddingWeights;
    std::unordered_map<int32_t, std::string> vocabulary;

    static constexpr std::string_view audioEncoderName = "qwen3_asr_audio_encoder_v2";
    static constexpr std::string_view decoderStatefulName = "qwen3_asr_decoder_stateful";
    static constexpr std::string_view embeddingsFileName = "qwen3_asr_embeddings.bin";
    static constexpr std::string_view vocabularyFileName = "vocab.json";

    // <Application Support>/ZerrantAudio/Models, or the same two folders in
    // the temporary folder when there is no Application Support folder.
    static std::filesystem::path modelsRootDirectory();
    // The root above / the variant repository's folder.
    static std::filesystem::path defaultCacheDirectory(Qwen3AsrVariant variant);
    // The first of the four entries missing in `directory`, or none.
    static std::optional<std::string> firstMissingEntry(const std::filesystem::path& directory);
    static bool modelsExist(const std::filesystem::path& directory);

    // Makes sure the four entries are in `target` (default: the variant's
    // cache folder) and returns it. `force` first removes the entries (the
    // package forms too) and the download's staging folder, nothing else of
    // the folder; a failed removal throws std::filesystem::filesystem_error.
    // A complete folder fetches nothing; otherwise the repository comes from
    // the hub into it. Throws the download's errors, and
    // Qwen3AsrError::modelNotFound naming the first entry still missing.
    static std::filesystem::path download(Qwen3AsrVariant variant,
        const std::optional<std::filesystem::path>& target = std::nullopt, bool force = false,
        const DownloadUtils::ProgressHandler& progress = {});

    // Loads the set from `directory`. Throws Qwen3AsrError (modelNotFound,
    // invalidVocabulary, generationFailed for a wrong embedding table) and
    // the platform's file, JSON and model errors.
    static Qwen3AsrModels load(const std::filesystem::path& directory, platform::ComputeUnits computeUnits);

    // download (force false), then load from the returned folder.
    static Qwen3AsrModels downloadAndLoad(Qwen3AsrVariant variant,
        const std::optional<std::filesystem::path>& target, platform::ComputeUnits computeUnits,
        const DownloadUtils::ProgressHandler& progress = {});

    // Loads directory/<baseName>.mlmodelc; failing that compiles
    // directory/<baseName>.mlpackage into it first. Throws modelNotFound
    // naming the base name when neither is there.
    static platform::CompiledModel loadOrCompile(std::string_view baseName, const std::filesystem::path& directory,
        const platform::ModelConfiguration& configuration);

    static std::shared_ptr<const EmbeddingWeights> loadEmbeddings(const std::filesystem::path& directory);
    // vocab.json maps piece → id; inverted here, the later key winning an id.
    static std::unordered_map<int32_t, std::string> loadVocabulary(const std::filesystem::path& directory);
};

} // namespace zerrant
