#pragma once

// What the recognisers the program made did in a run, counted where it
// happens: windows encoded (an encoder wrapped around the recogniser's own)
// and decoding attempts and their steps (the scripted window filter), so
// that a floor can be measured over the same work.

#include "bench/VondrelMac/ScriptedWindowFilter.h"

#include "Quarlek/Encoding/AudioEncoding.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vondrel::bench {

// The recogniser's encoder, its runs counted.
class CountedEncoder : public quarlek::AudioEncoding {
public:
    explicit CountedEncoder(std::shared_ptr<quarlek::AudioEncoding> inner)
        : inner_(std::move(inner))
    {
    }
    std::optional<int64_t> embedSize() const override { return inner_->embedSize(); }
    std::optional<quarlek::AudioEncoderOutputType> encodeFeatures(const quarlek::FeatureExtractorOutputType& features) override
    {
        auto output = inner_->encodeFeatures(features);
        ++runs_;
        return output;
    }
    int64_t runs() const { return runs_.load(); }

private:
    std::shared_ptr<quarlek::AudioEncoding> inner_;
    std::atomic<int64_t> runs_{0};
};

struct TranscriptionCounts {
    int64_t windows = 0;  // encoded
    int64_t attempts = 0; // decodings, a window tried again at another temperature counting again
    int64_t steps = 0;    // decoder steps of the decodings (prompt, timestamps and words)
    int64_t fallbacks() const { return attempts - windows; }
};

// The counters of every recogniser the program made.
class TranscriptionCounters {
public:
    void add(std::shared_ptr<const ScriptedWindowFilter> filter, std::shared_ptr<const CountedEncoder> encoder)
    {
        std::lock_guard lock(mutex_);
        filters_.push_back(std::move(filter));
        encoders_.push_back(std::move(encoder));
    }
    TranscriptionCounts totals() const
    {
        std::lock_guard lock(mutex_);
        TranscriptionCounts counts;
        for (const auto& filter : filters_) {
            counts.attempts += filter->windows();
            counts.steps += filter->steps();
        }
        for (const auto& encoder : encoders_)
            counts.windows += encoder->runs();
        return counts;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<const ScriptedWindowFilter>> filters_;
    std::vector<std::shared_ptr<const CountedEncoder>> encoders_;
};

} // namespace vondrel::bench
