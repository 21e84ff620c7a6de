#include "Quarlek/Testing/WhisperCheckpointFiles.h"

#include "Quarlek/Testing/WhisperTestTokenizer.h"

#include <fstream>
#include <stdexcept>

namespace quarlek::testsupport {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = QUARLEK_WHISPER_CHECKPOINT;

std::vector<float> readFloats(const fs::path& file)
{
    std::ifstream stream(file, std::ios::binary | std::ios::ate);
    if (!stream)
        throw std::runtime_error("No generated file " + file.string());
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
    for (const char* name : {"config.json", "model.safetensors", "generation_config.json", "preprocessor_config.json"})
        fs::copy_file(source / name, folder / name, fs::copy_options::overwrite_existing);
    std::ofstream(folder / "tokenizer.json", std::ios::binary) << whisperTestTokenizerJson();
    return folder;
}

fs::path WhisperCheckpointFiles::torchScriptFolder() { return kRoot / "torchscript"; }

std::vector<float> WhisperCheckpointFiles::audio(const std::string& signal)
{
    auto samples = readFloats(kRoot / "mel" / (signal + ".audio"));
    samples.resize(480000, 0.0f);
    return samples;
}

std::vector<float> WhisperCheckpointFiles::referenceMel(const std::string& signal, int64_t bins)
{
    return readFloats(kRoot / "mel" / (signal + "-" + std::to_string(bins) + ".mel"));
}

} // namespace quarlek::testsupport
