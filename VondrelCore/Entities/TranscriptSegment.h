/*
 * Declares one timed piece of a transcript: its time span, text, confidence and speaker number,
 * and the transcript it belongs to. The nested keys tie each property's number, name and C++ type
 * together, and the accessors use them for every read and write.
 */
#pragma once

#include "Platform/Values/Uuid.h"
#include "VondrelCore/Persistence/PersistentModel.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vondrel {

// A forward declaration is enough for a shared_ptr in a signature, and it keeps this header and
// the transcript's from including each other.
class Transcript;

// One timed piece of a transcript.
class TranscriptSegment final : public Entity<TranscriptSegment> {
public:
    static constexpr std::string_view entityName = "TranscriptSegment";

    // Each number is used once and matches the property's place in entityDescription, so a new
    // property takes the next one, 7, and is listed there last.
    struct Keys {
        static constexpr KeyPath<TranscriptSegment, platform::Uuid> id{0, "id"};
        static constexpr KeyPath<TranscriptSegment, double> startSec{1, "startSec"};
        static constexpr KeyPath<TranscriptSegment, double> endSec{2, "endSec"};
        static constexpr KeyPath<TranscriptSegment, std::string> text{3, "text"};
        static constexpr KeyPath<TranscriptSegment, double> confidence{4, "confidence"};
        // A plain number, not a relationship: it does not lead to a Speaker object by itself.
        static constexpr KeyPath<TranscriptSegment, int64_t> speakerLocalID{5, "speakerLocalID"};
        static constexpr KeyPath<TranscriptSegment, std::shared_ptr<Transcript>> transcript{6, "transcript"};
    };

    // The value constructor: the object belongs to no store until inserted.
    TranscriptSegment(platform::Uuid id, double startSec, double endSec, std::string text, double confidence,
        int64_t speakerLocalID);
    // Construction from the backing data of a stored object.
    explicit TranscriptSegment(std::shared_ptr<BackingData> backingData);

    static const EntityDescription& entityDescription();

    platform::Uuid id() const;
    void setId(const platform::Uuid& id);
    double startSec() const;
    void setStartSec(double startSec);
    double endSec() const;
    void setEndSec(double endSec);
    std::string text() const;
    void setText(const std::string& text);
    // The recogniser's confidence.
    double confidence() const;
    void setConfidence(double confidence);
    // The speaker number within the recording.
    int64_t speakerLocalID() const;
    void setSpeakerLocalID(int64_t speakerLocalID);
    std::shared_ptr<Transcript> transcript() const;
    void setTranscript(const std::shared_ptr<Transcript>& transcript);
};

} // namespace vondrel
