#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// What a model-file reader may allocate on a file's word. Every size and
// count a reader takes from a file (a shape, a declared entry size, a
// pickle's pushes) is charged here before anything is allocated for it, so a
// file that lies about its sizes is refused before it costs memory.
//
// The rule, for every reader: what one file makes a reader hold is at most
// kExpansion times the file's own size plus kSlack, and never more than
// kCeiling. A real weights file copies out about its own size once; a real
// numpy archive inflates to a few times its size; a description or a
// pickle's values take some times their text.
//
// One budget serves one open file for as long as it is open: every copy a
// reader makes from it is charged to the same budget, so a file cannot make
// a reader hold its limit again with each tensor it asks for. Charging is
// thread-safe.
class ReadBudget {
public:
    static constexpr uint64_t kExpansion = 8;
    static constexpr uint64_t kSlack = 16u << 20;
    static constexpr uint64_t kCeiling = uint64_t{2} << 30;
    // What a parsed JSON document (a description, a weights header) holds
    // per byte of its text, at most.
    static constexpr uint64_t kJsonBytesPerByte = 16;

    ReadBudget(std::filesystem::path file, uint64_t fileBytes);
    ReadBudget(const ReadBudget&) = delete;
    ReadBudget& operator=(const ReadBudget&) = delete;

    // Charges `count` items of `itemBytes` bytes each for `what` ("the
    // tensor w", "the member a.npy"). Throws ModelError(invalidModule) "The
    // file <file>: <what> would take N bytes, beyond the M bytes a file of S
    // bytes may make a reader hold." (or says the size overflows).
    void charge(uint64_t count, uint64_t itemBytes, const std::string& what);

    uint64_t limit() const { return limit_; }
    uint64_t used() const { return used_.load(std::memory_order_relaxed); }
    const std::filesystem::path& file() const { return file_; }

    // The number of elements of `shape`, or ModelError naming the file and
    // `what` when a dimension is negative or the product overflows int64.
    int64_t elementCount(const std::vector<int64_t>& shape, const std::string& what) const;

private:
    std::filesystem::path file_;
    uint64_t fileBytes_ = 0;
    uint64_t limit_ = 0;
    std::atomic<uint64_t> used_ = 0;
};

} // namespace platform
