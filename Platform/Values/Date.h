#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

using Date = std::chrono::system_clock::time_point;

// 2001-01-01 00:00:00 UTC, the epoch of the default JSON date encoding.
inline constexpr std::chrono::seconds kReferenceDateSinceUnixEpoch{978307200};

// Counts since an epoch, to the nanosecond. A count read and written again is
// the same double when it is the double nearest to a whole number of
// nanoseconds (0.1, 1e-9, any count of microseconds), and for every count
// over about 100 days from the epoch, where a double's steps are coarser.
// Reading needs a count whose seconds since 1970 are isRepresentableDate.
double secondsSinceReferenceDate(Date date);
Date dateFromSecondsSinceReferenceDate(double seconds);
double secondsSince1970(Date date);
Date dateFromSecondsSince1970(double seconds);
double millisecondsSince1970(Date date);
Date dateFromMillisecondsSince1970(double milliseconds);
// True when a Date holds that many seconds since 1970: a finite number within
// about 292 years of 1970. Converting any other number gives no valid Date.
bool isRepresentableDate(double secondsSince1970);

// "2024-03-05T14:07:09Z": UTC, whole seconds (fractions are dropped).
std::string formatIso8601(Date date);
// Accepts "Z" or a "+hh:mm" / "-hh:mm" offset, with optional fractional
// seconds; nullopt for text that is no date or one a Date cannot hold.
std::optional<Date> parseIso8601(std::string_view text);

} // namespace platform
