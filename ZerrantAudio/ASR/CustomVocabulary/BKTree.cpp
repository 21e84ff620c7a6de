#include "ZerrantAudio/ASR/CustomVocabulary/BKTree.h"

#include "ZerrantAudio/Text/StringUtils.h"

#include "Platform/Text/CanonicalText.h"
#include "Platform/Text/TextCase.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace zerrant {

namespace {

int64_t bkKeyDistance(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    return static_cast<int64_t>(StringUtils::editDistance<std::string>(a, b));
}

} // namespace

BKTree::BKTree(std::vector<CustomVocabularyTerm> terms)
{
    nodes_.reserve(terms.size());
    // The last node of each chain of equal keys, by the chain's first node:
    // a key equal to that node's walks the whole chain, so it joins at once
    // where the walk would end (the tree is the same, without the n² walk).
    std::unordered_map<size_t, size_t> chainEnds;
    for (auto& term : terms) {
        auto characters = StringUtils::composedCharacters(term.textLowercased());
        const size_t index = nodes_.size();
        if (!nodes_.empty()) {
            size_t at = 0;
            while (true) {
                const int64_t distance = bkKeyDistance(characters, nodes_[at].characters);
                if (distance == 0) {
                    const auto end = chainEnds.find(at);
                    const size_t last = end == chainEnds.end() ? at : end->second;
                    nodes_[last].children.emplace(0, index);
                    chainEnds[at] = index;
                    break;
                }
                const auto child = nodes_[at].children.find(distance);
                if (child == nodes_[at].children.end()) {
                    nodes_[at].children.emplace(distance, index);
                    break;
                }
                at = child->second;
            }
        }
        nodes_.push_back({std::move(term), std::move(characters), {}});
    }
}

std::vector<BKTree::SearchResult> BKTree::search(std::string_view query, int64_t maxDistance) const
{
    std::vector<SearchResult> results;
    if (nodes_.empty() || maxDistance < 0)
        return results;
    const auto characters = StringUtils::composedCharacters(platform::lowercased(query));
    std::vector<size_t> stack{0};
    while (!stack.empty()) {
        const Node& node = nodes_[stack.back()];
        stack.pop_back();
        const int64_t distance = bkKeyDistance(characters, node.characters);
        if (distance <= maxDistance)
            results.push_back({node.term, node.term.textLowercased(), distance});
        // By the triangle inequality only these children can hold matches.
        const auto first = node.children.lower_bound(std::max<int64_t>(distance - maxDistance, 0));
        const int64_t reach = maxDistance > std::numeric_limits<int64_t>::max() - distance
            ? std::numeric_limits<int64_t>::max()
            : distance + maxDistance;
        const auto last = node.children.upper_bound(reach);
        for (auto child = first; child != last; ++child)
            stack.push_back(child->second);
    }
    return results;
}

} // namespace zerrant
