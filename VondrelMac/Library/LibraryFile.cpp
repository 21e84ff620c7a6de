#include "VondrelMac/Library/LibraryFile.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileError.h"
#include "Platform/Values/Json.h"

#include <algorithm>
#include <charconv>

namespace vondrel::LibraryFile {

namespace fs = std::filesystem;
using platform::Json;
using platform::Uuid;

namespace {

template <typename Value>
Json uuidKeyed(const std::map<Uuid, Value>& map)
{
    Json object = Json::object();
    for (const auto& [id, value] : map)
        object[id.toString()] = value;
    return object;
}

template <typename Value>
Json speakerKeyed(const std::map<Uuid, SpeakerMap<Value>>& map)
{
    Json object = Json::object();
    for (const auto& [id, speakers] : map) {
        Json inner = Json::object();
        for (const auto& [speaker, value] : speakers)
            inner[std::to_string(speaker)] = value;
        object[id.toString()] = std::move(inner);
    }
    return object;
}

const Json& member(const Json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end())
        throw platform::JsonError(std::string("Missing key \"") + key + "\".");
    return *it;
}

const Json* optionalMember(const Json& object, const char* key)
{
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

const Json& requireObject(const Json& json, const char* what)
{
    if (!json.is_object())
        throw platform::JsonError(std::string("Expected an object for \"") + what + "\".");
    return json;
}

// Decodes every value first (a wrong value fails the whole file), then keeps
// the entries whose key is a UUID.
template <typename Value, typename Decode>
std::map<Uuid, Value> decodeUuidKeyed(const Json& json, const char* what, Decode decodeValue)
{
    std::map<Uuid, Value> result;
    for (const auto& [key, value] : requireObject(json, what).items()) {
        Value decoded = decodeValue(value);
        if (auto id = Uuid::fromString(key))
            result[*id] = std::move(decoded);
    }
    return result;
}

template <typename Value>
std::map<Uuid, SpeakerMap<Value>> decodeSpeakerKeyed(const Json& json, const char* what)
{
    return decodeUuidKeyed<SpeakerMap<Value>>(json, what, [what](const Json& inner) {
        SpeakerMap<Value> speakers;
        for (const auto& [key, value] : requireObject(inner, what).items()) {
            Value decoded;
            if constexpr (std::is_same_v<Value, std::string>) {
                if (!value.is_string())
                    throw platform::JsonError(std::string("Expected a string in \"") + what + "\".");
                decoded = value.template get<std::string>();
            } else {
                if (!value.is_number())
                    throw platform::JsonError(std::string("Expected a number in \"") + what + "\".");
                decoded = value.template get<double>();
            }
            if (auto speaker = speakerID(key))
                speakers[*speaker] = std::move(decoded);
        }
        return speakers;
    });
}

template <typename Record>
std::vector<Record> decodeArray(const Json& json, const char* what)
{
    if (!json.is_array())
        throw platform::JsonError(std::string("Expected an array for \"") + what + "\".");
    std::vector<Record> records;
    records.reserve(json.size());
    for (const auto& element : json)
        records.push_back(element.template get<Record>());
    return records;
}

std::string stringValue(const Json& json, const char* what)
{
    if (!json.is_string())
        throw platform::JsonError(std::string("Expected a string in \"") + what + "\".");
    return json.get<std::string>();
}

} // namespace

fs::path location(const fs::path& folder)
{
    return folder / fileName;
}

std::string storedPath(const fs::path& file, const fs::path& folder)
{
    std::string prefix = folder.string();
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    const std::string path = file.string();
    if (path.compare(0, prefix.size(), prefix) == 0)
        return path.substr(prefix.size());
    return path;
}

std::optional<fs::path> resolvedPath(std::string_view stored, const fs::path& folder)
{
    if (stored.empty())
        return std::nullopt;
    if (stored.front() == '/')
        return fs::path(stored);
    const fs::path relative(stored);
    // A relative path may name subfolders of the recordings folder, never climb out of it.
    if (std::any_of(relative.begin(), relative.end(), [](const fs::path& part) { return part == ".."; }))
        return std::nullopt;
    return folder / relative;
}

bool liesInside(const fs::path& file, const fs::path& folder)
{
    std::error_code ec;
    const fs::path resolvedFile = fs::weakly_canonical(fs::absolute(file), ec);
    if (ec)
        return false;
    const fs::path resolvedFolder = fs::weakly_canonical(fs::absolute(folder), ec);
    if (ec)
        return false;
    const fs::path relative = resolvedFile.lexically_relative(resolvedFolder);
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}

std::optional<int64_t> speakerID(std::string_view key)
{
    if (key.empty())
        return std::nullopt;
    bool negative = false;
    if (key.front() == '+' || key.front() == '-') {
        negative = key.front() == '-';
        key.remove_prefix(1);
    }
    if (key.empty() || !std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Accumulate towards the negative side, which also holds the 64-bit minimum.
    int64_t value = 0;
    for (char c : key) {
        const int digit = c - '0';
        if (value < (INT64_MIN + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    if (value == INT64_MIN)
        return std::nullopt;
    return -value;
}

std::string encode(const LibraryContents& contents, const fs::path& folder)
{
    platform::ScopedDateEncoding dates(platform::DateEncoding::secondsSinceReferenceDate);
    Json json = Json::object();
    json["recordings"] = contents.recordings;
    Json urls = Json::object();
    for (const auto& [id, file] : contents.recordingURLs)
        urls[id.toString()] = storedPath(file, folder);
    json["recordingURLs"] = std::move(urls);
    json["notes"] = uuidKeyed(contents.notes);
    json["transcripts"] = uuidKeyed(contents.transcripts);
    json["speakerNames"] = speakerKeyed(contents.speakerNames);
    if (contents.personalDictionary)
        json["personalDictionary"] = *contents.personalDictionary;
    if (contents.learnedSpeakers)
        json["learnedSpeakers"] = *contents.learnedSpeakers;
    if (contents.recipes)
        json["recipes"] = *contents.recipes;
    if (contents.speakerConfidence)
        json["speakerConfidence"] = speakerKeyed(*contents.speakerConfidence);
    if (contents.folders && !contents.folders->empty())
        json["folders"] = *contents.folders;
    if (contents.folderAssignments && !contents.folderAssignments->empty()) {
        Json assignments = Json::object();
        for (const auto& [recording, folderID] : *contents.folderAssignments)
            assignments[recording.toString()] = folderID.toString();
        json["folderAssignments"] = std::move(assignments);
    }
    return platform::writeJson(json);
}

LibraryContents decode(std::string_view document, const fs::path& folder)
{
    platform::ScopedDateEncoding dates(platform::DateEncoding::secondsSinceReferenceDate);
    try {
        const Json json = platform::parseJson(document);
        requireObject(json, "the library");
        LibraryContents contents;
        contents.recordings = decodeArray<RecordingDisplay>(member(json, "recordings"), "recordings");
        for (const auto& [key, value] : requireObject(member(json, "recordingURLs"), "recordingURLs").items()) {
            const std::string stored = stringValue(value, "recordingURLs");
            auto id = Uuid::fromString(key);
            auto file = resolvedPath(stored, folder);
            if (id && file)
                contents.recordingURLs[*id] = *file;
        }
        contents.notes = decodeUuidKeyed<NotesContent>(
            member(json, "notes"), "notes", [](const Json& value) { return value.get<NotesContent>(); });
        contents.transcripts = decodeUuidKeyed<std::vector<TranscriptTurn>>(member(json, "transcripts"), "transcripts",
            [](const Json& value) { return decodeArray<TranscriptTurn>(value, "transcripts"); });
        contents.speakerNames = decodeSpeakerKeyed<std::string>(member(json, "speakerNames"), "speakerNames");

        if (const Json* value = optionalMember(json, "personalDictionary"))
            contents.personalDictionary = value->get<PersonalDictionary>();
        if (const Json* value = optionalMember(json, "learnedSpeakers"))
            contents.learnedSpeakers = decodeArray<LearnedSpeaker>(*value, "learnedSpeakers");
        if (const Json* value = optionalMember(json, "recipes"))
            contents.recipes = decodeArray<Recipe>(*value, "recipes");
        if (const Json* value = optionalMember(json, "speakerConfidence"))
            contents.speakerConfidence = decodeSpeakerKeyed<double>(*value, "speakerConfidence");
        if (const Json* value = optionalMember(json, "folders"))
            contents.folders = decodeArray<RecordingFolder>(*value, "folders");
        if (const Json* value = optionalMember(json, "folderAssignments")) {
            std::map<Uuid, Uuid> assignments;
            for (const auto& [key, folderID] : requireObject(*value, "folderAssignments").items()) {
                auto recording = Uuid::fromString(key);
                auto target = Uuid::fromString(stringValue(folderID, "folderAssignments"));
                if (recording && target)
                    assignments[*recording] = *target;
            }
            contents.folderAssignments = std::move(assignments);
        }
        return contents;
    } catch (const platform::JsonError& error) {
        throw LibraryFileError(error.what());
    } catch (const nlohmann::json::exception& error) {
        throw LibraryFileError(error.what());
    }
}

void write(const fs::path& folder, const LibraryContents& contents)
{
    const std::string document = encode(contents, folder);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        throw platform::FileError(folder, "Could not create the recordings folder (" + ec.message() + ")");
    platform::writeFileAtomically(location(folder), document);
}

std::optional<LibraryContents> read(const fs::path& folder)
{
    const fs::path file = location(folder);
    std::error_code ec;
    if (!fs::exists(file, ec))
        return std::nullopt;
    std::string document;
    try {
        document = platform::readFile(file);
    } catch (const platform::FileError& error) {
        throw LibraryFileError(error.what());
    }
    return decode(document, folder);
}

fs::path setAside(const fs::path& folder, std::chrono::system_clock::time_point now)
{
    std::string stamp = platform::formatIso8601(now);
    std::replace(stamp.begin(), stamp.end(), ':', '-');
    const std::string base = std::string(fileName) + ".unreadable-" + stamp;
    fs::path target = folder / base;
    for (int n = 2; fs::exists(target); ++n)
        target = folder / (base + "-" + std::to_string(n));
    std::error_code ec;
    fs::rename(location(folder), target, ec);
    if (ec)
        throw platform::FileError(location(folder), "Could not set the unreadable library file aside (" + ec.message() + ")");
    return target;
}

} // namespace vondrel::LibraryFile
