/*
 * Derives a fixed byte limit from a file's size and adds charges to one atomic total, which never
 * passes that limit.
 */
#include "Platform/ML/ReadBudget.h"

#include "Platform/ML/ModelError.h"

#include <algorithm>
#include <limits>

namespace platform {

ReadBudget::ReadBudget(std::filesystem::path file, uint64_t fileBytes)
    : file_(std::move(file))
    , fileBytes_(fileBytes)
{
    // Dividing first keeps the product from wrapping: a 1 MiB file gets 8 + 16 = 24 MiB, one above
    // 254 MiB the ceiling.
    const uint64_t scaled = fileBytes > (kCeiling - kSlack) / kExpansion ? kCeiling : fileBytes * kExpansion + kSlack;
    limit_ = std::min(scaled, kCeiling);
}

void ReadBudget::charge(uint64_t count, uint64_t itemBytes, const std::string& what)
{
    uint64_t bytes = 0;
    bool overflow = __builtin_mul_overflow(count, itemBytes, &bytes);
    uint64_t used = used_.load(std::memory_order_relaxed);
    uint64_t total = 0;
    while (!overflow) {
        overflow = __builtin_add_overflow(used, bytes, &total);
        if (overflow || total > limit_)
            break;
        // A failed exchange reloads `used`, so the sum and the limit are checked again; a refused
        // charge leaves used_ as it was.
        if (used_.compare_exchange_weak(used, total, std::memory_order_relaxed))
            return;
    }
    throw ModelError::invalidFile(file_.string(), ": " + what + " would take "
            + (overflow ? std::string("more bytes than can be counted") : std::to_string(bytes) + " bytes") + ", beyond the "
            + std::to_string(limit_) + " bytes a file of " + std::to_string(fileBytes_) + " bytes may make a reader hold.");
}

int64_t ReadBudget::elementCount(const std::vector<int64_t>& shape, const std::string& what) const
{
    int64_t count = 1;
    // An empty shape counts 1 element. Overflow is judged left to right, so a later 0 does not
    // rescue it.
    for (const int64_t dimension : shape)
        if (dimension < 0 || __builtin_mul_overflow(count, dimension, &count))
            throw ModelError::invalidFile(file_.string(), ": " + what + " has the shape " + shapeText(shape) + ", whose size cannot be counted");
    return count;
}

} // namespace platform
