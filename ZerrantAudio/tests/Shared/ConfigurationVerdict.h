#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>

namespace zerrant::ConfigurationTesting {

// What validate() says of a configuration, as logs write an error: its kind
// and message, or nothing when it is accepted.
template <typename Config>
std::optional<std::string> verdictOf(const Config& config)
{
    const auto fault = config.validate();
    return fault ? std::optional<std::string>(fault->description()) : std::nullopt;
}

struct VerdictCase {
    const char* name;
    std::optional<std::string> verdict;
    // Nothing: the configuration is accepted.
    std::optional<std::string> refusal;
};

inline void expectVerdicts(std::span<const VerdictCase> cases)
{
    for (const auto& c : cases)
        EXPECT_EQ(c.verdict, c.refusal) << c.name;
}

} // namespace zerrant::ConfigurationTesting
