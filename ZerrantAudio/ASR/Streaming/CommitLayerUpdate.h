#pragma once

#include "ZerrantAudio/ASR/Streaming/CommitReason.h"

#include <chrono>
#include <optional>
#include <string>

namespace zerrant {

// What a commit layer reports after each change.
struct CommitLayerUpdate {
    std::string committedText;
    std::string ghostText;
    // What to show: the committed text directly followed by the ghost text.
    std::string totalText;
    // Absent when this operation committed nothing by a mark or a commit.
    std::optional<CommitReason> lastCommitReason;
    std::chrono::system_clock::time_point timestamp;

    friend bool operator==(const CommitLayerUpdate&, const CommitLayerUpdate&) = default;
};

} // namespace zerrant
