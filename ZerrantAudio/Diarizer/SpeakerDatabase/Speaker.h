#pragma once

#include "ZerrantAudio/Diarizer/SpeakerDatabase/RawEmbedding.h"

#include "Platform/Values/Date.h"
#include "Platform/Values/JsonFwd.h"
#include "Platform/Values/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zerrant {

struct SendableSpeaker;

// A known voice of the speaker database: a unit-length centroid, the history
// of segment embeddings it comes from (at most kHistoryLimit entries, in time
// order) and the totals credited to it. Equal and hashed by id alone.
class Speaker {
public:
    static constexpr size_t kHistoryLimit = 50;

    // For decoding.
    Speaker() = default;
    // An absent id is a new random UUID's text, an absent name the id; absent
    // dates are one reading of the clock. The embedding is stored normalised.
    Speaker(std::optional<std::string> id, std::optional<std::string> name, std::vector<float> currentEmbedding,
        float duration, std::optional<platform::Date> createdAt = std::nullopt,
        std::optional<platform::Date> updatedAt = std::nullopt, bool isPermanent = false);

    const std::string& id() const { return id_; }

    std::string name;
    std::vector<float> currentEmbedding;
    float duration = 0;
    platform::Date createdAt;
    platform::Date updatedAt;
    int64_t updateCount = 1;
    std::vector<RawEmbedding> rawEmbeddings;
    bool isPermanent = false;

    // Adds the segment to the history and blends it into the centroid with
    // weight 1 − alpha; an embedding with a sum of squares of 0.01 or less is
    // ignored altogether.
    void updateMainEmbedding(const std::vector<float>& embedding, platform::Uuid segmentId, float duration,
        float alpha);
    // Appends an entry (dropping the oldest at the limit) and recalculates;
    // ignored like above for a near-zero embedding.
    void addRawEmbedding(const RawEmbedding& entry);
    // Removes the first entry of the segment and recalculates.
    std::optional<RawEmbedding> removeRawEmbedding(platform::Uuid segmentId);
    // The centroid as the normalised mean of the entries as long as the
    // first; nothing changes for an empty history or an empty first entry.
    void recalculateMainEmbedding();
    // Joins the other's history, duration and update count into this speaker.
    void merge(const Speaker& other, const std::optional<std::string>& newName = std::nullopt);

    SendableSpeaker toSendable() const;

    friend bool operator==(const Speaker& a, const Speaker& b) { return a.id_ == b.id_; }

private:
    friend void from_json(const platform::Json& json, Speaker& speaker);

    std::string id_;
};

// Keys in field order, all required on reading; dates in the encoding in force.
void to_json(platform::Json& json, const Speaker& speaker);
void from_json(const platform::Json& json, Speaker& speaker);

// The sum of squares below which an embedding counts as silence.
inline constexpr float kMinimumEmbeddingEnergy = 0.01F;

} // namespace zerrant

template <>
struct std::hash<zerrant::Speaker> {
    size_t operator()(const zerrant::Speaker& speaker) const noexcept { return std::hash<std::string>{}(speaker.id()); }
};
