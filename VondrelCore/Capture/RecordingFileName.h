#pragma once

#include "Platform/Values/Date.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace vondrel {

// How a new recording's audio file is named: the start time in UTC with ":"
// replaced by "-", a slug of the title, ".wav".
namespace RecordingFileName {

// Long titles (a calendar event's, say) are cut to this many bytes, at a
// character boundary, so the name stays within what file systems accept.
inline constexpr size_t maximumSlugBytes = 100;

// "2024-03-14T09-05-07Z", whatever the local time zone.
std::string timeText(platform::Date startedAt);
// Lower case; the runs of letters, marks and digits joined by "-".
std::string slug(std::string_view title);

enum class Separator {
    // "-" only when the slug is not empty (the recordings folder's rule).
    beforeSlug,
    // "-" always, so an empty slug gives "…Z-.wav" (the file store's rule).
    always,
};
std::string fileName(std::string_view title, platform::Date startedAt, Separator separator);

// `path` itself for attempt 1, else its stem with "-<attempt>" appended.
// A new recording's file is created under the first of these that is free
// (WavFileWriter::Creation::uniqueName), so it never takes the name of an
// earlier one.
std::filesystem::path numbered(const std::filesystem::path& path, int attempt);

} // namespace RecordingFileName

} // namespace vondrel
