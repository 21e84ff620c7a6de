#include "VondrelMac/Library/LibraryEncoder.h"

#include "Platform/Files/FileError.h"
#include "Platform/Files/ReplacementFile.h"
#include "Platform/Values/JsonFields.h"
#include "VondrelMac/Library/LibraryFile.h"

namespace vondrel {

namespace fs = std::filesystem;
using platform::Uuid;

namespace {

// What the sink receives at once: large enough to keep writes few.
constexpr size_t kWriteChunk = size_t(1) << 20;

template <typename Value>
void appendSpeakerMap(std::string& out, const SpeakerMap<Value>& speakers)
{
    out += '{';
    bool first = true;
    for (const auto& [speaker, value] : speakers) {
        if (!first)
            out += ',';
        first = false;
        out += '"';
        platform::appendJsonInteger(out, speaker);
        out += "\":";
        platform::detail::appendValue(out, value);
    }
    out += '}';
}

template <typename Value>
void appendPlain(std::string& out, const Value& value)
{
    platform::detail::appendValue(out, value);
}

// Emits `"key":` and the part, with a comma before every key but the first.
class Document {
public:
    explicit Document(const LibraryEncoder::Sink& sink)
        : sink_(sink)
    {
        buffer_.reserve(kWriteChunk + 4096);
        buffer_ += '{';
    }

    void key(const char* name)
    {
        if (!first_)
            buffer_ += ',';
        first_ = false;
        platform::appendJsonString(buffer_, name);
        buffer_ += ':';
    }

    void append(std::string_view text)
    {
        if (text.size() >= kWriteChunk) {
            flush();
            sink_(text);
            return;
        }
        buffer_ += text;
        if (buffer_.size() >= kWriteChunk)
            flush();
    }

    void finish()
    {
        buffer_ += '}';
        flush();
    }

private:
    void flush()
    {
        if (!buffer_.empty())
            sink_(buffer_);
        buffer_.clear();
    }

    const LibraryEncoder::Sink& sink_;
    std::string buffer_;
    bool first_ = true;
};

} // namespace

template <typename Value, typename Append, typename Take>
void LibraryEncoder::update(
    KeyedPart<Value>& part, const std::shared_ptr<const std::map<Uuid, Value>>& source, Append append, Take take)
{
    if (part.source == source) {
        for (const auto& [id, entry] : part.entries)
            take(entry);
        return;
    }
    std::map<Uuid, std::string> entries;
    // Kept entries move over; a failure part-way leaves nothing kept.
    struct Reset {
        KeyedPart<Value>& part;
        bool done = false;
        ~Reset()
        {
            if (!done)
                part = {};
        }
    } reset{part};
    for (const auto& [id, value] : *source) {
        if (part.source) {
            const auto before = part.source->find(id);
            const auto kept = part.entries.find(id);
            if (before != part.source->end() && kept != part.entries.end() && before->second == value) {
                take(entries.emplace_hint(entries.end(), id, std::move(kept->second))->second);
                continue;
            }
        }
        std::string entry;
        platform::detail::appendValue(entry, id);
        entry += ':';
        append(entry, value);
        take(entries.emplace_hint(entries.end(), id, std::move(entry))->second);
    }
    part.entries = std::move(entries);
    part.source = source;
    reset.done = true;
}

template <typename Part, typename Append>
void LibraryEncoder::update(WholePart& part, const std::shared_ptr<const Part>& source, Append append)
{
    if (part.present && part.source == source)
        return;
    std::string text;
    if (source)
        append(text, *source);
    part.text = std::move(text);
    part.source = source;
    part.present = true;
}

void LibraryEncoder::write(const LibrarySnapshot& snapshot, const fs::path& folder, const Sink& sink)
{
    if (folder != folder_) {
        // Audio paths are stored relative to the folder.
        recordingURLs_ = {};
        folder_ = folder;
    }
    platform::ScopedDateEncoding dates(platform::DateEncoding::secondsSinceReferenceDate);
    // Each part goes out as it is brought up to date, entry by entry, so that
    // the start of the document is on its way to the disk while the rest is
    // still being encoded.
    Document document(sink);
    const auto whole = [&document](const char* name, const WholePart& part) {
        if (part.text.empty())
            return;
        document.key(name);
        document.append(part.text);
    };
    const auto keyed = [&document](const char* name, auto& part, const auto& source, auto append) {
        document.key(name);
        document.append("{");
        bool first = true;
        update(part, source, append, [&](const std::string& entry) {
            if (!first)
                document.append(",");
            first = false;
            document.append(entry);
        });
        document.append("}");
    };
    update(recordings_, snapshot.recordings, appendPlain<std::vector<RecordingDisplay>>);
    whole("recordings", recordings_);
    keyed("recordingURLs", recordingURLs_, snapshot.recordingURLs, [&folder](std::string& out, const fs::path& file) {
        platform::appendJsonString(out, LibraryFile::storedPath(file, folder));
    });
    keyed("notes", notes_, snapshot.notes, appendPlain<NotesContent>);
    keyed("transcripts", transcripts_, snapshot.transcripts, appendPlain<std::vector<TranscriptTurn>>);
    keyed("speakerNames", speakerNames_, snapshot.speakerNames, appendSpeakerMap<std::string>);
    update(personalDictionary_, snapshot.personalDictionary, [](std::string& out, const PersonalDictionary& value) {
        out += platform::writeJson(platform::Json(value));
    });
    whole("personalDictionary", personalDictionary_);
    update(learnedSpeakers_, snapshot.learnedSpeakers, appendPlain<std::vector<LearnedSpeaker>>);
    whole("learnedSpeakers", learnedSpeakers_);
    update(recipes_, snapshot.recipes, appendPlain<std::vector<Recipe>>);
    whole("recipes", recipes_);
    if (snapshot.speakerConfidence)
        keyed("speakerConfidence", speakerConfidence_, snapshot.speakerConfidence, appendSpeakerMap<double>);
    else
        speakerConfidence_ = {};
    update(folders_, snapshot.folders, [](std::string& out, const std::vector<RecordingFolder>& folders) {
        if (!folders.empty())
            appendPlain(out, folders);
    });
    whole("folders", folders_);
    update(folderAssignments_, snapshot.folderAssignments, [](std::string& out, const std::map<Uuid, Uuid>& map) {
        if (map.empty())
            return;
        out += '{';
        bool first = true;
        for (const auto& [recording, folderID] : map) {
            if (!first)
                out += ',';
            first = false;
            platform::detail::appendValue(out, recording);
            out += ':';
            platform::detail::appendValue(out, folderID);
        }
        out += '}';
    });
    whole("folderAssignments", folderAssignments_);
    update(queuedImports_, snapshot.queuedImports, [](std::string& out, const std::vector<QueuedImport>& queued) {
        if (!queued.empty())
            appendPlain(out, queued);
    });
    whole("queuedImports", queuedImports_);
    if (snapshot.speakerVoices && !snapshot.speakerVoices->empty())
        keyed("speakerVoices", speakerVoices_, snapshot.speakerVoices, appendSpeakerMap<std::vector<double>>);
    else
        speakerVoices_ = {};
    document.finish();
}

std::string LibraryEncoder::encode(const LibrarySnapshot& snapshot, const fs::path& folder)
{
    std::string document;
    write(snapshot, folder, [&document](std::string_view piece) { document += piece; });
    return document;
}

void LibraryEncoder::writeFile(const LibrarySnapshot& snapshot, const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        throw platform::FileError(folder, "Could not create the recordings folder (" + ec.message() + ")");
    platform::ReplacementFile file(LibraryFile::location(folder));
    write(snapshot, folder, [&file](std::string_view piece) { file.write(piece); });
    file.commit();
}

} // namespace vondrel
