/*
 * Describes how the Mimi decoder's outputs feed its next step, as names and shapes read from the
 * model's description. discover yields a value that the model store keeps beside the models. The
 * initial state is then built from the shapes, and the decoder step uses the audio name and the
 * mapping.
 */
#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
struct ModelDescription;
}

namespace zerrant {

enum class PocketTtsMimiKeysErrorKind {
    unmatchedStateInput,
    missingAudioOutput
};

class PocketTtsMimiKeysDiscoveryError : public platform::KindedError<PocketTtsMimiKeysDiscoveryError, PocketTtsMimiKeysErrorKind> {
public:
    static PocketTtsMimiKeysDiscoveryError unmatchedStateInput(const std::string& name, const std::vector<int64_t>& shape);
    static PocketTtsMimiKeysDiscoveryError missingAudioOutput();

    static constexpr platform::RawValueTable<Kind, 2> kindNames{"PocketTtsMimiKeys.DiscoveryError", {{
                                                                                                        {Kind::unmatchedStateInput, "unmatchedStateInput"},
                                                                                                        {Kind::missingAudioOutput, "missingAudioOutput"},
                                                                                                    }}};

private:
    using KindedError::KindedError;
};

// The Mimi decoder's audio output and, for each streaming-state input, the
// output carrying its next value.
struct PocketTtsMimiKeys {
    using DiscoveryError = PocketTtsMimiKeysDiscoveryError;
    // After a step, the tensor found under output is stored under input, ready for the following
    // step.
    struct StateMapping {
        std::string input;
        std::string output;
        bool operator==(const StateMapping&) const = default;
    };

    // 1 * 1 * 1920 gives the 1920 samples that runMimiDecoderStep demands of this output.
    std::string audioOutput; // [1, 1, 1920]
    // Every input listed here needs a tensor of that name in MimiState, or the decoder step throws
    // before predicting.
    std::vector<StateMapping> stateMapping;
    // A dimension may be 0; such a tensor holds no values and its file is not read.
    std::map<std::string, std::vector<int64_t>> stateShapes; // every input but "latent"

    bool operator==(const PocketTtsMimiKeys&) const = default;

    // The order in which state inputs take same-shaped outputs.
    static const std::array<std::string_view, 24> stateInputNames;

    // Throws DiscoveryError. Reads only the description.
    static PocketTtsMimiKeys discover(const platform::ModelDescription& description);
};

} // namespace zerrant
