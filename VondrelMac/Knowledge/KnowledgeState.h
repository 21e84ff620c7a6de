#pragma once

#include "Platform/Values/Uuid.h"
#include "VondrelCore/Records/ChatMessage.h"
#include "VondrelMac/Knowledge/ChatScope.h"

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
    ChatScope chatScope = ChatScope::thisMeeting;

    std::optional<std::string> recipeOutput;
    bool isRunningRecipe = false;
    std::optional<platform::Uuid> activeRecipeID;

    bool isDraftingEmail = false;
};

} // namespace vondrel
