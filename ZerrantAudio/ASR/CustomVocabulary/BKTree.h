#pragma once

#include "ZerrantAudio/ASR/CustomVocabulary/CustomVocabularyTerm.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zerrant {

// Vocabulary terms indexed by the edit distance of their lower-cased texts
// (user-perceived characters, canonically equivalent ones equal), so that
// the terms near a word are found without comparing every term. Every term
// is one node: the first is the root, and each later term hangs below the
// first node at its distance on the way down; duplicate keys form a chain
// under distance 0. Neither building nor searching recurses, so a file of
// many identical terms cannot exhaust the stack. Immutable once built; safe
// to search from several threads.
class BKTree {
public:
    struct SearchResult {
        CustomVocabularyTerm term;
        // The matched node's key: the term's lower-cased text.
        std::string normalizedText;
        // Between the lower-cased query and the key.
        int64_t distance = 0;

        friend bool operator==(const SearchResult&, const SearchResult&) = default;
    };

    explicit BKTree(std::vector<CustomVocabularyTerm> terms = {});

    // The terms whose keys lie within maxDistance of the lower-cased query,
    // in visiting order (children come in no defined order: sort when order
    // matters). A negative maxDistance finds nothing.
    std::vector<SearchResult> search(std::string_view query, int64_t maxDistance) const;

    size_t count() const { return nodes_.size(); }
    bool isEmpty() const { return nodes_.empty(); }

private:
    struct Node {
        CustomVocabularyTerm term;
        // The key's characters, each composed, as the distance compares them.
        std::vector<std::string> characters;
        std::map<int64_t, size_t> children;
    };

    // Nodes by index; the root is the first.
    std::vector<Node> nodes_;
};

} // namespace zerrant
