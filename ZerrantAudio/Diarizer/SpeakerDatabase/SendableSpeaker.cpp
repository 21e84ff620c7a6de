/*
 * Turns a Speaker into a value copy with an integer id, so later changes to the speaker do not
 * reach the snapshot.
 */
#include "ZerrantAudio/Diarizer/SpeakerDatabase/SendableSpeaker.h"

#include "ZerrantAudio/Diarizer/SpeakerDatabase/Speaker.h"
#include "ZerrantAudio/Text/DecimalInteger.h"

#include <limits>
#include <utility>

namespace zerrant {

namespace {

// "42" becomes 42, while a text that is no decimal integer goes through the hash, where the mask
// clears the sign bit.
int64_t snapshotId(const std::string& id)
{
    if (const auto value = decimalInteger(id))
        return *value;
    // Masking, not abs(): the absolute value of the smallest integer overflows.
    return static_cast<int64_t>(std::hash<std::string>{}(id) & static_cast<size_t>(std::numeric_limits<int64_t>::max()));
}

} // namespace

SendableSpeaker::SendableSpeaker(int64_t id, std::string name, float duration, std::vector<float> mainEmbedding,
    platform::Date createdAt, platform::Date updatedAt)
    : id(id)
    , name(std::move(name))
    , duration(duration)
    , mainEmbedding(std::move(mainEmbedding))
    , createdAt(createdAt)
    , updatedAt(updatedAt)
{
}

SendableSpeaker::SendableSpeaker(const Speaker& speaker)
    : SendableSpeaker(snapshotId(speaker.id()), speaker.name, speaker.duration, speaker.currentEmbedding,
        speaker.createdAt, speaker.updatedAt)
{
}

// The name is checked at each call, so an empty name with id 7 gives "Speaker #7" without being
// stored.
std::string SendableSpeaker::displayName() const
{
    return name.empty() ? "Speaker #" + std::to_string(id) : name;
}

} // namespace zerrant
