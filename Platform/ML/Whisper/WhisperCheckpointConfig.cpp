/*
 * Reads a checkpoint's three JSON files into one Config and refuses those that contradict each
 * other. readConfig() must run first: the alignment heads are checked against its layer and head
 * counts, and the tokenizer's largest id against its vocabulary size. Failures to read, parse or
 * fit are reported as a ModelError naming the file at fault.
 */
#include "Platform/ML/Whisper/WhisperCheckpointConfig.h"

#include "Platform/ML/ModelError.h"
#include "Platform/Tokenizers/Tokenizer.h"
#include "Platform/Values/Json.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace platform::whisper_checkpoint {

namespace fs = std::filesystem;

// Reads the whole file into memory, then parses it. A file that cannot be opened and one that does
// not parse get different messages.
Json readJsonFile(const fs::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        throw ModelError::invalidFile(file.string(), " cannot be read");
    std::ostringstream text;
    text << stream.rdbuf();
    try {
        return parseJson(text.str());
    } catch (const std::exception& error) {
        throw ModelError::invalidFile(file.string(), std::string(" is unreadable: ") + error.what());
    }
}

WhisperCheckpoint::Config readConfig(const fs::path& folder)
{
    const auto file = folder / "config.json";
    const Json json = readJsonFile(file);
    WhisperCheckpoint::Config config;
    try {
        // A file without model_type is refused too, whereas a missing activation_function counts
        // as gelu and a missing scale_embedding as false.
        const auto type = json.value("model_type", std::string());
        if (type != "whisper")
            throw ModelError::invalidFile(file.string(), " describes a model of type \"" + type + "\", not Whisper");
        const auto activation = json.value("activation_function", std::string("gelu"));
        if (activation != "gelu")
            throw ModelError::invalidFile(file.string(), " asks for the unsupported activation " + activation);
        if (json.value("scale_embedding", false))
            throw ModelError::invalidFile(file.string(), " asks for scaled embeddings");
        // The sizes have no defaults: at() throws for a missing key, and the last handler below
        // turns that into an error naming the file.
        config.vocabularySize = integerValue<int64_t>(json.at("vocab_size"));
        config.width = integerValue<int64_t>(json.at("d_model"));
        config.encoderLayers = integerValue<int64_t>(json.at("encoder_layers"));
        config.encoderHeads = integerValue<int64_t>(json.at("encoder_attention_heads"));
        config.encoderFfn = integerValue<int64_t>(json.at("encoder_ffn_dim"));
        config.decoderLayers = integerValue<int64_t>(json.at("decoder_layers"));
        config.decoderHeads = integerValue<int64_t>(json.at("decoder_attention_heads"));
        config.decoderFfn = integerValue<int64_t>(json.at("decoder_ffn_dim"));
        config.melBins = integerValue<int64_t>(json.at("num_mel_bins"));
        config.sourcePositions = integerValue<int64_t>(json.at("max_source_positions"));
        config.targetPositions = integerValue<int64_t>(json.at("max_target_positions"));
    } catch (const ModelError&) {
        // Lets the checks' own messages through, which the next handler would otherwise wrap as
        // unreadable.
        throw;
    } catch (const std::exception& error) {
        throw ModelError::invalidFile(file.string(), std::string(" is unreadable: ") + error.what());
    }
    // The test for positive sizes comes first in the condition, so a head count of zero is refused
    // before it can divide. Width 384 with 6 heads passes, at 64 a head; with 5 heads it leaves a
    // remainder of 4 and is refused.
    const auto sizes = {config.vocabularySize, config.width, config.encoderLayers, config.encoderHeads,
        config.encoderFfn, config.decoderLayers, config.decoderHeads, config.decoderFfn, config.melBins,
        config.sourcePositions, config.targetPositions};
    // The front end gives 3000 frames a window, which the encoder's stride halves.
    if (std::any_of(sizes.begin(), sizes.end(), [](int64_t v) { return v <= 0; })
        || config.width % config.encoderHeads != 0 || config.width % config.decoderHeads != 0
        || config.sourcePositions != 1500)
        throw ModelError::invalidFile(file.string(), " has sizes that do not fit together");
    return config;
}

void readAlignmentHeads(const fs::path& folder, WhisperCheckpoint::Config& config)
{
    const auto file = folder / "generation_config.json";
    const Json json = readJsonFile(file);
    try {
        for (const auto& pair : json.at("alignment_heads")) {
            // at() throws for a pair with fewer than two entries; the size test below catches
            // longer ones.
            const auto layer = integerValue<int64_t>(pair.at(0));
            const auto head = integerValue<int64_t>(pair.at(1));
            if (pair.size() != 2 || layer < 0 || layer >= config.decoderLayers || head < 0 || head >= config.decoderHeads)
                throw ModelError::invalidFile(file.string(), " names the alignment head " + pair.dump()
                    + ", which the decoder lacks");
            // The file's order and repeats are kept. The decoder step averages over the entries,
            // so a pair listed twice counts twice.
            config.alignmentHeads.emplace_back(layer, head);
        }
    } catch (const ModelError&) {
        throw;
    } catch (const std::exception& error) {
        throw ModelError::invalidFile(file.string(), std::string(" is unreadable: ") + error.what());
    }
    // With no heads to average, the alignment of each decoder step would be all zeros and carry no
    // timing.
    if (config.alignmentHeads.empty())
        throw ModelError::invalidFile(file.string(), " names no alignment heads");
}

// Every id of the tokenizer lies in the vocabulary, and the vocabulary holds
// no more than the 1501 time tokens older tokenizer files leave out.
void checkTokenizer(const fs::path& folder, const WhisperCheckpoint::Config& config)
{
    const auto file = folder / "tokenizer.json";
    int64_t largest = 0;
    try {
        // This parses the whole tokenizer just for its largest id; the tokenizer itself is dropped
        // at the end of the statement.
        largest = Tokenizer::fromFile(file).largestId();
    } catch (const std::exception& error) {
        throw ModelError::invalidFile(file.string(), std::string(" is unreadable: ") + error.what());
    }
    // Ids start at zero, so the largest must be below the vocabulary size. For a vocabulary of
    // 51865, a largest id of 50363 leaves 1501 ids over and passes, while 50362 leaves 1502 and is
    // refused.
    if (largest >= config.vocabularySize || config.vocabularySize - largest - 1 > 1501)
        throw ModelError::invalidFile(file.string(), " reaches the id " + std::to_string(largest)
            + ", which does not fit the model's vocabulary of " + std::to_string(config.vocabularySize));
}

WhisperCheckpoint::Config readCheckpointConfig(const fs::path& folder)
{
    WhisperCheckpoint::Config config = readConfig(folder);
    readAlignmentHeads(folder, config);
    checkTokenizer(folder, config);
    return config;
}

} // namespace platform::whisper_checkpoint
