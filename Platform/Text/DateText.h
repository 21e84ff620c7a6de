#pragma once

#include "Platform/Values/Date.h"

#include <string>
#include <string_view>

namespace platform {

// `date` written with an ICU date pattern ("MMM d, yyyy") and locale
// ("en_US_POSIX"), in the system's time zone as it stands at the call (TZ
// is read again each time). Throws std::runtime_error for a pattern or
// locale ICU refuses.
std::string formatDate(Date date, std::string_view pattern, std::string_view locale);

// `date` in ICU's long date style and short time style ("March 3, 2025 at
// 3:05 PM" in en_US), for `locale` or, when it is empty, the process's
// default locale, in the system's time zone as it stands at the call.
std::string formatLongDateShortTime(Date date, std::string_view locale = {});

} // namespace platform
