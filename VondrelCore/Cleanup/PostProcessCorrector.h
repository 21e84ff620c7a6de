#pragma once

#include "Platform/Values/Json.h"

#include <map>
#include <string>
#include <string_view>

namespace vondrel {

// A table of literal replacements (a misheard name and its right form).
struct PostProcessCorrector {
    // Text to find -> text to put in its place.
    std::map<std::string, std::string> pairs;

    // Every pair applied, case-insensitively and literally, each on the result
    // of the one before. Longer keys go first so that a key contained in
    // another cannot break it up; keys of equal length in key order. An
    // empty key is skipped.
    std::string correct(std::string_view text) const;

    friend bool operator==(const PostProcessCorrector&, const PostProcessCorrector&) = default;
};

// {"pairs": {"find": "replace", ...}}; "pairs" is required.
void to_json(platform::Json& json, const PostProcessCorrector& corrector);
void from_json(const platform::Json& json, PostProcessCorrector& corrector);

} // namespace vondrel
