/*
 * Declares the stored recording: its typed keys, its two ways of being constructed and its
 * accessors. Each accessor pair works on one entry of Keys, so the class has no data members of
 * its own. New recordings come from the value constructor, stored ones from their backing data.
 */
#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Uuid.h"
#include "VondrelCore/Entities/RecordingStatus.h"
#include "VondrelCore/Persistence/PersistentModel.h"
#include "VondrelCore/Records/RecordingSource.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vondrel {

// Forward declarations suffice for the shared pointers below, and they avoid an include cycle,
// since Note refers back to Recording.
class Note;
class Transcript;

// One recorded or imported meeting.
class Recording final : public Entity<Recording> {
public:
    static constexpr std::string_view entityName = "Recording";

    // Each key ties a value type to an index and a stored name. The indexes run from 0 to 8
    // without gaps, in the order entityDescription() lists them, so a next property would take 9
    // and also need an entry there.
    struct Keys {
        static constexpr KeyPath<Recording, platform::Uuid> id{0, "id"};
        static constexpr KeyPath<Recording, std::string> title{1, "title"};
        static constexpr KeyPath<Recording, platform::Date> startedAt{2, "startedAt"};
        static constexpr KeyPath<Recording, double> duration{3, "duration"};
        // The optional separates having no audio file from having a path.
        static constexpr KeyPath<Recording, std::optional<std::filesystem::path>> audioFileURL{4, "audioFileURL"};
        static constexpr KeyPath<Recording, RecordingSource> source{5, "source"};
        static constexpr KeyPath<Recording, RecordingStatus> status{6, "status"};
        // This key and the next hold links to other entities, described as relationships and not
        // as attributes.
        static constexpr KeyPath<Recording, std::shared_ptr<Transcript>> transcript{7, "transcript"};
        static constexpr KeyPath<Recording, std::shared_ptr<Note>> note{8, "note"};
    };

    // The value constructor: the object belongs to no store until inserted.
    Recording(platform::Uuid id, std::string title, platform::Date startedAt, double duration,
        std::optional<std::filesystem::path> audioFileURL, RecordingSource source, RecordingStatus status);
    // Construction from the backing data of a stored object.
    explicit Recording(std::shared_ptr<BackingData> backingData);

    static const EntityDescription& entityDescription();

    platform::Uuid id() const;
    void setId(const platform::Uuid& id);
    std::string title() const;
    void setTitle(const std::string& title);
    platform::Date startedAt() const;
    void setStartedAt(const platform::Date& startedAt);
    // Seconds.
    double duration() const;
    void setDuration(double duration);
    std::optional<std::filesystem::path> audioFileURL() const;
    void setAudioFileURL(const std::optional<std::filesystem::path>& audioFileURL);
    // Stored as its raw value.
    RecordingSource source() const;
    void setSource(RecordingSource source);
    // Stored as its raw value.
    RecordingStatus status() const;
    void setStatus(RecordingStatus status);
    // Deleting the recording deletes it.
    std::shared_ptr<Transcript> transcript() const;
    // Replaces the link as a whole; a null pointer means no transcript.
    void setTranscript(const std::shared_ptr<Transcript>& transcript);
    // Deleting the recording deletes it.
    std::shared_ptr<Note> note() const;
    void setNote(const std::shared_ptr<Note>& note);
};

} // namespace vondrel
