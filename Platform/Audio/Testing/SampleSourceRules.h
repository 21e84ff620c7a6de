#pragma once

#include "Platform/Audio/AudioSampleSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::testsupport {

// The copy rules every sample source keeps, checked on one that holds
// 0, 1, …, 99: clipped ranges, reads past the end, empty and negative counts,
// and a destination left as it was beyond what was written.
inline void expectSampleSourceCopyRules(const AudioSampleSource& source, const std::string& name)
{
    ASSERT_EQ(source.sampleCount(), 100) << name;
    struct Case {
        int64_t offset, count;
        int64_t firstValue; // value at position 0, −1 when nothing is written
        int64_t written;
    };
    const Case cases[] = {{-5, 10, 0, 10}, {80, 50, 80, 20}, {100, 5, -1, 0}, {150, 5, -1, 0}, {3, 0, -1, 0},
        {0, 100, 0, 100}, {10, -2, -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(name + " " + std::to_string(c.offset) + " " + std::to_string(c.count));
        std::vector<float> destination(120, -7.0f);
        source.copySamples(destination.data(), c.offset, c.count);
        for (int64_t i = 0; i < c.written; ++i)
            ASSERT_EQ(destination[static_cast<size_t>(i)], static_cast<float>(c.firstValue + i));
        for (size_t i = static_cast<size_t>(c.written); i < destination.size(); ++i)
            ASSERT_EQ(destination[i], -7.0f) << i;
    }
}

} // namespace platform::testsupport
