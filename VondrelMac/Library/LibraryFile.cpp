#include "VondrelMac/Library/LibraryFile.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileError.h"
#include "Platform/Files/SetAside.h"
#include "Platform/Values/JsonFields.h"
#include "Platform/Values/JsonReader.h"
#include "VondrelMac/Library/LibraryEncoder.h"

#include <algorithm>
#include <charconv>

namespace vondrel::LibraryFile {

namespace fs = std::filesystem;
using platform::Json;
using platform::JsonReader;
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

const Json& requireObject(const Json& json)
{
    if (!json.is_object())
        platform::throwUnexpected(json, "an object");
    return json;
}

// The maps below read the same from a tree (the reference, and what explains
// a refusal) and from a document read in one pass (JsonReader).
template <typename F>
void forEachMember(const Json& json, F&& f)
{
    for (const auto& [key, value] : requireObject(json).items())
        f(std::string_view(key), value);
}

template <typename F>
void forEachMember(JsonReader& reader, F&& f)
{
    reader.forEachMember(f);
}

template <typename Value>
Value valueOf(const Json& json)
{
    return platform::decodeValue<Value>(json);
}

template <typename Value>
Value valueOf(JsonReader& reader)
{
    return platform::readValue<Value>(reader);
}

// Two keys for one entry (a UUID in both letter cases, a speaker as 7 and
// 007): a tree holds each key once, with its last value, and the entry takes
// the value of whichever key the tree holds last. One pass cannot know that
// order, so it refuses the file and leaves it to the tree.
template <typename Map>
void store(Map& map, typename Map::key_type key, typename Map::mapped_type value, const Json&)
{
    map[key] = std::move(value);
}

template <typename Map>
void store(Map& map, typename Map::key_type key, typename Map::mapped_type value, JsonReader&)
{
    if (!map.try_emplace(key, std::move(value)).second)
        throw platform::JsonError("Two keys for one entry.");
}

// Decodes every value first (a wrong value fails the whole file), then keeps
// the entries whose key is a UUID.
template <typename Value, typename Source>
std::map<Uuid, Value> decodeUuidKeyed(Source& source)
{
    std::map<Uuid, Value> result;
    forEachMember(source, [&](std::string_view key, auto& value) {
        auto decoded = valueOf<Value>(value);
        if (auto id = Uuid::fromString(key))
            store(result, *id, std::move(decoded), source);
    });
    return result;
}

template <typename Value, typename Source>
std::map<Uuid, SpeakerMap<Value>> decodeSpeakerKeyed(Source& source)
{
    std::map<Uuid, SpeakerMap<Value>> result;
    forEachMember(source, [&](std::string_view key, auto& inner) {
        SpeakerMap<Value> speakers;
        forEachMember(inner, [&](std::string_view speakerKey, auto& value) {
            auto decoded = valueOf<Value>(value);
            if (auto speaker = speakerID(speakerKey))
                store(speakers, *speaker, std::move(decoded), source);
        });
        if (auto id = Uuid::fromString(key))
            store(result, *id, std::move(speakers), source);
    });
    return result;
}

Json encodeAssignments(const std::map<Uuid, Uuid>& assignments)
{
    Json object = Json::object();
    for (const auto& [recording, folderID] : assignments)
        object[recording.toString()] = folderID.toString();
    return object;
}

// Entries whose recording or folder is no UUID are dropped.
template <typename Source>
std::map<Uuid, Uuid> decodeAssignments(Source& source)
{
    std::map<Uuid, Uuid> assignments;
    for (const auto& [key, folderID] : decodeUuidKeyed<std::string>(source))
        if (auto target = Uuid::fromString(folderID))
            assignments[key] = *target;
    return assignments;
}

// The keys of the file in the order they are written; audio paths are
// stored relative to `folder`.
auto libraryFields(const fs::path& folder)
{
    using platform::jsonField;
    return platform::JsonFields{
        jsonField("recordings", &LibraryContents::recordings),
        jsonField("recordingURLs", &LibraryContents::recordingURLs)
            .codedWith(
                [folder](const std::map<Uuid, fs::path>& urls) {
                    Json object = Json::object();
                    for (const auto& [id, file] : urls)
                        object[id.toString()] = storedPath(file, folder);
                    return object;
                },
                [folder](auto& source) {
                    std::map<Uuid, fs::path> urls;
                    for (const auto& [id, stored] : decodeUuidKeyed<std::string>(source))
                        if (auto file = resolvedPath(stored, folder))
                            urls[id] = *file;
                    return urls;
                }),
        jsonField("notes", &LibraryContents::notes)
            .codedWith(uuidKeyed<NotesContent>, [](auto& source) { return decodeUuidKeyed<NotesContent>(source); }),
        jsonField("transcripts", &LibraryContents::transcripts)
            .codedWith(uuidKeyed<std::vector<TranscriptTurn>>,
                [](auto& source) { return decodeUuidKeyed<std::vector<TranscriptTurn>>(source); }),
        jsonField("speakerNames", &LibraryContents::speakerNames)
            .codedWith(speakerKeyed<std::string>, [](auto& source) { return decodeSpeakerKeyed<std::string>(source); }),
        jsonField("personalDictionary", &LibraryContents::personalDictionary),
        jsonField("learnedSpeakers", &LibraryContents::learnedSpeakers),
        jsonField("recipes", &LibraryContents::recipes),
        jsonField("speakerConfidence", &LibraryContents::speakerConfidence)
            .codedWith(speakerKeyed<double>, [](auto& source) { return decodeSpeakerKeyed<double>(source); }),
        jsonField("folders", &LibraryContents::folders).omittedWhenEmpty(),
        jsonField("folderAssignments", &LibraryContents::folderAssignments)
            .codedWith(encodeAssignments, [](auto& source) { return decodeAssignments(source); })
            .omittedWhenEmpty(),
        // Added later: earlier versions read the file without it.
        jsonField("queuedImports", &LibraryContents::queuedImports).omittedWhenEmpty(),
        jsonField("speakerVoices", &LibraryContents::speakerVoices)
            .codedWith(speakerKeyed<std::vector<double>>,
                [](auto& source) { return decodeSpeakerKeyed<std::vector<double>>(source); })
            .omittedWhenEmpty(),
    };
}

// The tree explains what one pass refuses; it also reads the few files one
// pass leaves to it (a map with two keys for one entry).
LibraryContents decodePadded(std::string& document, const fs::path& folder)
{
    if (auto contents = decodeInOnePass(document, folder))
        return std::move(*contents);
    return decodeThroughTree(document, folder);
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
    Json json;
    libraryFields(folder).encode(json, contents);
    return platform::writeJson(json);
}

std::optional<LibraryContents> decodeInOnePass(std::string& document, const fs::path& folder)
{
    platform::ScopedDateEncoding dates(platform::DateEncoding::secondsSinceReferenceDate);
    try {
        LibraryContents contents;
        JsonReader::readDocument(document, [&](JsonReader& root) { libraryFields(folder).read(root, contents); });
        return contents;
    } catch (const platform::JsonError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

LibraryContents decode(std::string_view document, const fs::path& folder)
{
    std::string padded;
    padded.reserve(document.size() + JsonReader::padding);
    padded.assign(document);
    return decodePadded(padded, folder);
}

LibraryContents decodeThroughTree(std::string_view document, const fs::path& folder)
{
    platform::ScopedDateEncoding dates(platform::DateEncoding::secondsSinceReferenceDate);
    try {
        LibraryContents contents;
        libraryFields(folder).decode(platform::parseJson(document), contents);
        return contents;
    } catch (const platform::JsonError& error) {
        throw LibraryFileError(error.what());
    } catch (const nlohmann::json::exception& error) {
        throw LibraryFileError(error.what());
    }
}

void write(const fs::path& folder, const LibraryContents& contents)
{
    LibraryEncoder().writeFile(LibrarySnapshot::viewing(contents), folder);
}

std::optional<LibraryContents> read(const fs::path& folder)
{
    const fs::path file = location(folder);
    std::error_code ec;
    if (!fs::exists(file, ec))
        return std::nullopt;
    std::string document;
    try {
        document = platform::readFile(file, JsonReader::padding);
    } catch (const platform::FileError& error) {
        throw LibraryFileError(error.what());
    }
    return decodePadded(document, folder);
}

fs::path setAside(const fs::path& folder, std::chrono::system_clock::time_point now)
{
    return platform::setAsideUnreadable(location(folder), now, "library file");
}

} // namespace vondrel::LibraryFile
