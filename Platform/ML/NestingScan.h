#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Bounded scans of a module archive's records, made before the runtime sees
// them: its parser and unpickler recurse once per level of nesting, so a
// record nested some thousands deep ends the process instead of failing.
// Each scan takes time and memory linear in the record.
struct NestingScan {
    // Deeper than any module a program writes, far short of what exhausts
    // a thread's stack.
    static constexpr size_t kMaxDepth = 256;

    // The deepest nesting of brackets ((), [], {}) in source code, outside
    // strings and comments.
    static size_t bracketDepth(std::string_view code);

    // The deepest nesting of the values a pickle builds (a value inside a
    // value, through containers, calls, object states and the memo), or a
    // reason it cannot be scanned (an unknown opcode, an argument past the
    // end). Protocols 0 to 5.
    struct PickleDepth {
        size_t depth = 0;
        std::optional<std::string> unreadable;
    };
    static PickleDepth pickleDepth(std::string_view pickle);
};

} // namespace platform
