#pragma once

#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowAsrError.h"
#include "ZerrantAudio/Shared/ASRError.h"
#include "ZerrantAudio/TTS/Magpie/MagpieError.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Error.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>

namespace zerrant::ConfigurationTesting {

// What validate() throws of a configuration, as logs write an error: its
// kind and message, or nothing when it is accepted.
template <typename Config>
std::optional<std::string> verdictOf(const Config& config)
{
    try {
        config.validate();
    } catch (const ASRError& fault) {
        return fault.description();
    } catch (const SlidingWindowAsrError& fault) {
        return fault.description();
    } catch (const MagpieError& fault) {
        return fault.description();
    } catch (const Supertonic3Error& fault) {
        return fault.description();
    }
    return std::nullopt;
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
