#pragma once

#include "Platform/Values/Date.h"

#include <string>
#include <string_view>

namespace platform {

// `date` written with an ICU date pattern ("MMM d, yyyy") and locale
// ("en_US_POSIX"), in the system's time zone as it stands at the call (TZ
// is read again each time); an empty locale is the user's. Throws std::runtime_error for a pattern or
// locale ICU refuses.
std::string formatDate(Date date, std::string_view pattern, std::string_view locale);

enum class DateStyle {
    medium, // "Mar 5, 2024" in US English
    full, // "March 5, 2024" in US English (ICU's long style)
};

// `date` in a date style of `locale`, without a time, in the system's time
// zone. An empty locale is the user's (ICU's default, from the environment).
std::string formatDate(Date date, DateStyle style, std::string_view locale = {});

} // namespace platform
