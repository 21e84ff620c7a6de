#pragma once

#include "ZerrantAudio/ASR/Streaming/NemotronChunkSize.h"
#include "ZerrantAudio/ASR/Streaming/StreamingChunkSize.h"
#include "ZerrantAudio/Support/RawValues.h"

#include "Platform/ML/ModelConfiguration.h"

#include <memory>
#include <optional>
#include <string_view>

namespace zerrant {

class StreamingAsrManager;

// The ready-made streaming engine and chunk-size combinations.
enum class StreamingModelVariant {
    parakeetEou160ms,
    parakeetEou320ms,
    parakeetEou1280ms,
    nemotron560ms,
    nemotron1120ms
};

constexpr platform::RawValueTable<StreamingModelVariant, 5> rawValueTable(StreamingModelVariant)
{
    return {"StreamingModelVariant", {{
                                         {StreamingModelVariant::parakeetEou160ms, "parakeet-eou-160ms"},
                                         {StreamingModelVariant::parakeetEou320ms, "parakeet-eou-320ms"},
                                         {StreamingModelVariant::parakeetEou1280ms, "parakeet-eou-1280ms"},
                                         {StreamingModelVariant::nemotron560ms, "nemotron-560ms"},
                                         {StreamingModelVariant::nemotron1120ms, "nemotron-1120ms"},
                                     }}};
}

enum class StreamingEngineFamily {
    parakeetEou,
    nemotron
};

constexpr platform::RawValueTable<StreamingEngineFamily, 2> rawValueTable(StreamingEngineFamily)
{
    return {"StreamingModelVariant.EngineFamily", {{
                                                      {StreamingEngineFamily::parakeetEou, "parakeet-eou"},
                                                      {StreamingEngineFamily::nemotron, "nemotron"},
                                                  }}};
}

// "Parakeet EOU 120M (320ms)", "Nemotron 0.6B (560ms)", …
std::string_view displayName(StreamingModelVariant variant);
StreamingEngineFamily engineFamily(StreamingModelVariant variant);
Repo repo(StreamingModelVariant variant);
std::optional<StreamingChunkSize> eouChunkSize(StreamingModelVariant variant);
std::optional<NemotronChunkSize> nemotronChunkSize(StreamingModelVariant variant);

// A new engine for the variant, models not loaded: an end-of-utterance
// engine (debounce 1280 ms, no debug features) or a Nemotron engine, with
// the given model configuration or a default one.
std::unique_ptr<StreamingAsrManager> createManager(StreamingModelVariant variant,
    const std::optional<platform::ModelConfiguration>& configuration = std::nullopt);

} // namespace zerrant
