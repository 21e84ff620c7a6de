#pragma once

#include "Platform/Values/Uuid.h"
#include "VondrelCore/Records/NotesContent.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelCore/Transcript/PersonalDictionary.h"
#include "VondrelMac/Records/LearnedSpeaker.h"
#include "VondrelMac/Records/QueuedImport.h"
#include "VondrelMac/Records/Recipe.h"
#include "VondrelMac/Records/RecordingFolder.h"
#include "VondrelMac/Records/SpeakerMap.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vondrel {

// Everything the library file holds, with its keys already converted (UUIDs,
// speaker ids, audio paths). The optional members are the file's optional
// keys: absent in a file that lacks them; the writer writes whichever are set
// (folders, assignments and queued imports only when not empty).
struct LibraryContents {
    std::vector<RecordingDisplay> recordings;
    std::map<platform::Uuid, std::filesystem::path> recordingURLs;
    std::map<platform::Uuid, NotesContent> notes;
    std::map<platform::Uuid, std::vector<TranscriptTurn>> transcripts;
    std::map<platform::Uuid, SpeakerMap<std::string>> speakerNames;
    std::optional<PersonalDictionary> personalDictionary;
    std::optional<std::vector<LearnedSpeaker>> learnedSpeakers;
    std::optional<std::vector<Recipe>> recipes;
    std::optional<std::map<platform::Uuid, SpeakerMap<double>>> speakerConfidence;
    std::optional<std::vector<RecordingFolder>> folders;
    std::optional<std::map<platform::Uuid, platform::Uuid>> folderAssignments;
    // A folder import's files not finished yet, in queue order.
    std::optional<std::vector<QueuedImport>> queuedImports;
    // The diarizer's voice of each speaker of a recording, which a rename
    // teaches the learned speaker of that name.
    using SpeakerVoices = std::map<platform::Uuid, SpeakerMap<std::vector<double>>>;
    std::optional<SpeakerVoices> speakerVoices;

    bool operator==(const LibraryContents&) const = default;
};

} // namespace vondrel
