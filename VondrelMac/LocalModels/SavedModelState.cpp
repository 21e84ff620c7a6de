/*
 * Turns the saved model state into JSON and back, and keeps it in one file. write() goes through
 * toJson() and read() through fromJson(), so a key changed in one must change in the other.
 */
#include "VondrelMac/LocalModels/SavedModelState.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileError.h"
#include "Platform/Files/Folders.h"

namespace vondrel {

std::filesystem::path SavedModelState::fileURL()
{
    return platform::vondrelSupportDirectory() / "local-models-state.json";
}

platform::Json SavedModelState::toJson() const
{
    platform::Json json = platform::Json::object();
    json["downloadedIDs"] = downloadedIDs;
    platform::setOptional(json, "activeID", activeID);
    return json;
}

SavedModelState SavedModelState::fromJson(const platform::Json& json)
{
    // Checked before the lookups, so an array or a bare number ends in a JsonError, which read()
    // turns into nothing.
    if (!json.is_object())
        throw platform::JsonError("The model state is not an object.");
    return {platform::requiredValue<std::vector<std::string>>(json, "downloadedIDs"),
        platform::optionalValue<std::string>(json, "activeID")};
}

std::optional<SavedModelState> SavedModelState::read()
{
    // Only file and JSON errors count as no saved state; other exceptions reach the caller.
    try {
        return fromJson(platform::parseJson(platform::readFile(fileURL())));
    } catch (const platform::FileError&) {
    } catch (const platform::JsonError&) {
    }
    return std::nullopt;
}

void SavedModelState::write() const
{
    platform::writeFileAtomically(fileURL(), platform::writeJson(toJson()));
}

} // namespace vondrel
