#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zerrant {

// The outcome of checking audio before diarization: valid exactly when no
// issue was found.
struct AudioValidationResult {
    bool isValid;
    float durationSeconds;
    std::vector<std::string> issues;

    AudioValidationResult(float durationSeconds, std::vector<std::string> issues)
        : isValid(issues.empty())
        , durationSeconds(durationSeconds)
        , issues(std::move(issues))
    {
    }

    bool operator==(const AudioValidationResult&) const = default;
};

} // namespace zerrant
