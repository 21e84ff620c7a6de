#pragma once

#include <cstdint>
#include <span>

namespace platform {

// Fills `bytes` from the kernel's random source (getrandom), falling back to
// std::random_device if the kernel refuses.
void fillWithSystemRandom(std::span<uint8_t> bytes);

// Eight bytes of fillWithSystemRandom as one number.
uint64_t systemRandom64();

} // namespace platform
