#pragma once

// A logits filter that scripts each 30-s window of the recogniser computed
// from public-layout weights, as make_pipeline_models.py's wrapper scripts
// the TorchScript decoder: the decoder still computes every step, but a
// large bias picks the start time, `words` word tokens, the window's
// end time and end of text. The words vary with the window and position, so
// no two windows read alike and no quality check falls back to another
// temperature.

#include "Platform/ML/MultiArray.h"
#include "Platform/ML/MultiArrayDataType.h"
#include "Quarlek/LogitsFilters/LogitsFiltering.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace vondrel::bench {

class ScriptedWindowFilter : public quarlek::LogitsFiltering {
public:
    // The tokenizer's special ids (the recogniser's real ones) and the
    // benchmark's word tokens.
    static constexpr int64_t kEndOfText = 50257, kTranscribe = 50359, kFirstTime = 50364, kLastTime = 50364 + 1500;

    ScriptedWindowFilter(int64_t firstWord, int64_t wordCount, int64_t words)
        : firstWord_(firstWord)
        , wordCount_(wordCount)
        , words_(words)
    {
    }

    platform::MultiArray filterLogits(const platform::MultiArray& logits, const std::vector<int64_t>& tokens) const override
    {
        if (tokens.empty() || logits.dataType() != platform::MultiArrayDataType::float32)
            throw std::invalid_argument("The scripted window needs float32 logits after a prompt");
        const auto start = std::find(tokens.rbegin(), tokens.rend(), kTranscribe);
        const auto since = static_cast<int64_t>(start - tokens.rbegin()); // tokens after the task token
        const int64_t last = tokens.back();
        ++steps_;
        // A window's steps add a token each (its first may be filtered more
        // than once): fewer tokens after the task token than the call before
        // start another window.
        if (since < lastSince_.exchange(since))
            ++started_;
        int64_t target;
        if (last == kTranscribe) {
            target = kFirstTime;
            ++windows_;
        } else if (last == kLastTime || since > words_ + 1) {
            target = kEndOfText;
        } else if (since > words_) {
            target = kLastTime;
        } else {
            const int64_t window = windows_.load();
            target = firstWord_ + (window * 7919 + since * 389 + since * since * 7) % wordCount_;
        }
        static_cast<float*>(logits.dataPointer())[target] += 1000.0f;
        return logits;
    }

    // The windows it scripted so far (a window tried again counts again).
    int64_t windows() const { return started_.load(); }
    // The decoder steps it filtered: one a step of every window's decoding.
    int64_t steps() const { return steps_.load(); }

private:
    int64_t firstWord_, wordCount_, words_;
    mutable std::atomic<int64_t> windows_{0};
    mutable std::atomic<int64_t> started_{0};
    mutable std::atomic<int64_t> lastSince_{INT64_MAX};
    mutable std::atomic<int64_t> steps_{0};
};

} // namespace vondrel::bench
