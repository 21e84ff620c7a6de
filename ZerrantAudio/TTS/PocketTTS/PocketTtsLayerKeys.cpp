/*
 * Works out from a model description which outputs hold each layer's cache and position.
 * discover() assigns roles by exact declared shape, then orders the cache and position names with
 * sortByNumber(), so that one index stands for the same layer in both lists. The sort keys are
 * numbers read out of the names: cacheLayerIndex() takes the counter after the prefix,
 * trailingNumber() the digits at the end. Counts are checked last, and a mismatch throws instead
 * of returning partial keys.
 */
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsLayerKeys.h"

#include "Platform/ML/ModelDescription.h"
#include "Platform/Text/UnicodeText.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace zerrant {

namespace {

const std::vector<int64_t>* declaredShape(const platform::FeatureDescription& feature)
{
    return feature.multiArrayConstraint ? &feature.multiArrayConstraint->shape : nullptr;
}

std::optional<int64_t> parseDecimal(std::string_view text, bool allowSign)
{
    if (text.empty())
        return std::nullopt;
    // from_chars accepts a leading minus but no plus, so one plus is dropped here and a second one
    // is refused below.
    std::string digits(text);
    if (allowSign && digits.front() == '+')
        digits.erase(0, 1);
    if (digits.empty() || digits.front() == '+' || (!allowSign && digits.front() == '-'))
        return std::nullopt;
    int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Stopping short of the end means stray characters, so "12a" gives none, as does a number too
    // large for int64_t.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

} // namespace

PocketTtsLayerKeysDiscoveryError PocketTtsLayerKeysDiscoveryError::shapeMismatch(const std::string& modelName, int64_t expectedLayers,
    int64_t actualCaches)
{
    return PocketTtsLayerKeysDiscoveryError(Kind::shapeMismatch, modelName,
        "PocketTTS layer-key discovery on " + modelName + ": expected " + std::to_string(expectedLayers) + " cache outputs, found "
            + std::to_string(actualCaches));
}

PocketTtsLayerKeysDiscoveryError PocketTtsLayerKeysDiscoveryError::positionMismatch(const std::string& modelName, int64_t cacheCount,
    int64_t positionCount)
{
    return PocketTtsLayerKeysDiscoveryError(Kind::positionMismatch, modelName,
        "PocketTTS layer-key discovery on " + modelName + ": " + std::to_string(cacheCount) + " cache outputs but "
            + std::to_string(positionCount) + " position outputs");
}

PocketTtsLayerKeysDiscoveryError PocketTtsLayerKeysDiscoveryError::missingFlowLMOutputs(const std::string& modelName, bool hasTransformer,
    bool hasEos)
{
    return PocketTtsLayerKeysDiscoveryError(Kind::missingFlowLMOutputs, modelName,
        "PocketTTS " + modelName + " missing flowlm outputs (transformer=" + (hasTransformer ? "true" : "false")
            + ", eos=" + (hasEos ? "true" : "false") + ")");
}

std::optional<int64_t> cacheLayerIndex(std::string_view name)
{
    constexpr std::string_view prefix = "new_cache_";
    if (!name.starts_with(prefix))
        return std::nullopt;
    const std::string_view rest = name.substr(prefix.size());
    const size_t underscore = rest.find('_');
    if (underscore == std::string_view::npos)
        return std::nullopt;
    const auto counter = parseDecimal(rest.substr(0, underscore), true);
    // The smallest int64_t is refused because subtracting 1 from it would overflow.
    if (!counter || *counter == std::numeric_limits<int64_t>::min())
        return std::nullopt;
    // Counters 1 and 2 both give layer 0, 3 and 4 give layer 1, and 11 gives layer 5.
    return (*counter - 1) / 2;
}

std::optional<int64_t> trailingNumber(std::string_view name)
{
    const auto scalars = platform::codePoints(name);
    size_t start = scalars.size();
    // The run is cut by isNumeric, but only ASCII digits are accepted below: one other numeric
    // character in the run gives none instead of a shorter number.
    while (start > 0 && platform::isNumeric(scalars[start - 1]))
        --start;
    if (start == scalars.size())
        return std::nullopt;
    std::string digits;
    for (size_t i = start; i < scalars.size(); ++i) {
        if (scalars[i] < U'0' || scalars[i] > U'9')
            return std::nullopt;
        digits.push_back(char(scalars[i]));
    }
    return parseDecimal(digits, false);
}

void sortByNumber(std::vector<std::string>& names, std::optional<int64_t> (*key)(std::string_view))
{
    std::vector<std::pair<int64_t, std::string>> keyed;
    // The key is computed before the name moves, since std::move only casts and the pair is built
    // after both arguments are evaluated. Numbers compare as integers, so 9 comes before 10, which
    // plain text order would reverse.
    for (auto& name : names)
        keyed.emplace_back(key(name).value_or(std::numeric_limits<int64_t>::max()), std::move(name));
    std::sort(keyed.begin(), keyed.end());
    names.clear();
    for (auto& entry : keyed)
        names.push_back(std::move(entry.second));
}

PocketTtsLayerKeys PocketTtsLayerKeys::discover(const platform::ModelDescription& description, bool requireFlowLMOutputs,
    int64_t expectedLayers, const std::string& modelName)
{
    static const std::vector<int64_t> cacheShape {2, 1, 512, 16, 64};
    static const std::vector<int64_t> positionShape {1};
    static const std::vector<int64_t> transformerShape {1, 1, 1024};
    static const std::vector<int64_t> eosShape {1, 1, 1};
    PocketTtsLayerKeys keys;
    std::optional<std::string> transformer;
    std::optional<std::string> eos;
    for (const auto& output : description.outputs) {
        const auto* shape = declaredShape(output);
        if (!shape)
            continue;
        // Shapes are compared whole, rank included, so a position [1] is not taken for an EOS
        // logit [1, 1, 1]. Of several transformer or EOS candidates the first is kept.
        if (*shape == cacheShape)
            keys.cacheKeys.push_back(output.name);
        else if (*shape == positionShape)
            keys.positionKeys.push_back(output.name);
        else if (*shape == transformerShape && !transformer)
            transformer = output.name;
        else if (*shape == eosShape && !eos)
            eos = output.name;
    }
    sortByNumber(keys.cacheKeys, cacheLayerIndex);
    sortByNumber(keys.positionKeys, trailingNumber);
    if (int64_t(keys.cacheKeys.size()) != expectedLayers)
        throw DiscoveryError::shapeMismatch(modelName, expectedLayers, int64_t(keys.cacheKeys.size()));
    // The cache count equals expectedLayers by this point, so expectedLayers serves as the cache
    // count in the message.
    if (int64_t(keys.positionKeys.size()) != expectedLayers)
        throw DiscoveryError::positionMismatch(modelName, expectedLayers, int64_t(keys.positionKeys.size()));
    // Without this flag both optionals stay empty, even when outputs of those shapes were found.
    if (requireFlowLMOutputs) {
        if (!transformer || !eos)
            throw DiscoveryError::missingFlowLMOutputs(modelName, transformer.has_value(), eos.has_value());
        keys.transformerOut = transformer;
        keys.eosLogit = eos;
    }
    return keys;
}

} // namespace zerrant
