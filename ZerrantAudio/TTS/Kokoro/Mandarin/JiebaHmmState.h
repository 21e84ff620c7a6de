#pragma once

#include <array>
#include <optional>

namespace zerrant {

// The segmenter's states: where a character stands in its word.
enum class JiebaHmmState : int {
    begin = 0,
    middle = 1,
    end = 2,
    single = 3
};

namespace JiebaHmmStates {

inline constexpr std::array<JiebaHmmState, 4> allCases{
    JiebaHmmState::begin, JiebaHmmState::middle, JiebaHmmState::end, JiebaHmmState::single};

constexpr std::optional<JiebaHmmState> fromRawValue(int raw)
{
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return static_cast<JiebaHmmState>(raw);
}

constexpr int rawValue(JiebaHmmState state) { return static_cast<int>(state); }

// The states that may precede each state, by raw value; the order breaks ties.
inline constexpr std::array<std::array<JiebaHmmState, 2>, 4> allowedPredecessors{{
    {JiebaHmmState::end, JiebaHmmState::single},
    {JiebaHmmState::middle, JiebaHmmState::begin},
    {JiebaHmmState::begin, JiebaHmmState::middle},
    {JiebaHmmState::single, JiebaHmmState::end},
}};

} // namespace JiebaHmmStates

} // namespace zerrant
