#pragma once

#include "Platform/ML/MultiArray.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace platform {
class FeatureProvider;
}

namespace zerrant::EncoderCacheManager {

// The three cache tensors of a cache-aware streaming encoder.
struct CacheConfig {
    std::vector<int64_t> channelShape; // float32
    std::vector<int64_t> timeShape;    // float32
    std::vector<int64_t> lenShape;     // int32
};

struct Caches {
    platform::MultiArray channel;
    platform::MultiArray time;
    platform::MultiArray length;
};

struct ExtractedCaches {
    std::optional<platform::MultiArray> channel;
    std::optional<platform::MultiArray> time;
    std::optional<platform::MultiArray> length;
};

// A zero-filled tensor. Throws MultiArrayError for a shape that cannot be
// allocated (a negative extent, an element count beyond memory).
platform::MultiArray createZeroArray(const std::vector<int64_t>& shape, platform::MultiArrayDataType dataType);
// Channel, time and length caches, all zero, made in that order.
Caches createInitialCaches(const CacheConfig& config);
// The three named features of a model output, each absent when the output
// has no tensor of that name.
ExtractedCaches extractCaches(const platform::FeatureProvider& output, const std::string& channelName,
    const std::string& timeName, const std::string& lenName);

// Replaces `cache` with the output's tensor of that name, when it has one.
void takeOutput(const platform::FeatureProvider& output, const std::string& name, platform::MultiArray& cache);
void takeOutput(const platform::FeatureProvider& output, const std::string& name, std::optional<platform::MultiArray>& cache);

} // namespace zerrant::EncoderCacheManager
