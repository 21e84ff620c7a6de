/*
 * Helpers around a window pass: they assemble the encoder's input, drop tokens repeated where two
 * chunks overlap, and pad audio to whole encoder frames. Merging tries the cheapest evidence of a
 * repeat first and the looser search last. The functions keep no state of their own between calls
 * beyond a shared logger.
 */
#include "ZerrantAudio/ASR/Parakeet/AsrManager.h"

#include "ZerrantAudio/ASR/StreamingAsrUtils.h"
#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/Shared/ASRConstants.h"
#include "ZerrantAudio/Shared/ASRError.h"

#include "Platform/ML/CompiledModel.h"

#include <algorithm>

namespace zerrant {

namespace {

std::string sortedNames(const platform::FeatureProvider& provider)
{
    // Sorted so that the error text does not depend on the provider's order.
    std::vector<std::string> names = provider.featureNames();
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const auto& name : names)
        joined += (joined.empty() ? "" : ", ") + name;
    return joined;
}

std::vector<std::pair<std::string, platform::FeatureValue>> allFeatures(const platform::FeatureProvider& provider)
{
    std::vector<std::pair<std::string, platform::FeatureValue>> values;
    // A name without a value is skipped rather than passed on empty.
    for (const auto& name : provider.featureNames())
        if (auto value = provider.featureValue(name))
            values.emplace_back(name, std::move(*value));
    return values;
}

const AppLogger& asrLogger()
{
    static const AppLogger logger("ASR");
    return logger;
}

} // namespace

platform::DictionaryFeatureProvider AsrManager::prepareEncoderInput(const platform::CompiledModel& model,
    const platform::FeatureProvider& primary, const platform::FeatureProvider& fallback)
{
    const auto& inputs = model.modelDescription().inputs;
    // When primary covers each declared input, all its features are passed on, including any the
    // model did not declare. Otherwise exactly the declared inputs are gathered one by one, with
    // primary preferred over fallback.
    const bool primaryHasAll = std::all_of(inputs.begin(), inputs.end(),
        [&](const platform::FeatureDescription& input) { return primary.featureValue(input.name).has_value(); });
    if (primaryHasAll)
        return platform::DictionaryFeatureProvider(allFeatures(primary));

    std::vector<std::pair<std::string, platform::FeatureValue>> values;
    for (const auto& input : inputs) {
        auto value = primary.featureValue(input.name);
        if (!value)
            value = fallback.featureValue(input.name);
        // The message lists what both providers offer, so a renamed model input can be spotted
        // from the log alone.
        if (!value)
            throw ASRError::processingFailed("Missing required encoder input: " + input.name + ". Available inputs: "
                + sortedNames(primary) + ", fallback inputs: " + sortedNames(fallback));
        values.emplace_back(input.name, std::move(*value));
    }
    return platform::DictionaryFeatureProvider(std::move(values));
}

// Returns what is left of current and how many tokens were cut from its head; the two always add
// up to the original length of current. Neither input is modified, as only the local span is
// narrowed.
std::pair<std::vector<int>, int64_t> AsrManager::mergeChunkTokens(std::span<const int> previous,
    std::span<const int> current, int64_t maxOverlap, int64_t boundarySearchFrames)
{
    int64_t removed = 0;
    // One repeated boundary token is dropped before the overlap search. With 5 among
    // boundaryTokenIds, previous [8, 5] and current [5, 9] leave [9] and a removed count of 1.
    if (!previous.empty() && !current.empty() && previous.back() == current.front()
        && std::find(boundaryTokenIds.begin(), boundaryTokenIds.end(), current.front()) != boundaryTokenIds.end()) {
        current = current.subspan(1);
        removed = 1;
    }
    const auto without = [&](int64_t head) {
        return std::vector<int>(current.begin() + head, current.end());
    };

    // An exact overlap ends the search at once, and its length is added to the boundary token
    // already cut.
    if (const auto overlap = StreamingAsrUtils::findSuffixPrefixOverlap(previous, current, maxOverlap)) {
        asrLogger().debug("Found exact suffix-prefix overlap of length " + std::to_string(overlap->length));
        return {without(overlap->length), removed + overlap->length};
    }
    // Caps the match length at 15 tokens or the size of previous: 40 previous tokens give 15, and
    // 6 give 6.
    const int64_t maxLength = std::min<int64_t>(static_cast<int64_t>(previous.size()), 15);
    if (const auto match = StreamingAsrUtils::findBoundedMatch(previous, current, maxLength, boundarySearchFrames)) {
        // Tokens before the match go as well as the match itself. A match of length 3 at index 2
        // cuts 5 tokens, or 6 with a boundary token already removed.
        const int64_t head = match->rightStartIndex + match->length;
        asrLogger().debug("Found duplicate sequence length=" + std::to_string(match->length) + " at currStart="
            + std::to_string(match->rightStartIndex) + " (boundarySearch=" + std::to_string(boundarySearchFrames) + ")");
        return {without(head), removed + head};
    }
    return {without(0), removed};
}

std::pair<std::vector<float>, int64_t> AsrManager::padAudio(std::vector<float> samples, bool toMultipleOf1280)
{
    const auto count = static_cast<int64_t>(samples.size());
    if (toMultipleOf1280) {
        const int64_t frame = ASRConstants::samplesPerEncoderFrame;
        // Integer division rounds up to a whole frame. With a frame of 1280 samples, 3000 becomes
        // (3000 + 1279) / 1280 * 1280 = 3840, while 2560 stays as it is.
        const int64_t target = (count + frame - 1) / frame * frame;
        // Padding that would exceed the model window is skipped, so the samples come back unpadded
        // with their own count.
        if (target > count && target <= ASRConstants::maxModelSamples) {
            samples.resize(static_cast<size_t>(target), 0.0F);
            return {std::move(samples), target};
        }
    }
    return {std::move(samples), count};
}

} // namespace zerrant
