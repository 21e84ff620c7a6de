#pragma once

#include "ZerrantAudio/Diarizer/SpeakerDatabase/RawEmbedding.h"

#include "Platform/Log/Logging.h"

#include <chrono>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace zerrant::testsupport {

// A fixed time, so orders and equalities of timestamps show.
inline constexpr auto kHistoryStart = std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 40));

using LogLine = std::pair<platform::LogLevel, std::string>;

// The lines one category writes while the object lives.
class CategoryLines {
public:
    explicit CategoryLines(std::string category)
        : category_(std::move(category))
    {
    }
    const std::vector<LogLine>& lines() const { return lines_; }
    void clear() { lines_.clear(); }

private:
    std::string category_;
    std::vector<LogLine> lines_;
    platform::ScopedLogSink scope_{[this](const platform::LogRecord& record) {
                                       if (record.category == category_)
                                           lines_.emplace_back(record.level, record.message);
                                   },
        platform::LogLevel::debug};
};

// A 256-value embedding at `degrees` in the plane of axes a and b (scaled),
// so distances between them are 1 − cos of the angle between.
inline std::vector<float> voice(double degrees, size_t a = 0, size_t b = 1, float scale = 1, size_t size = 256)
{
    std::vector<float> values(size, 0.0F);
    const double radians = degrees * 3.14159265358979323846 / 180;
    values[a] += scale * static_cast<float>(std::cos(radians));
    values[b] += scale * static_cast<float>(std::sin(radians));
    return values;
}

// `count` history entries along axis `axis` + i, one second apart from `start`.
inline std::vector<RawEmbedding> history(size_t count, std::chrono::system_clock::time_point start, size_t axis = 0)
{
    std::vector<RawEmbedding> entries;
    for (size_t i = 0; i < count; ++i) {
        std::vector<float> embedding(256, 0.0F);
        embedding[(axis + i) % 256] = 1;
        entries.emplace_back(platform::Uuid::random(), embedding, start + std::chrono::seconds(i));
    }
    return entries;
}

} // namespace zerrant::testsupport
