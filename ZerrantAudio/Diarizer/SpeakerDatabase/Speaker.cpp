/*
 * Maintains a speaker's centroid together with the history of embeddings behind it. New segments
 * pass an energy check, enter the history and trigger a recalculation of the centroid from the
 * history mean; updateMainEmbedding then blends the segment in once more by weight. Removal and
 * merging go through the same recalculation, so code that edits the history has to call it
 * afterwards. JSON reading restores the stored state without recalculating.
 */
#include "ZerrantAudio/Diarizer/SpeakerDatabase/Speaker.h"

#include "ZerrantAudio/Diarizer/Offline/OfflineReconstruction.h"
#include "ZerrantAudio/Diarizer/SpeakerDatabase/SendableSpeaker.h"
#include "ZerrantAudio/Diarizer/SpeakerDatabase/SpeakerUtilities.h"

#include "Platform/DSP/Blas.h"
#include "Platform/Values/Json.h"

#include <chrono>
#include <utility>

namespace zerrant {

namespace {

// The sum of squares is compared strictly: {0.1, 0.1} gives about 0.02 and passes, {0.05, 0.05}
// gives about 0.005 and does not.
bool carriesVoice(const std::vector<float>& embedding)
{
    // A NaN sum fails the comparison too.
    return platform::blas::dot(embedding, embedding) > kMinimumEmbeddingEnergy;
}

} // namespace

Speaker::Speaker(std::optional<std::string> id, std::optional<std::string> name, std::vector<float> currentEmbedding,
    float duration, std::optional<platform::Date> createdAt, std::optional<platform::Date> updatedAt, bool isPermanent)
    : name(name ? std::move(*name) : std::string())
    , currentEmbedding(l2Normalized(currentEmbedding))
    , duration(duration)
    , isPermanent(isPermanent)
    , id_(id ? std::move(*id) : platform::Uuid::random().toString())
{
    // This tests the parameter: moving its text out left the optional engaged. The fallback waits
    // until the body because id_ is declared after name and so is initialised later.
    if (!name)
        this->name = id_;
    const auto now = std::chrono::system_clock::now();
    this->createdAt = createdAt.value_or(now);
    this->updatedAt = updatedAt.value_or(now);
}

void Speaker::updateMainEmbedding(const std::vector<float>& embedding, platform::Uuid segmentId, float duration,
    float alpha)
{
    // Must look at the raw input, since scaling to unit length would hide how weak it was.
    if (!carriesVoice(embedding))
        return;
    const auto normalized = l2Normalized(embedding);
    // This already resets the centroid to the history mean, so the blend below starts from that
    // mean and not from the centroid before the call.
    addRawEmbedding(RawEmbedding(segmentId, normalized, std::chrono::system_clock::now()));
    // On a length mismatch the blend is skipped, yet the duration and the update are still
    // counted.
    if (currentEmbedding.size() == normalized.size()) {
        // With alpha 0.9, a component of 0.5 meeting 1.0 becomes 0.45 + 0.1 = 0.55. Blending
        // changes the vector's length, hence the normalisation afterwards.
        for (size_t i = 0; i < normalized.size(); ++i)
            currentEmbedding[i] = alpha * currentEmbedding[i] + (1 - alpha) * normalized[i];
        currentEmbedding = l2Normalized(currentEmbedding);
    }
    this->duration += duration;
    updatedAt = std::chrono::system_clock::now();
    ++updateCount;
}

void Speaker::addRawEmbedding(const RawEmbedding& entry)
{
    if (!carriesVoice(entry.embedding))
        return;
    // Makes room before appending, so a full history of 50 goes to 49 and back to 50. The front
    // entry counts as the oldest.
    if (rawEmbeddings.size() >= kHistoryLimit)
        rawEmbeddings.erase(rawEmbeddings.begin());
    rawEmbeddings.push_back(entry);
    recalculateMainEmbedding();
}

std::optional<RawEmbedding> Speaker::removeRawEmbedding(platform::Uuid segmentId)
{
    for (auto it = rawEmbeddings.begin(); it != rawEmbeddings.end(); ++it)
        if (it->segmentId == segmentId) {
            // Moved out before the erase destroys it; returning straight away also avoids using
            // the invalidated iterator. The duration and updateCount stay as credited.
            RawEmbedding removed = std::move(*it);
            rawEmbeddings.erase(it);
            recalculateMainEmbedding();
            return removed;
        }
    return std::nullopt;
}

void Speaker::recalculateMainEmbedding()
{
    // Without a mean, both the centroid and updatedAt keep their values, so removing the last
    // entry leaves the previous centroid in place.
    if (auto mean = SpeakerUtilities::averageEmbeddings(embeddingsOf(rawEmbeddings))) {
        currentEmbedding = std::move(*mean);
        updatedAt = std::chrono::system_clock::now();
    }
}

void Speaker::merge(const Speaker& other, const std::optional<std::string>& newName)
{
    rawEmbeddings.insert(rawEmbeddings.end(), other.rawEmbeddings.begin(), other.rawEmbeddings.end());
    // Trimmed before the recalculation so that dropped entries do not count in the mean: 40 and 30
    // entries make 70, of which the newest 50 remain.
    keepNewest(rawEmbeddings, kHistoryLimit);
    duration += other.duration;
    if (newName)
        name = *newName;
    recalculateMainEmbedding();
    // Set here as well because the recalculation leaves the time alone when there is no mean. The
    // id, createdAt and isPermanent remain this speaker's own.
    updatedAt = std::chrono::system_clock::now();
    updateCount += other.updateCount;
}

SendableSpeaker Speaker::toSendable() const
{
    return SendableSpeaker(*this);
}

// The keys are spelled out here and again in from_json, so a field added to one must be added to
// the other.
void to_json(platform::Json& json, const Speaker& speaker)
{
    json = platform::Json::object();
    json["id"] = speaker.id();
    json["name"] = speaker.name;
    json["currentEmbedding"] = speaker.currentEmbedding;
    json["duration"] = speaker.duration;
    json["createdAt"] = speaker.createdAt;
    json["updatedAt"] = speaker.updatedAt;
    json["updateCount"] = speaker.updateCount;
    json["rawEmbeddings"] = speaker.rawEmbeddings;
    json["isPermanent"] = speaker.isPermanent;
}

void from_json(const platform::Json& json, Speaker& speaker)
{
    using platform::requiredValue;
    if (!json.is_object())
        platform::throwUnexpected(json, "an object");
    // Assigned directly, which needs the friend declaration for id_ and skips the constructor's
    // normalisation and defaults.
    speaker.id_ = requiredValue<std::string>(json, "id");
    speaker.name = requiredValue<std::string>(json, "name");
    speaker.currentEmbedding = requiredValue<std::vector<float>>(json, "currentEmbedding");
    speaker.duration = requiredValue<float>(json, "duration");
    speaker.createdAt = requiredValue<platform::Date>(json, "createdAt");
    speaker.updatedAt = requiredValue<platform::Date>(json, "updatedAt");
    speaker.updateCount = requiredValue<int64_t>(json, "updateCount");
    speaker.rawEmbeddings = requiredValue<std::vector<RawEmbedding>>(json, "rawEmbeddings");
    speaker.isPermanent = requiredValue<bool>(json, "isPermanent");
}

} // namespace zerrant
