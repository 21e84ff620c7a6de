/*
 * Implements a transcript, which links a recording to its timed segments. Plain values and
 * relationships go through the same keyed reads and writes. What sets the relationships apart is
 * their delete rule in the entity description: segments go with their transcript, while the
 * recording stays.
 */
#include "VondrelCore/Entities/Transcript.h"

#include "VondrelCore/Entities/Recording.h"
#include "VondrelCore/Entities/TranscriptSegment.h"

namespace vondrel {

// Leaves enhancedAt, segments and recording unset; callers fill them through the setters.
Transcript::Transcript(platform::Uuid id, std::optional<std::string> language)
{
    initialize(Keys::id, id);
    // Through the observed write, as a property assignment would.
    setLanguage(language);
}

Transcript::Transcript(std::shared_ptr<BackingData> backingData)
    : Entity(std::move(backingData))
{
}

const EntityDescription& Transcript::entityDescription()
{
    // A lambda runs once to build the description, because the segments entry has to be changed
    // before it is handed to describe.
    static const EntityDescription description = [] {
        auto segments = PropertyDescriptor::relationship(Keys::segments, DeleteRule::cascade);
        // A new transcript starts with an empty list of segments. The list is typed by the base
        // class PersistentModel, not by TranscriptSegment.
        segments.defaultValue = PropertyValue(std::vector<std::shared_ptr<PersistentModel>>{});
        return describe({
            PropertyDescriptor::attribute(Keys::id),
            PropertyDescriptor::attribute(Keys::language),
            PropertyDescriptor::attribute(Keys::enhancedAt),
            segments,
            PropertyDescriptor::relationship(Keys::recording, DeleteRule::nullify),
        });
    }();
    return description;
}

platform::Uuid Transcript::id() const { return value(Keys::id); }
void Transcript::setId(const platform::Uuid& id) { setValue(Keys::id, id); }
std::optional<std::string> Transcript::language() const { return value(Keys::language); }
void Transcript::setLanguage(const std::optional<std::string>& language) { setValue(Keys::language, language); }
std::optional<platform::Date> Transcript::enhancedAt() const { return value(Keys::enhancedAt); }
void Transcript::setEnhancedAt(const std::optional<platform::Date>& enhancedAt)
{
    setValue(Keys::enhancedAt, enhancedAt);
}
std::vector<std::shared_ptr<TranscriptSegment>> Transcript::segments() const { return value(Keys::segments); }
// Replaces the whole list. To add one segment, read the list, append to the copy and write it
// back.
void Transcript::setSegments(const std::vector<std::shared_ptr<TranscriptSegment>>& segments)
{
    setValue(Keys::segments, segments);
}
std::shared_ptr<Recording> Transcript::recording() const { return value(Keys::recording); }
void Transcript::setRecording(const std::shared_ptr<Recording>& recording) { setValue(Keys::recording, recording); }

} // namespace vondrel
