/*
 * Maps each ready-made variant to its display name and to the chunk size of its engine. Family and
 * repository are not stored but derived from which chunk size the row holds.
 */
#include "ZerrantAudio/ASR/Streaming/StreamingModelVariant.h"

#include "ZerrantAudio/Models/Repo.h"

namespace zerrant {

namespace {

// Exactly one of the two sizes is set in a row. repo() relies on this: without an eou size it
// dereferences nemotron unchecked.
struct VariantRow {
    std::string_view displayName;
    std::optional<StreamingChunkSize> eou;
    std::optional<NemotronChunkSize> nemotron;
};

const VariantRow& rowOf(StreamingModelVariant variant)
{
    // Indexed by the enum value, so the rows must follow the order of StreamingModelVariant.
    static const VariantRow rows[] = {
        {"Parakeet EOU 120M (160ms)", StreamingChunkSize::ms160, std::nullopt},
        {"Parakeet EOU 120M (320ms)", StreamingChunkSize::ms320, std::nullopt},
        {"Parakeet EOU 120M (1280ms)", StreamingChunkSize::ms1280, std::nullopt},
        {"Nemotron 0.6B (560ms)", std::nullopt, NemotronChunkSize::ms560},
        {"Nemotron 0.6B (1120ms)", std::nullopt, NemotronChunkSize::ms1120},
    };
    return rows[static_cast<int>(variant)];
}

} // namespace

std::string_view displayName(StreamingModelVariant variant) { return rowOf(variant).displayName; }

StreamingEngineFamily engineFamily(StreamingModelVariant variant)
{
    return rowOf(variant).eou ? StreamingEngineFamily::parakeetEou : StreamingEngineFamily::nemotron;
}

Repo repo(StreamingModelVariant variant)
{
    const auto& row = rowOf(variant);
    // These calls pick the repo() overload of the chunk-size type, so the function does not call
    // itself.
    return row.eou ? repo(*row.eou) : repo(*row.nemotron);
}

std::optional<StreamingChunkSize> eouChunkSize(StreamingModelVariant variant) { return rowOf(variant).eou; }
std::optional<NemotronChunkSize> nemotronChunkSize(StreamingModelVariant variant) { return rowOf(variant).nemotron; }

} // namespace zerrant
