#pragma once

// Shared by the recogniser's own source files only.

#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowAsrManager.h"

#include <mutex>
#include <optional>
#include <string>

namespace zerrant {

struct SlidingWindowAsrManager::UpdateRoute {
    std::mutex mutex;
    std::optional<platform::ChannelSender<SlidingWindowTranscriptionUpdate>> sender;
    uint64_t streamId = 0;
};

struct SlidingWindowAsrManager::Boosting {
    std::shared_ptr<const CtcKeywordSpotter> spotter;
    std::shared_ptr<const VocabularyRescorer> rescorer;
    CustomVocabularyContext vocabulary;
    std::optional<ContextBiasingConstants::VocabSizeConfig> sizeConfig;
    KeywordPass keywordPass;
};

namespace slidingwindow {

// The two texts with one space between, or whichever is not empty.
std::string joinedNonEmpty(const std::string& first, const std::string& second);

} // namespace slidingwindow

} // namespace zerrant
