#pragma once

#include <string>

namespace zerrant {

// Why a commit layer committed text. Two punctuation reasons are equal when
// their marks are.
struct CommitReason {
    enum class Kind {
        punctuation,
        debounceTimeout,
        manualCommit,
        endOfUtterance
    };

    Kind kind = Kind::manualCommit;
    // The mark (one user-perceived character) of a punctuation reason; empty otherwise.
    std::string character;

    static CommitReason punctuation(std::string character) { return {Kind::punctuation, std::move(character)}; }
    static CommitReason debounceTimeout() { return {Kind::debounceTimeout, {}}; }
    static CommitReason manualCommit() { return {Kind::manualCommit, {}}; }
    static CommitReason endOfUtterance() { return {Kind::endOfUtterance, {}}; }

    friend bool operator==(const CommitReason&, const CommitReason&) = default;
};

} // namespace zerrant
