#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zerrant {

// The JSON form of a voice-style file: two tensors, "style_ttl" and
// "style_dp", each with "data" (nested three deep), "dims" and "type".
struct Supertonic3VoiceStyleData {
    struct Component {
        std::vector<std::vector<std::vector<float>>> data;
        std::vector<int64_t> dims;
        // Carried, never interpreted.
        std::string type;
        friend bool operator==(const Component&, const Component&) = default;
    };

    Component styleTtl;
    Component styleDp;

    // Every key required, others ignored. Throws platform::JsonError.
    static Supertonic3VoiceStyleData decode(std::string_view json);
    std::string encode() const;

    friend bool operator==(const Supertonic3VoiceStyleData&, const Supertonic3VoiceStyleData&) = default;
};

} // namespace zerrant
