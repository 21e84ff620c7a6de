#pragma once

#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

namespace zerrant {

// 510 style rows of 256 floats; in each row the first 128 are the timbre
// style and the last 128 the prosody style. Row r serves r + 1 phoneme
// characters. The file is the raw floats, little-endian, 522,240 bytes.
struct KokoroAneVoicePack {
    std::vector<float> storage;

    // Throws KokoroAneError::invalidVoicePack unless there are exactly
    // 130,560 values.
    explicit KokoroAneVoicePack(std::vector<float> storage);
    // Throws KokoroAneError (voicePackMissing, invalidVoicePack) and
    // platform::FileError.
    static KokoroAneVoicePack contentsOf(const std::filesystem::path& file);
    // The same checks on a file's bytes (invalidVoicePack).
    static KokoroAneVoicePack fromBytes(std::string_view bytes);

    struct Styles {
        std::vector<float> prosody; // style_s
        std::vector<float> timbre;  // style_timbre
    };
    // The row of n − 1, kept within 0 … 509.
    Styles styleVectors(int64_t phonemeCount) const;

    bool operator==(const KokoroAneVoicePack&) const = default;
};

} // namespace zerrant
