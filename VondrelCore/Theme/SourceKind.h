#pragma once

#include <QString>

namespace vondrel {

// Where a recording came from, as the interface groups its source kinds.
enum class SourceKind {
    Call,
    Memo,
    Inbox
};

// The group of a source kind string, matched whole and without regard to
// case: "memo" and "voice" are memos, "inbox" and "email" inbox items, and
// everything else ("call", "zoom", "meet", "teams", unknown kinds, the empty
// string) a call.
SourceKind sourceKindOf(const QString& kind);

} // namespace vondrel
