#pragma once

#include "Platform/Values/Uuid.h"
#include "VondrelCore/Records/ChatMessage.h"
#include "VondrelMac/Knowledge/ChatScope.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vondrel {

// What the knowledge area makes of the meetings: chat, recipe runs and e-mail drafts.
struct KnowledgeState {
    std::string chatInput;
    // In memory only.
    std::map<platform::Uuid, std::vector<ChatMessage>> chatByRecording;
    // Answers being produced, by the recording whose conversation each goes
    // to: only that meeting's page shows it thinking.
    std::map<platform::Uuid, int> pendingAnswersByRecording;
    // How often each conversation was cleared; an answer asked before the
    // latest clear of its conversation is dropped.
    std::map<platform::Uuid, uint64_t> chatClears;
    // The meeting page whose conversation the list model shows, when not the active recording.
    std::optional<platform::Uuid> chatPageRecordingID;
    ChatScope chatScope = ChatScope::thisMeeting;

    // Each meeting's last recipe result or failure text, until its sheet
    // closes it. In memory only.
    std::map<platform::Uuid, std::string> recipeOutputByRecording;
    // The recording the one recipe run at a time works on, and whether it
    // left the library meanwhile (its result then goes nowhere).
    std::optional<platform::Uuid> runningRecipeRecordingID;
    bool runningRecipeRecordingRemoved = false;
    std::optional<platform::Uuid> activeRecipeID;

    // The recording whose follow-up e-mail is being drafted.
    std::optional<platform::Uuid> draftingEmailRecordingID;
};

} // namespace vondrel
