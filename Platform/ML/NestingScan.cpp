/*
 * Measures how deeply source text and pickles nest, without running or building what they
 * describe. bracketDepth() walks the text once with a counter, passing over comments and string
 * literals. pickleDepth() steps through the opcodes with its own stack, marks and memo, which hold
 * node numbers instead of values; it records in a PickleGraph which node contains which, and asks
 * the graph for its longest chain at the stop opcode. Both use loops rather than recursion, so
 * deeply nested input does not use up the call stack.
 */
#include "Platform/ML/NestingScan.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace platform {

// Brackets are counted without matching their kinds, and a closer at depth zero is ignored so that
// the unsigned counter cannot wrap. For f(a[1], {2}) the counter goes 1, 2, 1, 2, 1, 0 and the
// result is 2.
size_t NestingScan::bracketDepth(std::string_view code)
{
    size_t depth = 0;
    size_t deepest = 0;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '#') {
            // Stops on the newline, which the outer loop's ++i then passes.
            while (i < code.size() && code[i] != '\n')
                ++i;
        } else if (c == '"' || c == '\'') {
            // substr() shortens its result near the end of the text, so a quote among the last two
            // characters cannot count as triple. An empty literal is not triple either: its second
            // quote closes it at once.
            const bool triple = code.substr(i, 3) == std::string_view(std::string(3, c));
            const size_t quotes = triple ? 3 : 1;
            for (i += quotes; i < code.size(); ++i) {
                if (code[i] == '\\') {
                    // A backslash takes the next character with it, so an escaped quote does not
                    // close the literal.
                    ++i;
                } else if (code[i] == c && (!triple || code.substr(i, 3) == std::string_view(std::string(3, c)))) {
                    // Leaves i on the last closing quote, for the outer ++i to pass.
                    i += quotes - 1;
                    break;
                } else if (!triple && code[i] == '\n') {
                    // A literal in single quote marks ends with its line even when left open, so a
                    // stray quote hides brackets only up to there.
                    break;
                }
            }
        } else if (c == '(' || c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ')' || c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

namespace {

// The values a pickle builds, as a graph: each container, call or object is
// a node whose edges go to the values placed in it. Atoms are no node.
class PickleGraph {
public:
    // Marks a value that holds no others. edge() drops it at either end, so callers can pass on
    // whatever they popped without checking.
    static constexpr int64_t kAtom = -1;

    int64_t node(std::initializer_list<int64_t> children = {})
    {
        children_.emplace_back();
        for (const int64_t child : children)
            edge(static_cast<int64_t>(children_.size()) - 1, child);
        return static_cast<int64_t>(children_.size()) - 1;
    }
    int64_t node(const std::vector<int64_t>& children)
    {
        const int64_t made = node();
        for (const int64_t child : children)
            edge(made, child);
        return made;
    }
    void edge(int64_t parent, int64_t child)
    {
        if (parent != kAtom && child != kAtom)
            children_[static_cast<size_t>(parent)].push_back(child);
    }

    // The longest chain of nodes, ignoring any edge that closes a cycle.
    size_t depth() const
    {
        // A depth-first search with an explicit stack. A child still open is an ancestor on the
        // current path, so the edge to it closes a cycle and adds nothing; a done child lends its
        // stored length, so a shared node is walked only once. A chain 0 to 1 to 2 gets the
        // lengths 3, 2 and 1, and a graph without nodes gives 0.
        enum : uint8_t { unseen, open, done };
        std::vector<uint8_t> state(children_.size(), unseen);
        std::vector<size_t> longest(children_.size(), 0);
        std::vector<std::pair<size_t, size_t>> stack;
        size_t deepest = 0;
        for (size_t start = 0; start < children_.size(); ++start) {
            if (state[start] != unseen)
                continue;
            stack.emplace_back(start, 0);
            state[start] = open;
            while (!stack.empty()) {
                auto& [at, next] = stack.back();
                if (next < children_[at].size()) {
                    // next must advance before emplace_back(), which may move the stack's storage
                    // and leave at and next dangling; the continue fetches them anew.
                    const auto child = static_cast<size_t>(children_[at][next++]);
                    if (state[child] == unseen) {
                        state[child] = open;
                        stack.emplace_back(child, 0);
                    }
                    continue;
                }
                size_t below = 0;
                for (const int64_t child : children_[at])
                    if (state[static_cast<size_t>(child)] == done)
                        below = std::max(below, longest[static_cast<size_t>(child)]);
                longest[at] = below + 1;
                deepest = std::max(deepest, longest[at]);
                state[at] = done;
                stack.pop_back();
            }
        }
        return deepest;
    }

private:
    std::vector<std::vector<int64_t>> children_;
};

} // namespace

// Gives the depth and no message at the stop opcode, or depth 0 and a message when the bytes
// cannot be followed. Popping an empty stack or fetching an absent memo entry is no failure: both
// yield an atom.
NestingScan::PickleDepth NestingScan::pickleDepth(std::string_view pickle)
{
    PickleGraph graph;
    std::vector<int64_t> stack;
    std::vector<size_t> marks;
    std::unordered_map<uint64_t, int64_t> memo;
    size_t at = 0;
    const auto unreadable = [&](const std::string& why) {
        return PickleDepth{0, why + " at byte " + std::to_string(at)};
    };
    const auto pop = [&]() {
        if (stack.empty())
            return PickleGraph::kAtom;
        const int64_t top = stack.back();
        stack.pop_back();
        return top;
    };
    const auto popToMark = [&]() {
        std::vector<int64_t> items;
        // A mark is the stack height at the time it was set. With no mark the whole stack is
        // taken; a mark above the current height, left by later pops, yields no items.
        const size_t mark = marks.empty() ? 0 : marks.back();
        if (!marks.empty())
            marks.pop_back();
        if (mark <= stack.size()) {
            items.assign(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
            stack.resize(mark);
        }
        return items;
    };
    const auto top = [&]() { return stack.empty() ? PickleGraph::kAtom : stack.back(); };
    const auto number = [&](size_t width) -> std::optional<uint64_t> {
        if (pickle.size() - at < width)
            return std::nullopt;
        uint64_t value = 0;
        // The lowest byte comes first: 0x2c 0x01 reads as 44 + 1 * 256 = 300.
        for (size_t i = 0; i < width; ++i)
            value |= static_cast<uint64_t>(static_cast<unsigned char>(pickle[at + i])) << (8 * i);
        at += width;
        return value;
    };
    // Arguments the scan only steps over.
    const auto skip = [&](uint64_t bytes) {
        // at never exceeds the size, so this subtraction cannot wrap, whereas at + bytes could
        // with an 8-byte length taken from the data.
        if (pickle.size() - at < bytes)
            return false;
        at += static_cast<size_t>(bytes);
        return true;
    };
    const auto line = [&]() -> std::optional<std::string_view> {
        const size_t end = pickle.find('\n', at);
        if (end == std::string_view::npos)
            return std::nullopt;
        const auto text = pickle.substr(at, end - at);
        at = end + 1;
        return text;
    };
    const auto lengthThenSkip = [&](size_t width) {
        const auto length = number(width);
        return length && skip(*length);
    };

    while (at < pickle.size()) {
        const auto opcode = static_cast<unsigned char>(pickle[at++]);
        bool read = true;
        switch (opcode) {
        case '.':
            // Nodes that were popped or discarded are still in the graph and count towards the
            // depth. Bytes after the stop are not looked at.
            return {graph.depth(), std::nullopt};
        case 0x80: read = skip(1); break;          // PROTO
        // Only the frame's length is stepped over; the opcodes inside the frame go through this
        // same loop.
        case 0x95: read = skip(8); break;          // FRAME
        case '(': marks.push_back(stack.size()); break;
        case '0': pop(); break;
        case '1': popToMark(); break;
        case '2': stack.push_back(top()); break;
        // Atoms.
        case 'N': case 0x88: case 0x89:
            stack.push_back(PickleGraph::kAtom);
            break;
        // The atom is pushed even when the argument is cut short; the check after the switch then
        // returns before another opcode can use it.
        case 'K': read = skip(1); stack.push_back(PickleGraph::kAtom); break;
        case 'M': read = skip(2); stack.push_back(PickleGraph::kAtom); break;
        case 'J': read = skip(4); stack.push_back(PickleGraph::kAtom); break;
        case 'G': read = skip(8); stack.push_back(PickleGraph::kAtom); break;
        case 'F': case 'I': case 'L': case 'S': case 'V':
            read = line().has_value();
            stack.push_back(PickleGraph::kAtom);
            break;
        case 0x8a: case 'U': case 'C': case 0x8c:   // LONG1, SHORT_BINSTRING, SHORT_BINBYTES, SHORT_BINUNICODE
            read = lengthThenSkip(1);
            stack.push_back(PickleGraph::kAtom);
            break;
        case 0x8b: case 'T': case 'X': case 'B':    // LONG4, BINSTRING, BINUNICODE, BINBYTES
            read = lengthThenSkip(4);
            stack.push_back(PickleGraph::kAtom);
            break;
        case 0x8d: case 0x8e: case 0x96:            // BINUNICODE8, BINBYTES8, BYTEARRAY8
            read = lengthThenSkip(8);
            stack.push_back(PickleGraph::kAtom);
            break;
        case 'c':                                   // GLOBAL
            read = line() && line();
            stack.push_back(PickleGraph::kAtom);
            break;
        case 0x93:                                  // STACK_GLOBAL
            pop();
            pop();
            stack.push_back(PickleGraph::kAtom);
            break;
        case 0x82: read = skip(1); stack.push_back(PickleGraph::kAtom); break; // EXT1
        case 0x83: read = skip(2); stack.push_back(PickleGraph::kAtom); break; // EXT2
        case 0x84: read = skip(4); stack.push_back(PickleGraph::kAtom); break; // EXT4
        case 0x97: stack.push_back(PickleGraph::kAtom); break;                  // NEXT_BUFFER
        case 0x98: break;                                                       // READONLY_BUFFER
        case 'P':                                   // PERSID
            read = line().has_value();
            stack.push_back(PickleGraph::kAtom);
            break;
        case 'Q': stack.push_back(graph.node({pop()})); break; // BINPERSID
        // Containers.
        case '}': case ']': case ')': case 0x8f:
            stack.push_back(graph.node());
            break;
        case 't': case 'l': case 'd': case 0x91:    // TUPLE, LIST, DICT, FROZENSET
            stack.push_back(graph.node(popToMark()));
            break;
        // Wrapping adds one level each time: an empty tuple put through 0x85 twice makes a chain
        // of three nodes, depth 3.
        case 0x85: stack.push_back(graph.node({pop()})); break;
        case 0x86: {
            // The value pushed last comes off first, and the declarators run left to right, so b
            // is the second element and a the first.
            const int64_t b = pop(), a = pop();
            stack.push_back(graph.node({a, b}));
            break;
        }
        case 0x87: {
            const int64_t c = pop(), b = pop(), a = pop();
            stack.push_back(graph.node({a, b, c}));
            break;
        }
        case 'a': {                                 // APPEND
            const int64_t value = pop();
            // With the value popped, top() is the container, which stays on the stack for further
            // appends.
            graph.edge(top(), value);
            break;
        }
        case 's': {                                 // SETITEM
            const int64_t value = pop(), key = pop();
            graph.edge(top(), key);
            graph.edge(top(), value);
            break;
        }
        case 'e': case 'u': case 0x90: {            // APPENDS, SETITEMS, ADDITEMS
            // The items have to come off first: the container lies below the mark and is top()
            // only afterwards.
            const auto items = popToMark();
            for (const int64_t item : items)
                graph.edge(top(), item);
            break;
        }
        case 'b': {                                 // BUILD
            const int64_t state = pop();
            // The state hangs under the object already on top, so no node is made for the build
            // itself.
            graph.edge(top(), state);
            break;
        }
        // Calls and objects: a node over what made them.
        case 'R': case 0x81: {                      // REDUCE, NEWOBJ
            const int64_t arguments = pop(), callable = pop();
            stack.push_back(graph.node({callable, arguments}));
            break;
        }
        case 0x92: {                                // NEWOBJ_EX
            const int64_t keywords = pop(), arguments = pop(), type = pop();
            stack.push_back(graph.node({type, arguments, keywords}));
            break;
        }
        case 'o': {                                 // OBJ
            stack.push_back(graph.node(popToMark()));
            break;
        }
        case 'i': {                                 // INST
            read = line() && line();
            stack.push_back(graph.node(popToMark()));
            break;
        }
        // The memo.
        case 'p': {
            const auto key = line();
            read = key.has_value();
            // Text keys are hashed to fit the numeric map. 'g' hashes its key the same way, so a
            // fetch finds the entry only if its text is identical.
            if (read)
                memo[std::hash<std::string_view>{}(*key)] = top();
            break;
        }
        case 'q': case 'r': {
            const auto key = number(opcode == 'q' ? 1 : 4);
            read = key.has_value();
            if (read)
                memo[*key] = top();
            break;
        }
        // The key is the entry count before the insertion, so the first value gets 0 and 'h' with
        // 0 fetches it.
        case 0x94: memo[memo.size()] = top(); break; // MEMOIZE
        case 'g': {
            const auto key = line();
            read = key.has_value();
            if (read) {
                const auto found = memo.find(std::hash<std::string_view>{}(*key));
                stack.push_back(found == memo.end() ? PickleGraph::kAtom : found->second);
            }
            break;
        }
        case 'h': case 'j': {
            const auto key = number(opcode == 'h' ? 1 : 4);
            read = key.has_value();
            if (read) {
                const auto found = memo.find(*key);
                stack.push_back(found == memo.end() ? PickleGraph::kAtom : found->second);
            }
            break;
        }
        default: {
            // Steps back so that the message gives the position of the opcode itself, not of the
            // byte after it.
            --at;
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02x", opcode);
            return unreadable(std::string("an unknown opcode ") + hex);
        }
        }
        if (!read)
            return unreadable("an opcode's argument reaching past the end");
    }
    // The data ran out before a stop opcode, as it also does for empty input.
    return unreadable("no stop");
}

} // namespace platform
