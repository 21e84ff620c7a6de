#pragma once

#include "VondrelMac/Records/LibraryContents.h"

#include <memory>

namespace vondrel {

// The library's contents as immutable parts that copies share: a part is
// replaced, never changed in place, so that a copy of the snapshot costs a
// few pointers and a writer can read it on another thread while the
// contents move on. An absent optional part is a null pointer.
struct LibrarySnapshot {
    template <typename Part>
    using Shared = std::shared_ptr<const Part>;

    Shared<std::vector<RecordingDisplay>> recordings;
    Shared<std::map<platform::Uuid, std::filesystem::path>> recordingURLs;
    Shared<std::map<platform::Uuid, NotesContent>> notes;
    Shared<std::map<platform::Uuid, std::vector<TranscriptTurn>>> transcripts;
    Shared<std::map<platform::Uuid, SpeakerMap<std::string>>> speakerNames;
    Shared<PersonalDictionary> personalDictionary;
    Shared<std::vector<LearnedSpeaker>> learnedSpeakers;
    Shared<std::vector<Recipe>> recipes;
    Shared<std::map<platform::Uuid, SpeakerMap<double>>> speakerConfidence;
    Shared<std::vector<RecordingFolder>> folders;
    Shared<std::map<platform::Uuid, platform::Uuid>> folderAssignments;
    Shared<std::vector<QueuedImport>> queuedImports;
    Shared<LibraryContents::SpeakerVoices> speakerVoices;

    // Takes the contents over.
    static LibrarySnapshot of(LibraryContents contents);
    // Points into `contents`, which must outlive the snapshot and its copies.
    static LibrarySnapshot viewing(const LibraryContents& contents);
    // A copy of the contents.
    LibraryContents contents() const;
};

} // namespace vondrel
