// Runs one model-file reader over one file, for the hostile-file tests,
// which start it with bounded memory and time: a reader that crashes,
// loops or allocates what a file declares takes only this process down.
//
//   model_file_probe <reader> <file> [<second file>]
//   model_file_probe sweep <reader> <file>
//
// Readers: checkpoint, segmentation, embedding, npy, npz, plda (the
// transform and the PLDA archive), safetensors, torchscript (a model
// folder). Every tensor or array is read, as a loader would. "sweep" reads
// every variant of the file with one byte set to 0x00 and to 0xFF (a sample
// across a larger file), each of which must open or be refused.
//
// The report goes to file descriptor 3, line by line: "outcome refused",
// "opened" or "error"; "message <text>"; "peak <kilobytes of resident
// memory at most>".
#include "Platform/ML/Checkpoint/NumpyArchive.h"
#include "Platform/ML/Checkpoint/NumpyArray.h"
#include "Platform/ML/Checkpoint/TorchCheckpoint.h"
#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/Diarizer/EmbeddingCheckpoint.h"
#include "Platform/ML/Diarizer/PldaCheckpoint.h"
#include "Platform/ML/Diarizer/SegmentationCheckpoint.h"
#include "Platform/ML/ModelError.h"
#include "Platform/ML/Checkpoint/SafetensorsFile.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace {

using namespace platform;
namespace fs = std::filesystem;

void read(const std::string& reader, const fs::path& file, const fs::path& second)
{
    if (reader == "checkpoint") {
        const auto checkpoint = TorchCheckpoint::open(file);
        for (const auto& [name, tensor] : checkpoint.tensors())
            tensor.dataType == TorchCheckpoint::DataType::float32 ? (void)checkpoint.floats(name) : (void)checkpoint.integers(name);
    } else if (reader == "segmentation") {
        SegmentationCheckpoint::load(file);
    } else if (reader == "embedding") {
        EmbeddingCheckpoint::load(file);
    } else if (reader == "npy") {
        NumpyArray::read(file).doubles();
    } else if (reader == "npz") {
        const auto archive = NumpyArchive::open(file);
        for (const auto& name : archive.names())
            archive.array(name).doubles();
    } else if (reader == "plda") {
        PldaCheckpoint::load(file, second);
    } else if (reader == "safetensors") {
        const auto weights = SafetensorsFile::open(file);
        for (const auto& [name, tensor] : weights.tensors())
            weights.floats(name);
    } else if (reader == "torchscript") {
        CompiledModel::load(file);
    } else {
        throw std::invalid_argument("no reader " + reader);
    }
}

// Every byte set to 0x00 and to 0xFF in turn: each variant opens or is
// refused with a ModelError, and nothing is read outside it.
void sweep(const std::string& reader, const fs::path& file)
{
    std::ifstream source(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    const fs::path variant = fs::temp_directory_path() / ("vondrel-sweep-" + std::to_string(::getpid()) + file.extension().string());
    const size_t step = std::max<size_t>(1, bytes.size() / 1000);
    for (size_t at = 0; at < bytes.size(); at += step)
        for (const char value : {'\x00', '\xff'}) {
            std::string changed = bytes;
            changed[at] = value;
            std::ofstream(variant, std::ios::binary | std::ios::trunc) << changed;
            try {
                read(reader, variant, {});
            } catch (const ModelError&) {
            } catch (const std::exception& error) {
                fs::remove(variant);
                throw std::runtime_error("byte " + std::to_string(at) + " set to " + std::to_string(int(value)) + ": " + error.what());
            }
        }
    fs::remove(variant);
}

} // namespace

int main(int argc, char** argv)
{
    FILE* report = ::fdopen(3, "w");
    if (!report || argc < 3)
        return 2;
    const std::string first = argv[1];
    std::string outcome = "opened";
    std::string message;
    try {
        if (first == "sweep" && argc >= 4)
            sweep(argv[2], argv[3]);
        else
            read(first, argv[2], argc >= 4 ? fs::path(argv[3]) : fs::path());
    } catch (const ModelError& error) {
        outcome = "refused";
        message = error.what();
    } catch (const std::exception& error) {
        outcome = "error";
        message = error.what();
    }
    std::replace(message.begin(), message.end(), '\n', ' ');
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::fprintf(report, "outcome %s\nmessage %s\npeak %ld\n", outcome.c_str(), message.c_str(), usage.ru_maxrss);
    std::fclose(report);
    return 0;
}
