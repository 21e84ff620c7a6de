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
#include "Quarlek/Tokenizer/SpecialTokens.h"
#include "Quarlek/Tokenizer/WhisperTokenizer.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vondrel::bench {

// The first `count` ids, in order, of the tokens a tokenizer spells as a
// space and three or more lower-case letters: in the benchmark's own
// tokenizer exactly its words, in a downloaded one common English words, so
// that a transcript reads as words either way (and stays valid UTF-8).
inline std::vector<int64_t> scriptedWordTokens(const quarlek::WhisperTokenizer& tokenizer, size_t count)
{
    const std::string space = "\xC4\xA0"; // the byte-level alphabet's space
    std::vector<int64_t> words;
    for (int64_t id = 0; id < tokenizer.specialTokens().specialTokenBegin && words.size() < count; ++id) {
        const auto token = tokenizer.convertIdToToken(id);
        if (token && token->size() >= space.size() + 3 && token->starts_with(space)
            && std::all_of(token->begin() + static_cast<std::ptrdiff_t>(space.size()), token->end(),
                [](char c) { return c >= 'a' && c <= 'z'; }))
            words.push_back(id);
    }
    if (words.size() < count)
        throw std::runtime_error("the tokenizer has too few word tokens to script the recogniser");
    return words;
}

class ScriptedWindowFilter : public quarlek::LogitsFiltering {
public:
    // The tokenizer's special ids (an English-only or a larger model's
    // differ) and the word tokens it picks from.
    ScriptedWindowFilter(const quarlek::SpecialTokens& special, std::vector<int64_t> wordTokens, int64_t words)
        : endOfText_(special.endToken)
        , transcribe_(special.transcribeToken)
        , firstTime_(special.timeTokenBegin)
        , lastTime_(special.timeTokenBegin + 1500)
        , wordTokens_(std::move(wordTokens))
        , words_(words)
    {
        if (wordTokens_.empty())
            throw std::invalid_argument("The scripted window needs word tokens");
    }

    platform::MultiArray filterLogits(const platform::MultiArray& logits, const std::vector<int64_t>& tokens) const override
    {
        if (tokens.empty() || logits.dataType() != platform::MultiArrayDataType::float32)
            throw std::invalid_argument("The scripted window needs float32 logits after a prompt");
        const auto start = std::find(tokens.rbegin(), tokens.rend(), transcribe_);
        const auto since = static_cast<int64_t>(start - tokens.rbegin()); // tokens after the task token
        const int64_t last = tokens.back();
        ++steps_;
        // A window's steps add a token each (its first may be filtered more
        // than once): fewer tokens after the task token than the call before
        // start another window.
        if (since < lastSince_.exchange(since))
            ++started_;
        int64_t target;
        if (last == transcribe_) {
            target = firstTime_;
            ++windows_;
        } else if (last == lastTime_ || since > words_ + 1) {
            target = endOfText_;
        } else if (since > words_) {
            target = lastTime_;
        } else {
            const int64_t window = windows_.load();
            const auto count = static_cast<int64_t>(wordTokens_.size());
            target = wordTokens_[static_cast<size_t>((window * 7919 + since * 389 + since * since * 7) % count)];
        }
        static_cast<float*>(logits.dataPointer())[target] += 1000.0f;
        return logits;
    }

    // The windows it scripted so far (a window tried again counts again).
    int64_t windows() const { return started_.load(); }
    // The decoder steps it filtered: one a step of every window's decoding.
    int64_t steps() const { return steps_.load(); }

private:
    int64_t endOfText_, transcribe_, firstTime_, lastTime_;
    std::vector<int64_t> wordTokens_;
    int64_t words_;
    mutable std::atomic<int64_t> windows_{0};
    mutable std::atomic<int64_t> started_{0};
    mutable std::atomic<int64_t> lastSince_{INT64_MAX};
    mutable std::atomic<int64_t> steps_{0};
};

} // namespace vondrel::bench
