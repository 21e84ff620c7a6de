#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Uuid.h"
#include "VondrelCore/Persistence/PersistentModel.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondrel {

class Recording;
class TranscriptSegment;

// The timed text of one recording.
class Transcript final : public Entity<Transcript> {
public:
    static constexpr std::string_view entityName = "Transcript";

    struct Keys {
        static constexpr KeyPath<Transcript, platform::Uuid> id{0, "id"};
        static constexpr KeyPath<Transcript, std::optional<std::string>> language{1, "language"};
        static constexpr KeyPath<Transcript, std::optional<platform::Date>> enhancedAt{2, "enhancedAt"};
        static constexpr KeyPath<Transcript, std::vector<std::shared_ptr<TranscriptSegment>>> segments{3, "segments"};
        static constexpr KeyPath<Transcript, std::shared_ptr<Recording>> recording{4, "recording"};
    };

    // The value constructor: the object belongs to no store until inserted.
    Transcript(platform::Uuid id, std::optional<std::string> language);
    // Construction from the backing data of a stored object.
    explicit Transcript(std::shared_ptr<BackingData> backingData);

    static const EntityDescription& entityDescription();

    platform::Uuid id() const;
    void setId(const platform::Uuid& id);
    std::optional<std::string> language() const;
    void setLanguage(const std::optional<std::string>& language);
    std::optional<platform::Date> enhancedAt() const;
    void setEnhancedAt(const std::optional<platform::Date>& enhancedAt);
    // Deleting the transcript deletes them; read and written as a whole.
    std::vector<std::shared_ptr<TranscriptSegment>> segments() const;
    void setSegments(const std::vector<std::shared_ptr<TranscriptSegment>>& segments);
    std::shared_ptr<Recording> recording() const;
    void setRecording(const std::shared_ptr<Recording>& recording);
};

} // namespace vondrel
