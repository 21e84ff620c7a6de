#pragma once

#include "Quarlek/Audio/AudioInputConfig.h"
#include "Quarlek/Models/ModelComputeOptions.h"
#include "Quarlek/Support/Logging.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarlek {

class AudioProcessing;
class VoiceActivityDetector;
// The engine's stage interfaces; a caller may put its own implementation in
// place of any of them.
class FeatureExtracting;
class AudioEncoding;
class TextDecoding;
class LogitsFiltering;
class SegmentSeeking;

// Everything the recogniser needs when it is created. The engine reads it
// once and keeps no reference to it; a stage left empty gets the engine's
// own implementation.
struct QuarlekConfig {
    // Matched against the repository's model folder names ("openai_whisper-base").
    std::optional<std::string> model;
    std::optional<std::filesystem::path> downloadBase;
    // "owner/name"; absent: Constants::defaultModelRepository.
    std::optional<std::string> modelRepo;
    std::optional<std::string> modelToken;
    // Absent: HF_ENDPOINT's address, else the public Hub.
    std::optional<std::string> modelEndpoint;
    std::optional<std::string> modelFolder;
    std::optional<std::filesystem::path> tokenizerFolder;
    std::optional<ModelComputeOptions> computeOptions;
    std::optional<AudioInputConfig> audioInputConfig;
    std::shared_ptr<AudioProcessing> audioProcessor;
    std::shared_ptr<FeatureExtracting> featureExtractor;
    std::shared_ptr<AudioEncoding> audioEncoder;
    std::shared_ptr<TextDecoding> textDecoder;
    std::optional<std::vector<std::shared_ptr<LogitsFiltering>>> logitsFilters;
    std::shared_ptr<SegmentSeeking> segmentSeeker;
    std::shared_ptr<const VoiceActivityDetector> voiceActivityDetector;
    bool verbose = true;
    Logging::Level logLevel = Logging::Level::info;
    std::optional<bool> prewarm;
    std::optional<bool> load;
    bool download = true;
    bool useBackgroundDownloadSession = false;

    // The recogniser's log level: logLevel when verbose, else none.
    Logging::Level effectiveLogLevel() const { return verbose ? logLevel : Logging::Level::none; }
    // Only an explicit true prewarms.
    bool shouldPrewarm() const { return prewarm.value_or(false); }
    // An explicit answer, or, when absent, whether set-up found a model folder.
    bool shouldLoad(bool hasModelFolder) const { return load.value_or(hasModelFolder); }
};

} // namespace quarlek
