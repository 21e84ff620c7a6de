#pragma once

#include "Platform/Values/Date.h"

#include <string>
#include <string_view>

namespace platform {

// `date` as seen from `now` in the largest calendar unit that separates them
// (years down to seconds, counted in the system's time zone), with unit names
// written out and named days where the language has them: "now",
// "1 hour ago", "yesterday", "3 days ago", "tomorrow" in US English. An
// empty locale is the user's. Throws std::runtime_error for a locale ICU refuses.
std::string relativeDateText(Date date, Date now, std::string_view locale = {});

} // namespace platform
