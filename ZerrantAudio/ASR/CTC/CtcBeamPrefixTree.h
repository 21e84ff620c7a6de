#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zerrant {

// The collapsed token sequences of one prefix beam search, as a tree: a node
// is a prefix, its parent the prefix without its last token. A prefix is
// made once, so equal prefixes are the same node and beams compare, hash and
// extend them in constant time however long they grow.
class CtcBeamPrefixTree {
public:
    using Node = uint32_t;
    // The empty prefix.
    static constexpr Node root = 0;

    CtcBeamPrefixTree();

    // A prefix followed by one token, named before it has a node of its own.
    using Step = std::pair<Node, int64_t>;
    struct StepHash {
        std::size_t operator()(const Step& step) const
        {
            return std::hash<uint64_t>{}((uint64_t(step.first) << 32) ^ uint64_t(step.second) * 0x9E3779B97F4A7C15ULL);
        }
    };

    // The node of `node`'s prefix followed by `token`, made when missing.
    Node extended(Node node, int64_t token);
    // That node if it has been made.
    std::optional<Node> find(Node node, int64_t token) const;
    // The prefix's last token; nothing for the empty prefix.
    std::optional<int64_t> lastToken(Node node) const;
    // The prefix's tokens, first to last.
    std::vector<int64_t> tokens(Node node) const;

private:
    std::vector<Step> steps_; // parent and last token of each node
    std::unordered_map<Step, Node, StepHash> children_;
};

} // namespace zerrant
