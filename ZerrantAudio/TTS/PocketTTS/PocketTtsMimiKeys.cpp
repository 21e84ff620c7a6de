/*
 * Pairs the decoder's state inputs with the outputs that carry their next values. discover() finds
 * the audio output by shape, records the input shapes, and then matches: an output with the
 * input's own name wins, otherwise outputs of the same shape are handed out in the order of their
 * trailing numbers. stateInputNames fixes the order in which inputs take them, so the two orders
 * have to correspond.
 */
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsMimiKeys.h"

#include "ZerrantAudio/TTS/PocketTTS/PocketTtsLayerKeys.h"

#include "Platform/ML/ModelDescription.h"
#include "Platform/ML/MultiArray.h"

#include <deque>

namespace zerrant {

// The order matters: among inputs of equal shape that are matched by shape, an earlier name here
// takes the output with the lower number.
const std::array<std::string_view, 24> PocketTtsMimiKeys::stateInputNames {"upsample_partial", "attn0_cache", "attn0_offset",
    "attn1_cache", "attn1_offset", "conv0_prev", "conv0_first", "convtr0_partial", "res0_conv0_prev", "res0_conv0_first",
    "res0_conv1_prev", "res0_conv1_first", "convtr1_partial", "res1_conv0_prev", "res1_conv0_first", "res1_conv1_prev",
    "res1_conv1_first", "convtr2_partial", "res2_conv0_prev", "res2_conv0_first", "res2_conv1_prev", "res2_conv1_first",
    "conv_final_prev", "conv_final_first"};

PocketTtsMimiKeysDiscoveryError PocketTtsMimiKeysDiscoveryError::unmatchedStateInput(const std::string& name,
    const std::vector<int64_t>& shape)
{
    return PocketTtsMimiKeysDiscoveryError(Kind::unmatchedStateInput, name,
        "PocketTTS Mimi decoder: no output of shape " + platform::shapeText(shape) + " for state input '" + name + "'");
}

PocketTtsMimiKeysDiscoveryError PocketTtsMimiKeysDiscoveryError::missingAudioOutput()
{
    return PocketTtsMimiKeysDiscoveryError(Kind::missingAudioOutput, {}, "PocketTTS Mimi decoder is missing a [1, 1, 1920] audio output");
}

PocketTtsMimiKeys PocketTtsMimiKeys::discover(const platform::ModelDescription& description)
{
    static const std::vector<int64_t> audioShape {1, 1, 1920};
    PocketTtsMimiKeys keys;
    bool foundAudio = false;
    for (const auto& output : description.outputs)
        if (output.multiArrayConstraint && output.multiArrayConstraint->shape == audioShape) {
            keys.audioOutput = output.name;
            foundAudio = true;
            break;
        }
    if (!foundAudio)
        throw DiscoveryError::missingAudioOutput();

    for (const auto& input : description.inputs)
        if (input.name != "latent" && input.multiArrayConstraint)
            keys.stateShapes[input.name] = input.multiArrayConstraint->shape;

    std::map<std::string, std::string> direct;
    std::map<std::vector<int64_t>, std::vector<std::string>> groups;
    for (const auto& output : description.outputs) {
        // The audio output is left out so that no state input can be given it.
        if (output.name == keys.audioOutput)
            continue;
        if (keys.stateShapes.contains(output.name))
            direct[output.name] = output.name;
        else if (output.multiArrayConstraint)
            groups[output.multiArrayConstraint->shape].push_back(output.name);
    }
    std::map<std::vector<int64_t>, std::deque<std::string>> queues;
    for (auto& [shape, names] : groups) {
        // With outputs var_9 and var_10 of one shape, and attn0_cache and attn1_cache both of that
        // shape, attn0_cache gets var_9 and attn1_cache gets var_10.
        sortByNumber(names, trailingNumber);
        queues[shape] = std::deque<std::string>(names.begin(), names.end());
    }

    for (const auto name : stateInputNames) {
        const std::string input(name);
        const auto shape = keys.stateShapes.find(input);
        // A name the model does not declare is skipped before it can use up an output, so later
        // matches do not shift.
        if (shape == keys.stateShapes.end())
            continue;
        if (direct.contains(input)) {
            keys.stateMapping.push_back({input, input});
            continue;
        }
        auto queue = queues.find(shape->second);
        if (queue == queues.end() || queue->second.empty())
            throw DiscoveryError::unmatchedStateInput(input, shape->second);
        keys.stateMapping.push_back({input, queue->second.front()});
        // Removed once used, so no output feeds two inputs; a shape that runs out of outputs
        // throws above.
        queue->second.pop_front();
    }
    return keys;
}

} // namespace zerrant
