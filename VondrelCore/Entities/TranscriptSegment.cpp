/*
 * Implements one timed piece of a transcript as a set of keyed properties plus a link back to the
 * transcript. The link is the counterpart of the segments list in Transcript, and the two sides
 * carry different delete rules: removing a segment leaves the transcript in place, while removing
 * the transcript takes its segments along.
 */
#include "VondrelCore/Entities/TranscriptSegment.h"

#include "VondrelCore/Entities/Transcript.h"

namespace vondrel {

// The transcript link is not a parameter: a new segment belongs to no transcript until one is set.
// Since startSec and endSec are both doubles side by side, a call with the two swapped still
// compiles.
TranscriptSegment::TranscriptSegment(platform::Uuid id, double startSec, double endSec, std::string text,
    double confidence, int64_t speakerLocalID)
{
    initialize(Keys::id, id);
    initialize(Keys::startSec, startSec);
    initialize(Keys::endSec, endSec);
    initialize(Keys::text, text);
    initialize(Keys::confidence, confidence);
    initialize(Keys::speakerLocalID, speakerLocalID);
}

TranscriptSegment::TranscriptSegment(std::shared_ptr<BackingData> backingData)
    : Entity(std::move(backingData))
{
}

const EntityDescription& TranscriptSegment::entityDescription()
{
    // The entries follow the key numbers, 0 for id to 6 for transcript. The last one is a
    // relationship with the nullify rule, so deleting a segment clears the link and deletes
    // nothing else.
    static const EntityDescription description = describe({
        PropertyDescriptor::attribute(Keys::id),
        PropertyDescriptor::attribute(Keys::startSec),
        PropertyDescriptor::attribute(Keys::endSec),
        PropertyDescriptor::attribute(Keys::text),
        PropertyDescriptor::attribute(Keys::confidence),
        PropertyDescriptor::attribute(Keys::speakerLocalID),
        PropertyDescriptor::relationship(Keys::transcript, DeleteRule::nullify),
    });
    return description;
}

platform::Uuid TranscriptSegment::id() const { return value(Keys::id); }
void TranscriptSegment::setId(const platform::Uuid& id) { setValue(Keys::id, id); }
double TranscriptSegment::startSec() const { return value(Keys::startSec); }
void TranscriptSegment::setStartSec(double startSec) { setValue(Keys::startSec, startSec); }
double TranscriptSegment::endSec() const { return value(Keys::endSec); }
void TranscriptSegment::setEndSec(double endSec) { setValue(Keys::endSec, endSec); }
std::string TranscriptSegment::text() const { return value(Keys::text); }
void TranscriptSegment::setText(const std::string& text) { setValue(Keys::text, text); }
double TranscriptSegment::confidence() const { return value(Keys::confidence); }
void TranscriptSegment::setConfidence(double confidence) { setValue(Keys::confidence, confidence); }
int64_t TranscriptSegment::speakerLocalID() const { return value(Keys::speakerLocalID); }
void TranscriptSegment::setSpeakerLocalID(int64_t speakerLocalID) { setValue(Keys::speakerLocalID, speakerLocalID); }
std::shared_ptr<Transcript> TranscriptSegment::transcript() const { return value(Keys::transcript); }
// Takes a shared pointer, so a null one can be passed to detach the segment.
void TranscriptSegment::setTranscript(const std::shared_ptr<Transcript>& transcript)
{
    setValue(Keys::transcript, transcript);
}

} // namespace vondrel
