/*
 * Converts between JSON numbers and 32-bit floats, checking the range on the way in and keeping
 * decimals short on the way out.
 */
#include "ZerrantAudio/ASR/CustomVocabulary/VocabularyJsonNumbers.h"

#include "Platform/Values/Json.h"
#include "Platform/Values/NumberText.h"

#include <charconv>

#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace zerrant {

float float32Value(const platform::Json& json)
{
    const double value = platform::numberValue(json);
    // The negated comparison also refuses NaN, for which <= is false.
    if (!(std::abs(value) <= static_cast<double>(std::numeric_limits<float>::max())))
        platform::throwUnexpected(json, "a number within the 32-bit float range");
    return static_cast<float>(value);
}

platform::Json float32Json(float value)
{
    // Widening 0.52f directly would give about 0.51999998; parsing its shortest text gives the
    // double nearest to 0.52.
    const std::string text = platform::shortestText(value);
    double shortest = value;
    if (std::from_chars(text.data(), text.data() + text.size(), shortest).ec != std::errc())
        shortest = value;
    return platform::Json(shortest);
}

} // namespace zerrant
