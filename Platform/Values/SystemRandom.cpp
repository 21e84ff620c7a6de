/*
 * Supplies random bytes to callers, and a 64-bit number built from eight of them.
 */
#include "Platform/Values/SystemRandom.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <sys/random.h>

namespace platform {

void fillWithSystemRandom(std::span<uint8_t> bytes)
{
    size_t filled = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // continues from `filled`.
    while (filled < bytes.size()) {
        const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n > 0)
            filled += static_cast<size_t>(n);
        else if (errno != EINTR)
            break;
    }
    if (filled < bytes.size()) {
        std::random_device device;
        for (auto& b : bytes)
            b = static_cast<uint8_t>(device());
    }
}

uint64_t systemRandom64()
{
    uint8_t bytes[8];
    fillWithSystemRandom(bytes);
    uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

} // namespace platform
