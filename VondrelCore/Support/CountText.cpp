/*
 * Joins a number and its noun; -1 takes the plural too.
 */
#include "VondrelCore/Support/CountText.h"

namespace vondrel {

std::string countText(int64_t count, std::string_view singular, std::string_view plural)
{
    return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

} // namespace vondrel
