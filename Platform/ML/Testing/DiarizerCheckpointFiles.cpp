/*
 * Finds the generated test files under one root fixed at compile time and loads the raw numeric
 * ones whole into vectors. The path functions only join names and touch no disk, so a file that is
 * absent shows up when it is read or copied.
 */
#include "Platform/ML/Testing/DiarizerCheckpointFiles.h"

#include <fstream>
#include <stdexcept>

namespace platform::testsupport {

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = PLATFORM_DIARIZER_CHECKPOINTS;

template <typename T>
std::vector<T> readValues(const fs::path& file)
{
    // Opening at the end makes tellg() the file's size: 640000 bytes give 160000 floats. The bytes
    // are taken as they lie, so T must be the type the file was written with.
    std::ifstream stream(file, std::ios::binary | std::ios::ate);
    if (!stream)
        throw std::runtime_error("No generated file " + file.string());
    std::vector<T> values(static_cast<size_t>(stream.tellg()) / sizeof(T));
    stream.seekg(0);
    stream.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(T)));
    return values;
}

} // namespace

fs::path DiarizerCheckpointFiles::repository() { return kRoot / "repository"; }

fs::path DiarizerCheckpointFiles::writeRepository(const fs::path& folder)
{
    fs::create_directories(folder);
    // Overwriting lets a test restore changed files in the same folder; files the repository does
    // not have are left there.
    fs::copy(repository(), folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return folder;
}

fs::path DiarizerCheckpointFiles::readers() { return kRoot / "readers"; }

fs::path DiarizerCheckpointFiles::steeredSegmentation() { return kRoot / "steered" / "segmentation.bin"; }

std::vector<std::string> DiarizerCheckpointFiles::signalNames() { return {"tone", "noise", "speech"}; }

std::vector<float> DiarizerCheckpointFiles::audio(const std::string& signal)
{
    return readValues<float>(kRoot / "signals" / (signal + ".audio"));
}

std::vector<float> DiarizerCheckpointFiles::expected(const std::string& name)
{
    return readValues<float>(kRoot / "expected" / name);
}

std::vector<double> DiarizerCheckpointFiles::expectedDoubles(const std::string& name)
{
    return readValues<double>(kRoot / "expected" / name);
}

} // namespace platform::testsupport
