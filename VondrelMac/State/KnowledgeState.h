#pragma once

#include "Platform/Values/Uuid.h"
#include "VondrelCore/Records/ChatMessage.h"
#include "VondrelMac/State/ChatScope.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vondrel {

// What the AI features make of the meetings: chat, recipes, notes and e-mail drafts.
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
