/*
 * Turns a one-based speaker label into a zero-based index, so "S3" gives 2. A label it cannot read
 * gives 0, the same result as "S1".
 */
#include "ZerrantAudio/Diarizer/SpeakerLocalIndex.h"

#include <charconv>

namespace zerrant {

int64_t speakerLocalIndex(std::string_view speakerId)
{
    if (speakerId.size() < 2 || speakerId.front() != 'S')
        return 0;
    const auto digits = speakerId.substr(1);
    // Decimal digits only: from_chars alone would take a sign.
    if (digits.front() < '0' || digits.front() > '9')
        return 0;
    int64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Parsing stops at the first non-digit, so "S12x" leaves end short; a number beyond 64 bits
    // sets error.
    if (error != std::errc() || end != digits.data() + digits.size() || number <= 0)
        return 0;
    return number - 1;
}

} // namespace zerrant
