#pragma once

#include "ZerrantAudio/Diarizer/SpeakerDatabase/RawEmbedding.h"
#include "ZerrantAudio/Diarizer/SpeakerDatabase/Speaker.h"

#include "Platform/Values/Date.h"
#include "Platform/Values/Uuid.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zerrant {

// The stateless rules of speaker assignment. Nothing here changes its
// arguments; refusals come back as an absent result with a log line under
// "SpeakerUtilities". Safe from any thread.
struct SpeakerUtilities {
    struct AssignmentConfig {
        float maxDistanceForAssignment;
        float maxDistanceForUpdate;
        float minSpeakerDuration;
        float minSegmentDuration;

        static const AssignmentConfig standard;
        static const AssignmentConfig strict;
    };

    struct AssignmentDecision {
        bool shouldAssign;
        bool shouldUpdate;
        float confidence;
        std::string reason;
    };

    struct SpeakerCreationParams {
        std::string id;
        std::string name;
        float duration;
        std::vector<float> embedding;
        platform::Date createdAt;
        platform::Date updatedAt;

        // An absent name is "Speaker <id>".
        SpeakerCreationParams(std::string id, std::optional<std::string> name, float duration,
            std::vector<float> embedding, platform::Date createdAt, platform::Date updatedAt);
    };
    struct SpeakerCreationFailure {
        std::string reason;
    };
    using SpeakerCreationResult = std::variant<SpeakerCreationParams, SpeakerCreationFailure>;

    struct SpeakerUpdateResult {
        std::optional<std::vector<float>> updatedMainEmbedding;
        std::vector<RawEmbedding> updatedRawEmbeddings;
        float updatedDuration;
        bool shouldRecalculate;
    };

    struct MergedSpeakerData {
        std::vector<RawEmbedding> rawEmbeddings;
        std::optional<std::vector<float>> mainEmbedding;
        float duration;
    };

    SpeakerUtilities() = delete;

    // 1 − cosine similarity, 0 to 2; +infinity for empty, unequal or zero vectors.
    static float cosineDistance(std::span<const float> a, std::span<const float> b);
    // Not empty, L2 norm above minMagnitude, no infinity or NaN.
    static bool validateEmbedding(std::span<const float> embedding, float minMagnitude);
    static AssignmentDecision makeAssignmentDecision(float distance, float duration, const AssignmentConfig& config);
    // The first speaker at the smallest finite distance.
    static std::pair<std::optional<Speaker>, float> findClosestSpeaker(
        std::span<const float> embedding, const std::vector<Speaker>& speakers);
    static SpeakerCreationResult prepareSpeakerCreation(const std::string& id, const std::optional<std::string>& name,
        float duration, const std::vector<float>& embedding, const AssignmentConfig& config);
    static std::optional<Speaker> createSpeaker(const std::string& id, const std::optional<std::string>& name,
        float duration, const std::vector<float>& embedding, const AssignmentConfig& config);
    // The history with the entry appended (one oldest entry dropped at
    // maxCount) and whether the centroid should be recalculated. A maxCount
    // below 1 is refused.
    static std::optional<std::pair<std::vector<RawEmbedding>, bool>> addRawEmbedding(
        const std::vector<RawEmbedding>& history, platform::Uuid segmentId, const std::vector<float>& embedding,
        platform::Date timestamp, int64_t maxCount);
    static std::pair<std::vector<RawEmbedding>, std::optional<RawEmbedding>> removeRawEmbedding(
        platform::Uuid segmentId, const std::vector<RawEmbedding>& history);
    // Moving average alpha·current + (1 − alpha)·new of the normalised vectors, normalised.
    static std::optional<std::vector<float>> updateEmbedding(
        const std::vector<float>& current, const std::vector<float>& newEmbedding, float alpha);
    static std::optional<SpeakerUpdateResult> updateSpeakerEmbedding(const std::vector<float>& currentEmbedding,
        const std::vector<RawEmbedding>& rawEmbeddings, const std::vector<float>& newEmbedding,
        platform::Uuid segmentId, float currentDuration, float segmentDuration, float alpha, float minSegmentDuration);
    // The normalised mean of the embeddings as long as the first.
    static std::optional<std::vector<float>> averageEmbeddings(std::span<const std::vector<float>> embeddings);
    // Both histories joined, cut to the maxCount newest entries in time
    // order; a negative maxCount is refused.
    static std::optional<MergedSpeakerData> mergeSpeakerData(const std::vector<RawEmbedding>& first,
        const std::vector<RawEmbedding>& second, float firstDuration, float secondDuration, int64_t maxCount);
};

} // namespace zerrant
