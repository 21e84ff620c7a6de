/*
 * Implements a stored recording, the owner of a transcript and a note. Plain properties and links
 * alike live in the entity's backing data and are reached through Keys. The source and status pass
 * through the ValueCoding specialisations of EnumCoding.h, which must be visible here before the
 * accessors use those keys.
 */
#include "VondrelCore/Entities/Recording.h"

#include "VondrelCore/Entities/EnumCoding.h"
#include "VondrelCore/Entities/Note.h"
#include "VondrelCore/Entities/Transcript.h"

namespace vondrel {

// Fills the seven plain properties. The transcript and the note are not parameters; they are
// attached later with setTranscript() and setNote().
Recording::Recording(platform::Uuid id, std::string title, platform::Date startedAt, double duration,
    std::optional<std::filesystem::path> audioFileURL, RecordingSource source, RecordingStatus status)
{
    initialize(Keys::id, id);
    initialize(Keys::title, title);
    initialize(Keys::startedAt, startedAt);
    initialize(Keys::duration, duration);
    initialize(Keys::audioFileURL, audioFileURL);
    initialize(Keys::source, source);
    initialize(Keys::status, status);
}

Recording::Recording(std::shared_ptr<BackingData> backingData)
    : Entity(std::move(backingData))
{
}

const EntityDescription& Recording::entityDescription()
{
    // The two cascades make the recording the owner of its transcript and note. With nullify
    // instead, deleting a recording would leave both behind in the store.
    static const EntityDescription description = describe({
        PropertyDescriptor::attribute(Keys::id),
        PropertyDescriptor::attribute(Keys::title),
        PropertyDescriptor::attribute(Keys::startedAt),
        PropertyDescriptor::attribute(Keys::duration),
        PropertyDescriptor::attribute(Keys::audioFileURL),
        PropertyDescriptor::attribute(Keys::source),
        PropertyDescriptor::attribute(Keys::status),
        PropertyDescriptor::relationship(Keys::transcript, DeleteRule::cascade),
        PropertyDescriptor::relationship(Keys::note, DeleteRule::cascade),
    });
    return description;
}

platform::Uuid Recording::id() const { return value(Keys::id); }
void Recording::setId(const platform::Uuid& id) { setValue(Keys::id, id); }
std::string Recording::title() const { return value(Keys::title); }
void Recording::setTitle(const std::string& title) { setValue(Keys::title, title); }
platform::Date Recording::startedAt() const { return value(Keys::startedAt); }
void Recording::setStartedAt(const platform::Date& startedAt) { setValue(Keys::startedAt, startedAt); }
double Recording::duration() const { return value(Keys::duration); }
void Recording::setDuration(double duration) { setValue(Keys::duration, duration); }
std::optional<std::filesystem::path> Recording::audioFileURL() const { return value(Keys::audioFileURL); }
void Recording::setAudioFileURL(const std::optional<std::filesystem::path>& audioFileURL)
{
    setValue(Keys::audioFileURL, audioFileURL);
}
// A stored string that names no source decodes to RecordingSource::upload, so that result does not
// prove the string was an upload.
RecordingSource Recording::source() const { return value(Keys::source); }
void Recording::setSource(RecordingSource source) { setValue(Keys::source, source); }
// An unknown stored string decodes to RecordingStatus::incomplete, so callers need no error path
// for it.
RecordingStatus Recording::status() const { return value(Keys::status); }
void Recording::setStatus(RecordingStatus status) { setValue(Keys::status, status); }
std::shared_ptr<Transcript> Recording::transcript() const { return value(Keys::transcript); }
void Recording::setTranscript(const std::shared_ptr<Transcript>& transcript) { setValue(Keys::transcript, transcript); }
std::shared_ptr<Note> Recording::note() const { return value(Keys::note); }
// Writes only the recording's side. For the note to lead back here, Note::setRecording() has to be
// called as well.
void Recording::setNote(const std::shared_ptr<Note>& note) { setValue(Keys::note, note); }

} // namespace vondrel
