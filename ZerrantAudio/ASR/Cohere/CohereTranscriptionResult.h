#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zerrant {

struct CohereTranscriptionResult {
    std::string text;
    // Generated ids, without the prompt and the end token.
    std::vector<int64_t> tokenIds;
    // Wall-clock seconds.
    double encoderSeconds = 0;
    double decoderSeconds = 0;
    double totalSeconds = 0;
};

} // namespace zerrant
