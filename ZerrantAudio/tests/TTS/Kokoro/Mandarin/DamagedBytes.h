#pragma once

#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace zerrant::testsupport {

// Every prefix of a valid file and a few thousand seeded byte flips end in
// the reader's own error or a value; anything else escapes and fails the test.
template <typename Error>
void expectDamageEndsInErrorOrValue(const std::vector<uint8_t>& valid, const std::function<void(const std::vector<uint8_t>&)>& read)
{
    size_t failures = 0;
    const auto attempt = [&](const std::vector<uint8_t>& damaged) {
        if (platform::testsupport::thrownError<Error>([&] { read(damaged); }))
            ++failures;
    };
    for (size_t length = 0; length < valid.size(); ++length)
        attempt(std::vector<uint8_t>(valid.begin(), valid.begin() + static_cast<ptrdiff_t>(length)));
    std::mt19937 random(53);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> damaged = valid;
        const int flips = 1 + static_cast<int>(random() % 3);
        for (int f = 0; f < flips; ++f)
            damaged[random() % damaged.size()] ^= static_cast<uint8_t>(1 + random() % 255);
        attempt(damaged);
    }
    EXPECT_GT(failures, 0u) << "damage must be noticed somewhere";
}

} // namespace zerrant::testsupport
