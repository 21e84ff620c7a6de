/*
 * Stateless helpers for comparing, checking, blending and averaging voice embeddings, and for
 * preparing new speakers. cosineDistance is the measure behind the closest-speaker search, and
 * validateEmbedding is the gate that new embeddings pass before being stored or blended. Histories
 * and profiles come in as arguments and go back as new values, so the caller decides whether to
 * keep a result. Unusable input yields an empty optional, a failure value or an infinite distance.
 */
#include "ZerrantAudio/Diarizer/SpeakerDatabase/SpeakerUtilities.h"

#include "ZerrantAudio/Diarizer/Offline/OfflineReconstruction.h"
#include "ZerrantAudio/Logging/AppLogger.h"

#include "Platform/DSP/Blas.h"
#include "Platform/Values/NumberText.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace zerrant {

namespace {

// Built on first use, so it does not depend on the initialisation order of globals in different
// source files, and then shared by the functions here.
const AppLogger& utilitiesLogger()
{
    static const AppLogger logger("SpeakerUtilities");
    return logger;
}

// The length an embedding must exceed before it is stored or blended. Scaling a nearly zero vector
// to unit length would turn noise into a voice profile.
constexpr float kMinimumMagnitude = 0.1F;

} // namespace

// The values are positional and must follow the order of the struct's fields. The two presets
// differ in the first value alone, 0.65 against 0.55.
const SpeakerUtilities::AssignmentConfig SpeakerUtilities::AssignmentConfig::standard{0.65F, 0.45F, 4.0F, 1.0F};
const SpeakerUtilities::AssignmentConfig SpeakerUtilities::AssignmentConfig::strict{0.55F, 0.45F, 4.0F, 1.0F};

// The default name reads the member through this->id because the parameter of the same name has
// already been moved from. It relies on id being initialised before name.
SpeakerUtilities::SpeakerCreationParams::SpeakerCreationParams(std::string id, std::optional<std::string> name,
    float duration, std::vector<float> embedding, platform::Date createdAt, platform::Date updatedAt)
    : id(std::move(id))
    , name(name ? std::move(*name) : "Speaker " + this->id)
    , duration(duration)
    , embedding(std::move(embedding))
    , createdAt(createdAt)
    , updatedAt(updatedAt)
{
}

// Gives 0 for the same direction, 1 for perpendicular and 2 for opposite vectors. Input that
// cannot be compared gives infinity, which loses every less-than test in the closest-speaker
// searches. For example, a dot product of 6 with squared lengths 9 and 16 gives 6 / (3 * 4) = 0.5,
// so the distance is 0.5.
float SpeakerUtilities::cosineDistance(std::span<const float> a, std::span<const float> b)
{
    constexpr float infinity = std::numeric_limits<float>::infinity();
    if (a.empty() || a.size() != b.size()) {
        utilitiesLogger().error(
            "Invalid embeddings: a.count=" + std::to_string(a.size()) + ", b.count=" + std::to_string(b.size()));
        return infinity;
    }
    const float dot = platform::blas::dot(a, b);
    const float squaresA = platform::blas::dot(a, a);
    const float squaresB = platform::blas::dot(b, b);
    // The negated comparisons also catch NaN, which would pass a test for less than or equal to
    // zero.
    if (!(squaresA > 0) || !(squaresB > 0)) {
        utilitiesLogger().warning("Zero magnitude embedding detected");
        return infinity;
    }
    // Stored embeddings are unit length: skip the roots and the division.
    const bool unitLength = std::abs(squaresA - 1) < 0.001F && std::abs(squaresB - 1) < 0.001F;
    const float similarity = unitLength ? dot : dot / (std::sqrt(squaresA) * std::sqrt(squaresB));
    // Rounding can carry the similarity slightly past -1 or 1; holding it at both ends keeps the
    // distance between 0 and 2.
    if (similarity <= -1)
        return 2;
    return 1 - std::min(similarity, 1.0F);
}

bool SpeakerUtilities::validateEmbedding(std::span<const float> embedding, float minMagnitude)
{
    if (embedding.empty()) {
        utilitiesLogger().error("Empty embedding");
        return false;
    }
    const float norm = std::sqrt(platform::blas::dot(embedding, embedding));
    // A NaN anywhere makes the norm NaN and fails this negated test. The length must exceed the
    // minimum; being equal is not enough.
    if (!(norm > minMagnitude)) {
        utilitiesLogger().warning("Low magnitude embedding: " + platform::shortestText(norm));
        return false;
    }
    // Catches infinite values, whose norm is infinite and so passes the test above.
    if (std::any_of(embedding.begin(), embedding.end(), [](float value) { return !std::isfinite(value); })) {
        utilitiesLogger().error("Embedding contains NaN or Inf");
        return false;
    }
    return true;
}

SpeakerUtilities::AssignmentDecision SpeakerUtilities::makeAssignmentDecision(
    float distance, float duration, const AssignmentConfig& config)
{
    // Not clamped: a distance above 1 gives a negative confidence.
    const float confidence = 1 - distance;
    const bool longEnoughToUpdate = duration >= config.minSpeakerDuration;
    if (distance < 0.2F)
        return {true, longEnoughToUpdate, confidence, "Very high confidence match"};
    if (distance < config.maxDistanceForAssignment && duration >= config.minSegmentDuration)
        return {true, longEnoughToUpdate && distance <= config.maxDistanceForUpdate, confidence,
            "Sufficient confidence and duration"};
    if (distance >= config.maxDistanceForAssignment)
        return {false, false, confidence, "Distance too far"};
    return {false, false, confidence, "Duration too short"};
}

std::pair<std::optional<Speaker>, float> SpeakerUtilities::findClosestSpeaker(
    std::span<const float> embedding, const std::vector<Speaker>& speakers)
{
    // A pointer into the caller's list, so just the winner is copied at the end. On equal
    // distances the earlier entry wins.
    const Speaker* closest = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (const auto& speaker : speakers) {
        const float distance = cosineDistance(embedding, speaker.currentEmbedding);
        if (distance < best) {
            best = distance;
            closest = &speaker;
        }
    }
    if (!closest)
        return {std::nullopt, best};
    return {*closest, best};
}

// Duration is checked first, then the quality of the embedding, and the first failing check
// supplies the reason. Nothing is logged for a short duration here; createSpeaker logs the
// failure.
SpeakerUtilities::SpeakerCreationResult SpeakerUtilities::prepareSpeakerCreation(const std::string& id,
    const std::optional<std::string>& name, float duration, const std::vector<float>& embedding,
    const AssignmentConfig& config)
{
    if (duration < config.minSpeakerDuration)
        return SpeakerCreationFailure{
            "Duration " + platform::shortestText(duration) + " < minimum " + platform::shortestText(config.minSpeakerDuration)};
    if (!validateEmbedding(embedding, kMinimumMagnitude))
        return SpeakerCreationFailure{"Invalid embedding: failed quality checks"};
    const auto now = std::chrono::system_clock::now();
    return SpeakerCreationParams(id, name, duration, l2Normalized(embedding), now, now);
}

std::optional<Speaker> SpeakerUtilities::createSpeaker(const std::string& id, const std::optional<std::string>& name,
    float duration, const std::vector<float>& embedding, const AssignmentConfig& config)
{
    auto result = prepareSpeakerCreation(id, name, duration, embedding, config);
    if (const auto* failure = std::get_if<SpeakerCreationFailure>(&result)) {
        utilitiesLogger().error("Failed to create speaker: " + failure->reason);
        return std::nullopt;
    }
    // prepareSpeakerCreation returns either a failure or the parameters, so with the failure ruled
    // out this access cannot throw.
    auto& params = std::get<SpeakerCreationParams>(result);
    return Speaker(params.id, params.name, params.embedding, params.duration, params.createdAt, params.updatedAt);
}

// Works on a copy of the history and returns it with a flag. With a limit of 3, adding D to A, B,
// C gives B, C, D.
std::optional<std::pair<std::vector<RawEmbedding>, bool>> SpeakerUtilities::addRawEmbedding(
    const std::vector<RawEmbedding>& history, platform::Uuid segmentId, const std::vector<float>& embedding,
    platform::Date timestamp, int64_t maxCount)
{
    if (maxCount < 1) {
        utilitiesLogger().error("Invalid history limit: " + std::to_string(maxCount));
        return std::nullopt;
    }
    if (!validateEmbedding(embedding, kMinimumMagnitude)) {
        utilitiesLogger().warning("Invalid embedding for segment " + segmentId.toString());
        return std::nullopt;
    }
    auto updated = history;
    // std::cmp_greater_equal compares the unsigned size with the signed limit by value, with no
    // sign conversion. The front entry is the oldest, since new ones are appended.
    if (std::cmp_greater_equal(updated.size(), maxCount))
        updated.erase(updated.begin());
    // Counted after the drop and before the append, so the flag is set when at least two earlier
    // entries remain beside the new one.
    const bool shouldRecalculate = updated.size() > 1;
    updated.emplace_back(segmentId, l2Normalized(embedding), timestamp);
    return std::pair{std::move(updated), shouldRecalculate};
}

std::pair<std::vector<RawEmbedding>, std::optional<RawEmbedding>> SpeakerUtilities::removeRawEmbedding(
    platform::Uuid segmentId, const std::vector<RawEmbedding>& history)
{
    auto remaining = history;
    const auto it = std::find_if(
        remaining.begin(), remaining.end(), [&](const RawEmbedding& entry) { return entry.segmentId == segmentId; });
    if (it == remaining.end())
        return {std::move(remaining), std::nullopt};
    RawEmbedding removed = std::move(*it);
    remaining.erase(it);
    return {std::move(remaining), std::move(removed)};
}

std::optional<std::vector<float>> SpeakerUtilities::updateEmbedding(
    const std::vector<float>& current, const std::vector<float>& newEmbedding, float alpha)
{
    if (current.empty() || current.size() != newEmbedding.size() || !validateEmbedding(newEmbedding, kMinimumMagnitude)) {
        utilitiesLogger().error("Invalid embeddings for update");
        return std::nullopt;
    }
    // Both sides are brought to unit length first, so alpha alone sets their weights and a louder
    // vector gains no influence. With alpha 0.9, current (1, 0) and new (0, 1) blend to (0.9,
    // 0.1), which the final scaling turns into about (0.994, 0.110).
    auto blended = l2Normalized(current);
    const auto added = l2Normalized(newEmbedding);
    for (size_t i = 0; i < blended.size(); ++i)
        blended[i] = alpha * blended[i] + (1 - alpha) * added[i];
    return l2Normalized(blended);
}

// Returns nothing for a segment that is too short or an embedding that fails the checks, so the
// caller keeps its present values.
std::optional<SpeakerUtilities::SpeakerUpdateResult> SpeakerUtilities::updateSpeakerEmbedding(
    const std::vector<float>& currentEmbedding, const std::vector<RawEmbedding>& rawEmbeddings,
    const std::vector<float>& newEmbedding, platform::Uuid segmentId, float currentDuration, float segmentDuration,
    float alpha, float minSegmentDuration)
{
    if (minSegmentDuration > segmentDuration)
        return std::nullopt;
    if (!validateEmbedding(newEmbedding, kMinimumMagnitude))
        return std::nullopt;
    const auto normalized = l2Normalized(newEmbedding);
    auto added = addRawEmbedding(rawEmbeddings, segmentId, normalized, std::chrono::system_clock::now(),
        static_cast<int64_t>(Speaker::kHistoryLimit));
    if (!added)
        return std::nullopt;
    // If the blend fails, for instance because the current embedding has another length, its field
    // is empty while the history and the duration still advance.
    return SpeakerUpdateResult{updateEmbedding(currentEmbedding, normalized, alpha), std::move(added->first),
        currentDuration + segmentDuration, added->second};
}

std::optional<std::vector<float>> SpeakerUtilities::averageEmbeddings(std::span<const std::vector<float>> embeddings)
{
    if (embeddings.empty() || embeddings.front().empty())
        return std::nullopt;
    // The first embedding sets the length and others that differ are left out. As the first one
    // always counts, the division below is never by zero.
    const size_t length = embeddings.front().size();
    std::vector<float> sum(length, 0.0F);
    size_t count = 0;
    for (const auto& embedding : embeddings) {
        if (embedding.size() != length)
            continue;
        for (size_t i = 0; i < length; ++i)
            sum[i] += embedding[i];
        ++count;
    }
    for (auto& value : sum)
        value /= static_cast<float>(count);
    return l2Normalized(sum);
}

// The profile is averaged from the entries that remain after trimming, so dropped ones have no say
// in it, while the durations are added in full. With no entries left, mainEmbedding stays empty.
std::optional<SpeakerUtilities::MergedSpeakerData> SpeakerUtilities::mergeSpeakerData(
    const std::vector<RawEmbedding>& first, const std::vector<RawEmbedding>& second, float firstDuration,
    float secondDuration, int64_t maxCount)
{
    // Checked before the cast to size_t, where a negative limit would become a huge one.
    if (maxCount < 0) {
        utilitiesLogger().error("Invalid history limit: " + std::to_string(maxCount));
        return std::nullopt;
    }
    MergedSpeakerData merged{first, std::nullopt, firstDuration + secondDuration};
    merged.rawEmbeddings.insert(merged.rawEmbeddings.end(), second.begin(), second.end());
    keepNewest(merged.rawEmbeddings, static_cast<size_t>(maxCount));
    merged.mainEmbedding = averageEmbeddings(embeddingsOf(merged.rawEmbeddings));
    return merged;
}

} // namespace zerrant
