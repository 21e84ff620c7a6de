#pragma once

#include "Platform/Values/Uuid.h"
#include "VondrelCore/Persistence/PersistentModel.h"

#include <memory>
#include <optional>
#include <string>

namespace vondrel {

class Recording;
class Template;

// The notes of one recording.
class Note final : public Entity<Note> {
public:
    static constexpr std::string_view entityName = "Note";

    struct Keys {
        static constexpr KeyPath<Note, platform::Uuid> id{0, "id"};
        static constexpr KeyPath<Note, std::string> rawNotes{1, "rawNotes"};
        static constexpr KeyPath<Note, std::optional<std::string>> enhancedNotes{2, "enhancedNotes"};
        static constexpr KeyPath<Note, std::shared_ptr<Template>> noteTemplate{3, "template"};
        static constexpr KeyPath<Note, std::shared_ptr<Recording>> recording{4, "recording"};
    };

    // The value constructor: the object belongs to no store until inserted.
    Note(platform::Uuid id, std::string rawNotes, std::optional<std::string> enhancedNotes,
        std::shared_ptr<Template> noteTemplate);
    // Construction from the backing data of a stored object.
    explicit Note(std::shared_ptr<BackingData> backingData);

    static const EntityDescription& entityDescription();

    platform::Uuid id() const;
    void setId(const platform::Uuid& id);
    // As written, before enhancement.
    std::string rawNotes() const;
    void setRawNotes(const std::string& rawNotes);
    // Absent until generated.
    std::optional<std::string> enhancedNotes() const;
    void setEnhancedNotes(const std::optional<std::string>& enhancedNotes);
    // The stored property is "template", a word C++ keeps for itself.
    std::shared_ptr<Template> noteTemplate() const;
    void setNoteTemplate(const std::shared_ptr<Template>& noteTemplate);
    // Not set by the constructor, nor by Recording::setNote().
    std::shared_ptr<Recording> recording() const;
    void setRecording(const std::shared_ptr<Recording>& recording);
};

} // namespace vondrel
