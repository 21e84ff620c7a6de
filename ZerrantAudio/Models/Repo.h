#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zerrant {

// The model repositories the library fetches, all owned by the hub
// organisation "ZerrantInference". Per case: the raw value
// ("ZerrantInference/<repository>[/<sub-folder>]"), the hub repository, the
// sub-folder holding its files and the folder of the local cache.
enum class Repo {
    vad,
    parakeetV3,
    parakeetV2,
    parakeetCtc110m,
    parakeetCtc06b,
    parakeetCtcZhCn,
    parakeetJa,
    parakeetEou160,
    parakeetEou320,
    parakeetEou1280,
    nemotronStreaming1120,
    nemotronStreaming560,
    nemotronStreaming160,
    nemotronStreaming80,
    diarizer,
    kokoro,
    kokoroAne,
    kokoroAneZh,
    sortformer,
    lseendAmi,
    lseendCallHome,
    lseendDihard2,
    lseendDihard3,
    pocketTts,
    qwen3Asr,
    qwen3AsrInt8,
    multilingualG2p,
    parakeetTdtCtc110m,
    cohereTranscribeCoreml,
    magpieTts,
    styletts2,
    supertonic3,
};

namespace Repos {
inline constexpr std::string_view owner = "ZerrantInference";
// Every case in declaration order.
const std::array<Repo, 32>& allCases();
} // namespace Repos

// "ZerrantInference/" + name.
std::string rawValue(Repo repo);
// Exact, case-sensitive match of the whole raw value.
std::optional<Repo> repoFromRawValue(std::string_view raw);
// The raw value without the owner.
std::string_view name(Repo repo);
// The hub repository id, without any sub-folder.
std::string remotePath(Repo repo);
// The folder inside the hub repository that holds this case's files.
std::optional<std::string_view> subPath(Repo repo);
// The cache folder below the models directory (one or two levels).
std::string folderName(Repo repo);

} // namespace zerrant
