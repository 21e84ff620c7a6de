/*
 * Implements a stored note, with its texts and its links to a template and a recording held in the
 * entity's backing data. The value constructor fills everything but the recording, which is linked
 * afterwards through setRecording(). Recording holds its own link in the other direction under a
 * separate key.
 */
#include "VondrelCore/Entities/Note.h"

#include "VondrelCore/Entities/Recording.h"
#include "VondrelCore/Entities/Template.h"

namespace vondrel {

Note::Note(platform::Uuid id, std::string rawNotes, std::optional<std::string> enhancedNotes,
    std::shared_ptr<Template> noteTemplate)
{
    initialize(Keys::id, id);
    initialize(Keys::rawNotes, rawNotes);
    initialize(Keys::enhancedNotes, enhancedNotes);
    initialize(Keys::noteTemplate, noteTemplate);
}

Note::Note(std::shared_ptr<BackingData> backingData)
    : Entity(std::move(backingData))
{
}

const EntityDescription& Note::entityDescription()
{
    // Both links use nullify, so deleting a note deletes neither its template nor its recording.
    // The opposite direction differs: Recording::note is a cascade, so the note goes with its
    // recording.
    static const EntityDescription description = describe({
        PropertyDescriptor::attribute(Keys::id),
        PropertyDescriptor::attribute(Keys::rawNotes),
        PropertyDescriptor::attribute(Keys::enhancedNotes),
        PropertyDescriptor::relationship(Keys::noteTemplate, DeleteRule::nullify),
        PropertyDescriptor::relationship(Keys::recording, DeleteRule::nullify),
    });
    return description;
}

platform::Uuid Note::id() const { return value(Keys::id); }
void Note::setId(const platform::Uuid& id) { setValue(Keys::id, id); }
std::string Note::rawNotes() const { return value(Keys::rawNotes); }
void Note::setRawNotes(const std::string& rawNotes) { setValue(Keys::rawNotes, rawNotes); }
std::optional<std::string> Note::enhancedNotes() const { return value(Keys::enhancedNotes); }
// Passing an empty optional takes the note back to the state before generation; rawNotes is not
// touched.
void Note::setEnhancedNotes(const std::optional<std::string>& enhancedNotes)
{
    setValue(Keys::enhancedNotes, enhancedNotes);
}
std::shared_ptr<Template> Note::noteTemplate() const { return value(Keys::noteTemplate); }
void Note::setNoteTemplate(const std::shared_ptr<Template>& noteTemplate)
{
    setValue(Keys::noteTemplate, noteTemplate);
}
std::shared_ptr<Recording> Note::recording() const { return value(Keys::recording); }
void Note::setRecording(const std::shared_ptr<Recording>& recording) { setValue(Keys::recording, recording); }

} // namespace vondrel
