/*
 * Maps voices to and from the integers and names that stand for them.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace zerrant {

// The built-in voices; the raw value indexes the constants' speaker embeddings.
enum class MagpieSpeaker : int {
    john = 0,
    sofia = 1,
    aria = 2,
    jason = 3,
    leo = 4
};

namespace MagpieSpeakers {
inline constexpr std::array<MagpieSpeaker, 5> allCases{MagpieSpeaker::john, MagpieSpeaker::sofia, MagpieSpeaker::aria,
    MagpieSpeaker::jason, MagpieSpeaker::leo};
} // namespace MagpieSpeakers

inline constexpr int rawValue(MagpieSpeaker speaker) { return static_cast<int>(speaker); }
inline constexpr std::optional<MagpieSpeaker> magpieSpeakerFromRawValue(long long raw)
{
    // The bound is the highest enum value, so it must grow with the enum; 5 yields nullopt instead
    // of an invalid voice.
    if (raw < 0 || raw > 4)
        return std::nullopt;
    return static_cast<MagpieSpeaker>(raw);
}
inline constexpr std::string_view displayName(MagpieSpeaker speaker)
{
    // Ordered by raw value: aria is 2 and reads the third name.
    constexpr std::array<std::string_view, 5> names{"John", "Sofia", "Aria", "Jason", "Leo"};
    return names[static_cast<size_t>(speaker)];
}

} // namespace zerrant
