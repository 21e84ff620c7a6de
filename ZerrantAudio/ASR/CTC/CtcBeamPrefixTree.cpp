/*
 * Stores each prefix as a parent and a last token in steps_, with children_ leading from such a
 * pair back to its node. The two grow together in extended, so a node's number is its index in
 * steps_.
 */
#include "ZerrantAudio/ASR/CTC/CtcBeamPrefixTree.h"

#include <algorithm>

namespace zerrant {

// The root's entry only fills index 0; lookups stop at the root before reading its -1.
CtcBeamPrefixTree::CtcBeamPrefixTree()
    : steps_{{root, -1}}
{
}

CtcBeamPrefixTree::Node CtcBeamPrefixTree::extended(Node node, int64_t token)
{
    const auto [found, added] = children_.try_emplace({node, token}, static_cast<Node>(steps_.size()));
    if (added)
        steps_.push_back({node, token});
    return found->second;
}

std::optional<CtcBeamPrefixTree::Node> CtcBeamPrefixTree::find(Node node, int64_t token) const
{
    if (const auto found = children_.find({node, token}); found != children_.end())
        return found->second;
    return std::nullopt;
}

std::optional<int64_t> CtcBeamPrefixTree::lastToken(Node node) const
{
    if (node == root)
        return std::nullopt;
    return steps_[node].second;
}

std::vector<int64_t> CtcBeamPrefixTree::tokens(Node node) const
{
    std::vector<int64_t> tokens;
    // Walking to the root yields the tokens last to first, hence the reversal.
    for (; node != root; node = steps_[node].first)
        tokens.push_back(steps_[node].second);
    std::reverse(tokens.begin(), tokens.end());
    return tokens;
}

} // namespace zerrant
