#pragma once

#include <optional>

namespace vondrel {

// A catalogue rating; the raw values 1 to 5 follow the case order, which is
// also how ratings compare (poor lowest).
enum class ModelRating {
    poor = 1,
    fair,
    good,
    great,
    excellent
};

inline int rawValue(ModelRating rating) { return static_cast<int>(rating); }
// The rating for 1 to 5; nothing for any other value.
inline std::optional<ModelRating> modelRatingFromRawValue(int raw)
{
    if (raw < 1 || raw > 5)
        return std::nullopt;
    return static_cast<ModelRating>(raw);
}

} // namespace vondrel
