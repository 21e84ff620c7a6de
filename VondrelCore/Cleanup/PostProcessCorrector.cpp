/*
 * Applies the replacement table to a text by ordering the keys and running one regex pass per key
 * over the growing result. A replacement can therefore be changed again by a later, shorter key.
 */
#include "VondrelCore/Cleanup/PostProcessCorrector.h"

#include "Platform/Text/Regex.h"
#include "Platform/Values/JsonFields.h"

#include <algorithm>
#include <vector>

namespace vondrel {

using platform::Regex;

std::string PostProcessCorrector::correct(std::string_view text) const
{
    // Pointers into the map avoid copying the strings; they stay valid because nothing changes
    // `pairs` during the call.
    std::vector<const std::pair<const std::string, std::string>*> ordered;
    for (const auto& pair : pairs) {
        if (!pair.first.empty())
            ordered.push_back(&pair);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
        [](const auto* a, const auto* b) { return a->first.size() > b->first.size(); });

    std::string result(text);
    for (const auto* pair : ordered) {
        auto regex = Regex::compile(pair->first, {.caseInsensitive = true, .literal = true});
        // Escaping the template makes a replacement such as "$1" appear as written instead of
        // being read as a group reference.
        if (regex)
            result = regex->replaceAll(result, Regex::escapedTemplate(pair->second));
    }
    return result;
}

namespace {

constexpr platform::JsonFields kPostProcessCorrectorFields{platform::jsonField("pairs", &PostProcessCorrector::pairs)};

} // namespace

void to_json(platform::Json& json, const PostProcessCorrector& corrector) { kPostProcessCorrectorFields.encode(json, corrector); }

void from_json(const platform::Json& json, PostProcessCorrector& corrector) { kPostProcessCorrectorFields.decode(json, corrector); }

} // namespace vondrel
