#pragma once

#include <array>
#include <optional>
#include <string>

namespace zerrant {

enum class Repo;

// The chunk lengths a Nemotron model set exists for; the raw value is the
// length in milliseconds.
enum class NemotronChunkSize {
    ms1120 = 1120,
    ms560 = 560,
    ms160 = 160,
    ms80 = 80
};

inline constexpr std::array<NemotronChunkSize, 4> allNemotronChunkSizes{
    NemotronChunkSize::ms1120, NemotronChunkSize::ms560, NemotronChunkSize::ms160, NemotronChunkSize::ms80};

inline int rawValue(NemotronChunkSize size) { return static_cast<int>(size); }
// Exactly 1120, 560, 160 or 80.
std::optional<NemotronChunkSize> nemotronChunkSizeFromRawValue(int raw);
// "nemotron_coreml_<ms>ms"
std::string subfolder(NemotronChunkSize size);
Repo repo(NemotronChunkSize size);

} // namespace zerrant
