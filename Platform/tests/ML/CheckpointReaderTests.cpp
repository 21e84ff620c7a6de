#include "Platform/ML/Checkpoint/NumpyArchive.h"
#include "Platform/ML/Checkpoint/NumpyArray.h"
#include "Platform/ML/Checkpoint/TorchCheckpoint.h"
#include "Platform/ML/ModelError.h"
#include "Platform/ML/Testing/DiarizerCheckpointFiles.h"
#include "Platform/Values/Json.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>

using namespace platform;
using testsupport::DiarizerCheckpointFiles;

namespace {

namespace fs = std::filesystem;

fs::path reader(const std::string& name) { return DiarizerCheckpointFiles::readers() / name; }

std::vector<float> range(int count, float scale = 1.0F)
{
    std::vector<float> values;
    for (int i = 0; i < count; ++i)
        values.push_back(static_cast<float>(i) * scale);
    return values;
}

struct Outcome {
    enum { refused, opened, otherError, killed } kind;
    std::string text;
};

// The number of bytes of address space this process holds now.
rlim_t addressSpace()
{
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// Runs `open` in a forked child with 10 s (or `seconds`) and 256 MiB of address space
// beyond what the process holds: a reader that loops or allocates what a
// hostile file declares dies there instead of taking the tests with it.
Outcome inBoundedChild(const std::function<void()>& open, unsigned seconds = 10)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return {Outcome::otherError, "no pipe"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        const rlim_t limit = addressSpace() + (rlim_t{256} << 20);
        const rlimit bound{limit, limit};
        ::setrlimit(RLIMIT_AS, &bound);
        ::alarm(seconds);
        char kind = 'o';
        std::string text;
        try {
            open();
        } catch (const ModelError& error) {
            kind = 'r';
            text = error.what();
        } catch (const std::exception& error) {
            kind = 'e';
            text = error.what();
        }
        const std::string message = kind + text;
        (void)!::write(pipe[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<size_t>(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || message.empty())
        return {Outcome::killed, WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status)) : "no answer"};
    const auto kind = message[0] == 'r' ? Outcome::refused : message[0] == 'o' ? Outcome::opened : Outcome::otherError;
    return {kind, message.substr(1)};
}

} // namespace

TEST(TorchCheckpoint, ReadsAPlainStateDictWhateverItsFolder)
{
    for (const char* name : {"plain.bin", "stream.bin", "newer.bin"}) {
        SCOPED_TRACE(name);
        const auto checkpoint = TorchCheckpoint::open(reader(name));
        ASSERT_EQ(checkpoint.tensors().size(), 3u);
        EXPECT_EQ(checkpoint.tensor("a").shape, (std::vector<int64_t>{2, 3}));
        EXPECT_EQ(checkpoint.floats("a"), range(6));
        EXPECT_EQ(checkpoint.floats("b", {1}), std::vector<float>{7.5F});
        EXPECT_EQ(checkpoint.tensor("count").shape, std::vector<int64_t>{});
        EXPECT_EQ(checkpoint.integers("count"), std::vector<int64_t>{12});
        EXPECT_TRUE(checkpoint.hyperParameters().empty());
        EXPECT_TRUE(checkpoint.information().empty());
        const auto array = checkpoint.array("a");
        EXPECT_EQ(array.shape(), (std::vector<int64_t>{2, 3}));
        EXPECT_EQ(array.toVector<float>(), range(6));
    }
}

TEST(TorchCheckpoint, ReadsATrainingCheckpointOfEveryValueKind)
{
    const auto checkpoint = TorchCheckpoint::open(reader("training.bin"));
    EXPECT_EQ(checkpoint.tensors().size(), 154u);
    // Names and tensors past the memo's first 255 indexes.
    EXPECT_EQ(checkpoint.floats("layer.0.weight"), (std::vector<float>{0, 0}));
    EXPECT_EQ(checkpoint.floats("layer.149.weight"), (std::vector<float>{149, 149}));
    // Two tensors over one storage, the second at an offset.
    EXPECT_EQ(checkpoint.floats("shared.first", {10}), range(10));
    auto second = range(40);
    second.erase(second.begin(), second.begin() + 10);
    EXPECT_EQ(checkpoint.floats("shared.second", {5, 6}), second);
    // A transposed view: read in its own order.
    EXPECT_EQ(checkpoint.tensor("transposed").strides, (std::vector<int64_t>{1, 4}));
    EXPECT_EQ(checkpoint.floats("transposed", {4, 3}), (std::vector<float>{0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11}));
    EXPECT_EQ(checkpoint.array("transposed").toVector<float>(), (std::vector<float>{0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11}));
    EXPECT_EQ(checkpoint.integers("steps"), std::vector<int64_t>{-5});

    const auto expected = parseJson(R"({"sample_rate": 16000, "duration": 2.5, "negative": -1234567890123,
        "flags": [true, false, null], "pair": [0.25, -3], "nested": {"sincnet": {"stride": 10}}})");
    EXPECT_EQ(checkpoint.hyperParameters(), expected);
    const auto& information = checkpoint.information();
    EXPECT_EQ(information["epoch"], 3);
    const auto& library = information["pyannote.audio"];
    EXPECT_TRUE(library["versions"]["torch"].is_string());
    const auto& specifications = library["specifications"];
    EXPECT_EQ(specifications["__class__"], "pyannote.audio.core.task.Specifications");
    EXPECT_EQ(specifications["duration"], 10.0);
    EXPECT_EQ(specifications["classes"], parseJson(R"(["a", "b"])"));
    EXPECT_EQ(specifications["problem"]["__class__"], "pyannote.audio.core.task.Problem");
    EXPECT_EQ(specifications["problem"]["name"], "MONO_LABEL_CLASSIFICATION");
    EXPECT_EQ(specifications["resolution"]["name"], "FRAME");

    // The enum members older interpreters write: by value.
    const auto older = TorchCheckpoint::open(reader("enum-values.bin"));
    EXPECT_EQ(older.floats("a"), range(6));
    EXPECT_EQ(older.information()["pyannote.audio"]["specifications"]["problem"]["value"], 3);
}

TEST(TorchCheckpoint, ReadsThePublicRepositoriesCheckpoints)
{
    const auto repository = DiarizerCheckpointFiles::repository();
    const auto segmentation = TorchCheckpoint::open(repository / "segmentation" / "pytorch_model.bin");
    EXPECT_EQ(segmentation.tensors().size(), 54u);
    EXPECT_EQ(segmentation.tensor("lstm.weight_ih_l3_reverse").shape, (std::vector<int64_t>{512, 256}));
    EXPECT_EQ(segmentation.tensor("sincnet.conv1d.0.filterbank.n_").shape, (std::vector<int64_t>{1, 125}));
    EXPECT_EQ(segmentation.hyperParameters()["lstm"]["num_layers"], 4);
    EXPECT_EQ(segmentation.information()["pyannote.audio"]["architecture"]["class"], "PyanNet");

    const auto embedding = TorchCheckpoint::open(repository / "embedding" / "pytorch_model.bin");
    EXPECT_EQ(embedding.tensors().size(), 218u);
    int integers = 0;
    for (const auto& [name, tensor] : embedding.tensors())
        integers += tensor.dataType == TorchCheckpoint::DataType::int64;
    EXPECT_EQ(integers, 36);
    EXPECT_TRUE(embedding.hyperParameters().empty());
    EXPECT_EQ(embedding.information()["pyannote.audio"]["architecture"]["class"], "WeSpeakerResNet34");
}

TEST(TorchCheckpoint, NamesTheTensorAMisreadAsks)
{
    const auto checkpoint = TorchCheckpoint::open(reader("plain.bin"));
    const auto text = [&](const std::function<void()>& read) {
        try {
            read();
        } catch (const ModelError& error) {
            return std::string(error.what());
        }
        return std::string("nothing thrown");
    };
    EXPECT_NE(text([&] { checkpoint.tensor("missing"); }).find("has no tensor missing"), std::string::npos);
    EXPECT_NE(text([&] { checkpoint.floats("a", {3, 2}); }).find("the tensor a has the shape [2, 3], not [3, 2]"), std::string::npos);
    EXPECT_NE(text([&] { checkpoint.floats("count"); }).find("the tensor count is not of float32"), std::string::npos);
    EXPECT_NE(text([&] { checkpoint.integers("a"); }).find("the tensor a is not of int64"), std::string::npos);
}

TEST(CheckpointReaders, RefuseHostileFilesInBoundedTimeAndMemory)
{
    struct Case {
        const char* file;
        const char* message;
    };
    const Case torchCases[] = {
        {"global.bin", "its pickle names posix.system, which a checkpoint's tensors do not need"},
        {"huge-storage.bin", "declares 1152921504606846976 elements in storage 0 of 8 bytes"},
        {"huge-tensor.bin", "rebuilds a tensor reaching past its storage 0"},
        {"deep-marks.bin", "nests deeper than 64"},
        {"deep-tuples.bin", "nests deeper than 64"},
        {"cycle.bin", "changes a value already placed in another"},
        {"shared.bin", "shares values more often than a checkpoint does"},
        {"opcode.bin", "uses opcode 0x82"},
        {"past-end.bin", "has entry archive/data/0 reaching past the end of the file"},
        {"overlap.bin", "over the same bytes"},
        {"big-endian.bin", "holds storages of byte order \"big\", not little-endian"},
    };
    for (const auto& c : torchCases) {
        SCOPED_TRACE(c.file);
        const auto outcome = inBoundedChild([&] { TorchCheckpoint::open(reader("hostile") / c.file); });
        EXPECT_EQ(outcome.kind, Outcome::refused) << outcome.text;
        EXPECT_NE(outcome.text.find(c.message), std::string::npos) << outcome.text;
    }
    const Case numpyCases[] = {
        {"header.npy", "has a header reaching past its end"},
        {"overflow.npy", "has a shape whose size overflows"},
        {"bomb.npz", "holds big.npy, which does not inflate to its declared 4096 bytes"},
    };
    for (const auto& c : numpyCases) {
        SCOPED_TRACE(c.file);
        const auto file = reader("hostile") / c.file;
        const auto outcome = inBoundedChild([&] {
            if (file.extension() == ".npz")
                NumpyArchive::open(file);
            else
                NumpyArray::read(file);
        });
        EXPECT_EQ(outcome.kind, Outcome::refused) << outcome.text;
        EXPECT_NE(outcome.text.find(c.message), std::string::npos) << outcome.text;
    }
}

TEST(CheckpointReaders, RefuseCutAndForeignFiles)
{
    const fs::path folder = fs::temp_directory_path() / ("vondrel-checkpoint-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ifstream source(reader("training.bin"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    struct Case {
        const char* label;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"empty", "", "is not a zip archive (too short)"},
        {"cut in half", bytes.substr(0, bytes.size() / 2), "no end of central directory"},
        {"not a zip", std::string(4096, 'x'), "no end of central directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto file = folder / "model.bin";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        const auto outcome = inBoundedChild([&] { TorchCheckpoint::open(file); });
        EXPECT_EQ(outcome.kind, Outcome::refused) << outcome.text;
        EXPECT_NE(outcome.text.find(c.message), std::string::npos) << outcome.text;
    }
    // A numpy archive is a zip without a pickle.
    const auto outcome = inBoundedChild([&] { TorchCheckpoint::open(reader("stored.npz")); });
    EXPECT_NE(outcome.text.find("is not a PyTorch checkpoint"), std::string::npos) << outcome.text;
    fs::remove_all(folder);
}

TEST(CheckpointReaders, ReadOrRefuseFilesWithAnyByteChanged)
{
    // Every byte of a training checkpoint and of a deflated archive set to
    // 0x00 and to 0xFF in turn: each file opens or is refused with a
    // ModelError, and nothing is read outside it (the child would die).
    const fs::path folder = fs::temp_directory_path() / ("vondrel-corrupted-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (const char* name : {"training.bin", "deflated.npz"}) {
        SCOPED_TRACE(name);
        std::ifstream source(reader(name), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
        const auto file = folder / name;
        const auto outcome = inBoundedChild([&] {
            // Every byte of a small file; a sample across a larger one.
            const size_t step = std::max<size_t>(1, bytes.size() / 1000);
            for (size_t at = 0; at < bytes.size(); at += step)
                for (const char value : {'\x00', '\xff'}) {
                    std::string changed = bytes;
                    changed[at] = value;
                    std::ofstream(file, std::ios::binary | std::ios::trunc) << changed;
                    try {
                        if (file.extension() == ".npz") {
                            const auto archive = NumpyArchive::open(file);
                            for (const auto& [array, values] : archive.arrays())
                                values.doubles();
                        } else {
                            const auto checkpoint = TorchCheckpoint::open(file);
                            for (const auto& [tensor, entry] : checkpoint.tensors())
                                entry.dataType == TorchCheckpoint::DataType::float32 ? (void)checkpoint.floats(tensor)
                                                                                      : (void)checkpoint.integers(tensor);
                        }
                    } catch (const ModelError&) {
                    } catch (const std::exception& error) {
                        throw std::runtime_error("byte " + std::to_string(at) + " set to " + std::to_string(int(value)) + ": " + error.what());
                    }
                }
        }, 120);
        EXPECT_EQ(outcome.kind, Outcome::opened) << outcome.text;
    }
    fs::remove_all(folder);
}

TEST(NumpyArray, ReadsEveryHeaderVersionAndOrder)
{
    std::vector<double> matrix;
    for (int i = 0; i < 12; ++i)
        matrix.push_back(0.5 * i);
    for (const char* name : {"matrix.npy", "fortran.npy", "version2.npy"}) {
        SCOPED_TRACE(name);
        const auto array = NumpyArray::read(reader(name));
        EXPECT_EQ(array.shape, (std::vector<int64_t>{3, 4}));
        EXPECT_EQ(array.doubles(), matrix);
    }
    EXPECT_TRUE(NumpyArray::read(reader("fortran.npy")).fortranOrder);
    EXPECT_EQ(NumpyArray::read(reader("version2.npy")).descr, "<f4");
}

TEST(NumpyArchive, ReadsStoredAndDeflatedArchives)
{
    std::vector<double> matrix;
    for (int i = 0; i < 12; ++i)
        matrix.push_back(0.5 * i);
    const auto stored = NumpyArchive::open(reader("stored.npz"));
    EXPECT_EQ(stored.arrays().size(), 3u);
    EXPECT_EQ(stored.doubles("matrix", {3, 4}), matrix);
    EXPECT_EQ(stored.doubles("scalar", {}), std::vector<double>{2.5});
    EXPECT_EQ(stored.doubles("counts", {5}), (std::vector<double>{0, 1, 2, 3, 4}));

    const auto deflated = NumpyArchive::open(reader("deflated.npz"));
    EXPECT_EQ(deflated.doubles("matrix", {3, 4}), matrix);
    const auto vector = deflated.doubles("vector", {7});
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(static_cast<float>(vector[static_cast<size_t>(i)]), static_cast<float>(i / 6.0));

    try {
        stored.doubles("matrix", {4, 3});
        ADD_FAILURE() << "a misshapen array was read";
    } catch (const ModelError& error) {
        EXPECT_NE(std::string(error.what()).find("the array matrix has the shape [3, 4], not [4, 3]"), std::string::npos)
            << error.what();
    }
    EXPECT_THROW(stored.array("missing"), ModelError);
}
