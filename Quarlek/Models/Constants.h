#pragma once

#include "Quarlek/Models/ModelSupportConfig.h"

#include "Platform/Hub/HubRepo.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quarlek {

// The recogniser's fixed values. The tables are built once, on first use,
// thread-safely, and never change.
namespace Constants {

inline constexpr uint32_t defaultAudioReadFrameSize = 1323000;
// The token budget of one decoding window.
inline constexpr int64_t maxTokenContext = 224;
inline constexpr std::string_view defaultLanguageCode = "en";
// 30 s of 16 kHz audio.
inline constexpr int64_t defaultWindowSamples = 480000;
// The most further decoding attempts one window may take: each decodes the
// whole window again, so the count bounds the work and the schedule's size.
inline constexpr int64_t maxTemperatureFallbackCount = 100;
// Joined to the following word by the word-timestamp step.
inline constexpr std::string_view defaultPrependPunctuations = "\"'\u201C\u00A1\u00BF([{-";
// Joined to the preceding word.
inline constexpr std::string_view defaultAppendPunctuations = "\"'.\u3002,\uFF0C!\uFF01?\uFF1F:\uFF1A\u201D)]}\u3001";
inline constexpr std::string_view defaultRemoteConfigName = "config.json";
inline constexpr std::string_view defaultRemoteEndpoint = platform::defaultHubEndpoint;
inline constexpr std::string_view defaultModelRepository = "veskarlabs/quarlek-coreml";

// Lower-case English language names (112, aliases included) to language codes.
const std::map<std::string, std::string>& languages();
// The 100 distinct codes.
const std::set<std::string>& languageCodes();
// The built-in model-support table.
const ModelSupportConfig& fallbackModelSupportConfig();
// Every model the built-in table supports anywhere, in order of first appearance.
const std::vector<std::string>& knownModels();

// "<|haw|>" → "haw": the language-token markers "<", "|" and ">" trimmed from both ends.
std::string_view trimLanguageTokenMarkers(std::string_view token);

} // namespace Constants
} // namespace quarlek
