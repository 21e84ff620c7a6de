/*
 * Hands tests the files generated below kRoot: checkpoints copied into a folder of their own,
 * audio samples and reference features. The checkpoint writers take weights and configuration from
 * the generated files but add a tokenizer.json made in code. For the speaking checkpoint that
 * tokenizer is extended with merges from words.json and checked against the ids stored there.
 */
#include "Quarlek/Testing/WhisperCheckpointFiles.h"

#include "Quarlek/Testing/WhisperTestTokenizer.h"

#include "Platform/Tokenizers/Tokenizer.h"
#include "Platform/Values/Json.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace quarlek::testsupport {
namespace {

namespace fs = std::filesystem;

// A path fixed at compile time by the build's definition of this macro.
const fs::path kRoot = QUARLEK_WHISPER_CHECKPOINT;

// The sentence, its words' ids and the merges that make them, as the
// checkpoint's writer left them.
const platform::Json& speakingWords()
{
    // Parsed once, on first use. If the file is absent the exception leaves the static
    // uninitialised, so the next call tries again.
    static const platform::Json words = [] {
        const auto file = kRoot / "speaking-checkpoint" / "words.json";
        std::ifstream stream(file, std::ios::binary);
        if (!stream)
            throw std::runtime_error("No generated file " + file.string());
        return platform::parseJson(std::string(std::istreambuf_iterator<char>(stream), {}));
    }();
    return words;
}

std::vector<float> readFloats(const fs::path& file)
{
    // Opening at the end makes tellg() the file's size in bytes; the seek back to 0 must come
    // before the read.
    std::ifstream stream(file, std::ios::binary | std::ios::ate);
    if (!stream)
        throw std::runtime_error("No generated file " + file.string());
    // The file is raw floats without a header: 4000 bytes give 1000 values where a float has 4
    // bytes.
    std::vector<float> values(static_cast<size_t>(stream.tellg()) / sizeof(float));
    stream.seekg(0);
    stream.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(float)));
    return values;
}

} // namespace

fs::path WhisperCheckpointFiles::writeCheckpoint(const fs::path& folder, bool float16)
{
    fs::create_directories(folder);
    const auto source = kRoot / (float16 ? "checkpoint-float16" : "checkpoint");
    // Files of the same name are replaced, so a folder can be written again.
    for (const char* name : {"config.json", "model.safetensors", "generation_config.json", "preprocessor_config.json"})
        fs::copy_file(source / name, folder / name, fs::copy_options::overwrite_existing);
    std::ofstream(folder / "tokenizer.json", std::ios::binary) << whisperTestTokenizerJson();
    return folder;
}

fs::path WhisperCheckpointFiles::writeSpeakingCheckpoint(const fs::path& folder)
{
    fs::create_directories(folder);
    const auto source = kRoot / "speaking-checkpoint";
    for (const char* name : {"config.json", "model.safetensors", "generation_config.json", "preprocessor_config.json"})
        fs::copy_file(source / name, folder / name, fs::copy_options::overwrite_existing);
    // Each entry of "merges" is a pair of pieces. Their order is kept, because a merge's place in
    // the list decides the id of the piece it makes.
    std::vector<std::pair<std::string, std::string>> merges;
    for (const auto& pair : speakingWords().at("merges"))
        merges.emplace_back(pair.at(0).get<std::string>(), pair.at(1).get<std::string>());
    const auto tokenizer = whisperTestTokenizerJson(merges);
    // The weights know the words by id: the tokenizer must number them alike.
    const auto ids = speakingWords().at("ids").get<std::vector<int64_t>>();
    // The words' pieces carry their leading space, so the decoded text starts with one that the
    // stored sentence lacks. The test runs before tokenizer.json is written; on a mismatch the
    // four copied files stay in the folder.
    if (platform::Tokenizer::fromJson(platform::parseJson(tokenizer)).decode(ids) != " " + speakingSentence())
        throw std::runtime_error("The speaking checkpoint's tokenizer numbers its words differently");
    std::ofstream(folder / "tokenizer.json", std::ios::binary) << tokenizer;
    return folder;
}

std::string WhisperCheckpointFiles::speakingSentence() { return speakingWords().at("sentence").get<std::string>(); }

fs::path WhisperCheckpointFiles::torchScriptFolder() { return kRoot / "torchscript"; }

std::vector<float> WhisperCheckpointFiles::audio(const std::string& signal)
{
    auto samples = readFloats(kRoot / "mel" / (signal + ".audio"));
    // 30 s at 16 kHz: a shorter signal is padded with silence, a longer one is cut.
    samples.resize(480000, 0.0f);
    return samples;
}

std::vector<float> WhisperCheckpointFiles::referenceMel(const std::string& signal, int64_t bins)
{
    // "tone" with 80 bins reads "tone-80.mel".
    return readFloats(kRoot / "mel" / (signal + "-" + std::to_string(bins) + ".mel"));
}

} // namespace quarlek::testsupport
