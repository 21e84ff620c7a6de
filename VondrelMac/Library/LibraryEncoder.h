#pragma once

#include "VondrelMac/Library/LibrarySnapshot.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace vondrel {

// Writes the library file's document in one pass, the same bytes as
// LibraryFile::encode. Keeps each recording's encoded entries (its URL,
// notes, transcript, speaker names, confidences and voices) and each unkeyed part's
// text until a later snapshot replaces them with different values, so that
// a save encodes only what changed since the last. Not thread-safe: one
// writer thread owns it.
class LibraryEncoder {
public:
    // Receives the document in order, in pieces.
    using Sink = std::function<void(std::string_view)>;

    // Throws platform::JsonError (a number that is not finite); what was
    // kept before stays usable.
    void write(const LibrarySnapshot& snapshot, const std::filesystem::path& folder, const Sink& sink);
    std::string encode(const LibrarySnapshot& snapshot, const std::filesystem::path& folder);
    // Creates the folder and replaces its library file atomically; throws
    // platform::FileError or platform::JsonError.
    void writeFile(const LibrarySnapshot& snapshot, const std::filesystem::path& folder);

private:
    // The entries of one UUID-keyed part, each as `"UUID":value`.
    template <typename Value>
    struct KeyedPart {
        std::shared_ptr<const std::map<platform::Uuid, Value>> source;
        std::map<platform::Uuid, std::string> entries;
    };
    // An unkeyed part's whole text.
    struct WholePart {
        std::shared_ptr<const void> source;
        bool present = false;
        std::string text;
    };

    // Brings the part up to date and hands `take` each entry in order.
    template <typename Value, typename Append, typename Take>
    static void update(KeyedPart<Value>& part, const std::shared_ptr<const std::map<platform::Uuid, Value>>& source,
        Append append, Take take);
    template <typename Part, typename Append>
    static void update(WholePart& part, const std::shared_ptr<const Part>& source, Append append);

    std::filesystem::path folder_;
    WholePart recordings_;
    KeyedPart<std::filesystem::path> recordingURLs_;
    KeyedPart<NotesContent> notes_;
    KeyedPart<std::vector<TranscriptTurn>> transcripts_;
    KeyedPart<SpeakerMap<std::string>> speakerNames_;
    WholePart personalDictionary_;
    WholePart learnedSpeakers_;
    WholePart recipes_;
    KeyedPart<SpeakerMap<double>> speakerConfidence_;
    WholePart folders_;
    WholePart folderAssignments_;
    WholePart queuedImports_;
    KeyedPart<SpeakerMap<std::vector<double>>> speakerVoices_;
};

} // namespace vondrel
