/*
 * Turns the decoder's parallel arrays into timed text pieces and reduces token confidences to one
 * score. Timings are built by zipping the arrays into records, sorting those by encoder frame and
 * converting frames to seconds. The functions work only from their arguments and constants, apart
 * from one logged warning.
 */
#include "ZerrantAudio/ASR/Parakeet/AsrManager.h"

#include "ZerrantAudio/ASR/PieceText.h"
#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/Shared/ASRConstants.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string>
#include <string_view>

namespace zerrant {

namespace {

// Keeps the values of one token together, so that sorting by timestamp cannot separate an id from
// its confidence or duration.
struct DecodedToken {
    int token;
    int timestamp;
    float confidence;
    int duration;
};

} // namespace

std::string AsrManager::tokenText(int tokenId, const AsrVocabulary& vocabulary)
{
    // An id the vocabulary lacks stays visible as a placeholder: 42 becomes "token_42".
    const auto found = vocabulary.find(tokenId);
    if (found == vocabulary.end())
        return "token_" + std::to_string(tokenId);
    return wordStartsAsSpaces(found->second);
}

std::vector<TokenTiming> AsrManager::createTokenTimings(std::span<const int> tokenIds, std::span<const int> frameIndices,
    std::span<const float> confidences, std::span<const int> durations,
    const AsrVocabulary& vocabulary)
{
    // Frames and confidences must match the ids in number, or no timings are made. Durations may
    // differ: a shorter list cuts the result to its length, and an empty one means none were
    // given.
    if (tokenIds.empty() || frameIndices.size() != tokenIds.size() || confidences.size() != tokenIds.size())
        return {};
    const bool durationsGiven = !durations.empty();
    const size_t count = durationsGiven ? std::min(tokenIds.size(), durations.size()) : tokenIds.size();

    std::vector<DecodedToken> tokens;
    tokens.reserve(count);
    for (size_t i = 0; i < count; ++i)
        tokens.push_back({tokenIds[i], frameIndices[i], confidences[i], durationsGiven ? durations[i] : 0});
    // Stable, so tokens on the same frame keep the order they were decoded in.
    std::stable_sort(tokens.begin(), tokens.end(),
        [](const DecodedToken& a, const DecodedToken& b) { return a.timestamp < b.timestamp; });

    const double frame = ASRConstants::secondsPerEncoderFrame;
    std::vector<TokenTiming> timings;
    timings.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const DecodedToken& token = tokens[i];
        const double start = token.timestamp * frame;
        // One frame is the shortest span. Starting at frame 10, a duration of 2 ends at frame 12;
        // without a duration, a next token at frame 13 ends it there, and one also at frame 10
        // leaves the end at 11.
        double end = start + frame;
        if (durationsGiven && token.duration >= 1)
            end = start + token.duration * frame;
        else if (i + 1 < count)
            end = std::max(tokens[i + 1].timestamp * frame, start + frame);
        timings.push_back({tokenText(token.token, vocabulary), token.token, start, end, token.confidence});
    }
    return timings;
}

float AsrManager::calculateConfidence(int64_t tokenCount, bool isEmpty, std::span<const float> tokenConfidences)
{
    // Empty text scores the same 0.1 that is the floor for a mean; a count that does not match the
    // tokens scores a neutral 0.5.
    if (isEmpty)
        return 0.1F;
    if (tokenConfidences.empty() || static_cast<int64_t>(tokenConfidences.size()) != tokenCount) {
        static const AppLogger logger("ASR");
        logger.warning("Expected token confidences but got none - this should not happen");
        return 0.5F;
    }
    const float sum = std::accumulate(tokenConfidences.begin(), tokenConfidences.end(), 0.0F);
    const float mean = sum / static_cast<float>(tokenConfidences.size());
    // Written so that NaN falls to the floor too.
    return mean >= 0.1F ? std::min(mean, 1.0F) : 0.1F;
}

} // namespace zerrant
