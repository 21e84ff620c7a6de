#pragma once

#include "Platform/Values/Date.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zerrant {

class Speaker;

// A read-only snapshot of a Speaker for callers outside the database, with
// an integer id. Equal when id and name are; hashed by id.
struct SendableSpeaker {
    int64_t id = 0;
    std::string name;
    float duration = 0;
    std::vector<float> mainEmbedding;
    platform::Date createdAt;
    platform::Date updatedAt;

    SendableSpeaker(int64_t id, std::string name, float duration, std::vector<float> mainEmbedding,
        platform::Date createdAt, platform::Date updatedAt);
    // The id is the speaker's when it reads as a decimal integer, else a
    // non-negative hash of it (not stable across runs).
    explicit SendableSpeaker(const Speaker& speaker);

    // The name, or "Speaker #<id>" when it is empty.
    std::string displayName() const;

    friend bool operator==(const SendableSpeaker& a, const SendableSpeaker& b)
    {
        return a.id == b.id && a.name == b.name;
    }
};

} // namespace zerrant

template <>
struct std::hash<zerrant::SendableSpeaker> {
    size_t operator()(const zerrant::SendableSpeaker& speaker) const noexcept
    {
        return std::hash<int64_t>{}(speaker.id);
    }
};
