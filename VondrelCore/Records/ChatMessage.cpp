/*
 * Converts chat roles to raw strings and back through one table, so both directions agree.
 */
#include "VondrelCore/Records/ChatMessage.h"

#include "VondrelCore/Records/RawValueTable.h"

namespace vondrel {

namespace {

constexpr RawValueTable<ChatMessage::Role, 2> kRoles{"ChatMessage.Role",
                                                     {{
                                                         {ChatMessage::Role::user, "user"},
                                                         {ChatMessage::Role::assistant, "assistant"},
                                                     }}};

} // namespace

std::string_view rawValue(ChatMessage::Role role) { return kRoles.rawValue(role); }

// Matching is exact: "user" gives `Role::user`, while "User" gives nullopt rather than an error.
std::optional<ChatMessage::Role> chatMessageRoleFromRawValue(std::string_view raw) { return kRoles.fromRawValue(raw); }

} // namespace vondrel
