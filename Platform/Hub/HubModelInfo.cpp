/*
 * Converts the Hub's answer about a repository into typed fields. The object, its file list and
 * each file name are required and throw when missing or mistyped; the other fields go through a
 * helper that treats a wrong type as absence, so a null size does not spoil the listing.
 */
#include "Platform/Hub/HubModelInfo.h"

namespace platform {

namespace {

// The type test is passed as a pointer to a Json member function and must match T, because
// get<T>() runs on its word alone.
template <typename T>
std::optional<T> valueIf(const Json& object, const char* key, bool (Json::*isType)() const)
{
    auto it = object.find(key);
    if (it == object.end() || !((*it).*isType)())
        return std::nullopt;
    return it->template get<T>();
}

} // namespace

HubModelInfo HubModelInfo::fromJson(const Json& json)
{
    if (!json.is_object())
        throw JsonError("The repository information is not a JSON object.");
    auto siblings = json.find("siblings");
    if (siblings == json.end() || !siblings->is_array())
        throw JsonError("The repository information has no file list.");

    HubModelInfo info;
    info.id = valueIf<std::string>(json, "id", &Json::is_string).value_or("");
    info.sha = valueIf<std::string>(json, "sha", &Json::is_string);
    for (const auto& entry : *siblings) {
        if (!entry.is_object() || !entry.contains("rfilename") || !entry["rfilename"].is_string())
            throw JsonError("The repository's file list holds an entry without a file name.");
        HubSibling sibling;
        sibling.path = entry["rfilename"].get<std::string>();
        sibling.size = valueIf<int64_t>(entry, "size", &Json::is_number_integer);
        sibling.blobId = valueIf<std::string>(entry, "blobId", &Json::is_string);
        if (auto lfs = entry.find("lfs"); lfs != entry.end() && lfs->is_object()) {
            sibling.lfsSha256 = valueIf<std::string>(*lfs, "sha256", &Json::is_string);
            // Tests whether a size was listed, not whether it is zero: a listed size of 0 stays,
            // and the "lfs" size fills in when the entry itself gave no integer.
            if (!sibling.size)
                sibling.size = valueIf<int64_t>(*lfs, "size", &Json::is_number_integer);
        }
        info.siblings.push_back(std::move(sibling));
    }
    info.metadata = json;
    return info;
}

} // namespace platform
