#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zerrant {

// A loaded voice, ready for synthesis: both style tensors flattened in
// row-major order with the dims as read.
struct Supertonic3VoiceStyle {
    // The file's name without its last extension.
    std::string name;
    std::vector<float> ttlValues;
    std::vector<int64_t> ttlDims;
    std::vector<float> dpValues;
    std::vector<int64_t> dpDims;

    // Throws Supertonic3Error: voiceStyleLoadFailed (unreadable, or "decode: "
    // and the decoding error), voiceStyleShapeMismatch ("style_ttl" checked
    // before "style_dp"). The value count is not checked against the dims;
    // the synthesizer's tensor building catches a short one.
    static Supertonic3VoiceStyle load(const std::filesystem::path& url);

    friend bool operator==(const Supertonic3VoiceStyle&, const Supertonic3VoiceStyle&) = default;
};

} // namespace zerrant
