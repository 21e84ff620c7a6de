/*
 * Lists an update's token texts by copying them from its timings, so an update without timings
 * gives an empty list.
 */
#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowTranscriptionUpdate.h"

namespace zerrant {

std::vector<std::string> SlidingWindowTranscriptionUpdate::tokens() const
{
    std::vector<std::string> texts;
    texts.reserve(tokenTimings.size());
    for (const auto& timing : tokenTimings)
        texts.push_back(timing.token);
    return texts;
}

} // namespace zerrant
