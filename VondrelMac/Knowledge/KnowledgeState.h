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
    bool isChatting = false;
    // How often each conversation was cleared; an answer asked before the
    // latest clear of its conversation is dropped.
    std::map<platform::Uuid, uint64_t> chatClears;
    // The meeting page whose conversation the list model shows, when not the active recording.
    std::optional<platform::Uuid> chatPageRecordingID;
    ChatScope chatScope = ChatScope::thisMeeting;

    std::optional<std::string> recipeOutput;
    bool isRunningRecipe = false;
    std::optional<platform::Uuid> activeRecipeID;

    // The recording whose follow-up e-mail is being drafted.
    std::optional<platform::Uuid> draftingEmailRecordingID;
};

} // namespace vondrel
