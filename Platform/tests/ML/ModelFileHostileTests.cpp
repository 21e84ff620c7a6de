/*
 * Gives damaged, lying and oversized model files to the readers and demands an orderly refusal.
 * The readers run in a separate program, started by probe under limits on memory and time; it
 * reports through a pipe, and probe turns the report and the exit status into a ProbeResult. Some
 * hostile files lie ready in a folder, the others are made here by cutting, rewriting or padding
 * good ones. Good files pass through the same probe to show that the limits leave them room. The
 * last test loads an archive of more than 2 GiB in the test process itself.
 */
#include "Platform/Archive/Testing/ZipWriter.h"
#include "Platform/Archive/ZipArchive.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/Testing/DiarizerCheckpointFiles.h"
#include "Platform/ML/Testing/SafetensorsWriter.h"
#include "Platform/ML/Testing/TinyModel.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

using namespace platform;
using testsupport::DiarizerCheckpointFiles;

// POSIX leaves it to the program to declare this variable. The probe gets a copy of the
// environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers reserve terabytes of address space for their shadow: there
// the bound is on resident memory, and an allocation past it fails as it
// would past the address-space limit.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// 4 GiB. The type comes before the shift because 4 << 30 does not fit an int.
constexpr rlim_t kAddressSpace = rlim_t{4} << 30;
constexpr auto kTimeLimit = std::chrono::seconds(60);

// Outcome, message and peak come from the probe's own report, the ending from the status the
// system gives for the process. A peak of 0 means that none was reported.
struct ProbeResult {
    std::string outcome; // refused, opened, error, or killed when no report came
    std::string message;
    long peakKilobytes = 0;
    std::string ending; // how the process ended
};

// Runs the probe in a child of 4 GiB of address space and 60 seconds (or
// `timeLimit`, for a sweep over a thousand files).
ProbeResult probe(const std::vector<std::string>& arguments, std::chrono::seconds timeLimit = kTimeLimit)
{
    // The argument and environment arrays are built before the fork. In a process that may have
    // other threads, the child should make nothing but plain system calls until execve, and
    // allocating memory is not one of them.
    std::vector<std::string> words{MODEL_FILE_PROBE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These point into the strings above, so words must not change from here on: growing it could
    // move the strings.
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    // execve finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    // The bounds are appended to options that are already set, so those stay in force. This has to
    // happen before the pointers are taken below, since a longer string may move to other memory.
    if (kSanitized)
        for (auto& entry : environment)
            if (entry.starts_with("ASAN_OPTIONS=") || entry.starts_with("TSAN_OPTIONS="))
                entry += ":hard_rss_limit_mb=4096:max_allocation_size_mb=4096:allocator_may_return_null=1";
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    // Both ends close themselves on execve. What the probe keeps is the copy on descriptor 3 that
    // dup2 makes in the child, as such a copy does not inherit the flag.
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return {"killed", "no pipe", 0, ""};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(channel[1], 3);
        // Limits set on a process survive execve, so they are set here and bind the probe from its
        // first instruction.
        if (!kSanitized) {
            const rlimit space{kAddressSpace, kAddressSpace};
            ::setrlimit(RLIMIT_AS, &space);
        }
        // This limit counts processor time and ends a probe that spins. One that sleeps or blocks
        // uses none and is caught by the deadline in the parent.
        const auto seconds = static_cast<rlim_t>(timeLimit.count());
        const rlimit cpu{seconds, seconds};
        ::setrlimit(RLIMIT_CPU, &cpu);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(channel[1]);
    // The parent has closed its own writing end just above. If it stayed open, the read below
    // would not see the end of the report when the child is gone.
    std::string report;
    // The steady clock is not moved when the system time is set, so the deadline holds.
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    bool late = false;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The time left is worked out anew on each round, so a report that trickles in does not
        // extend the limit.
        if (left.count() <= 0) {
            late = true;
            ::kill(child, SIGKILL);
            break;
        }
        pollfd wait{channel[0], POLLIN, 0};
        // Nothing to read yet, or a signal broke the wait. The top of the loop decides whether
        // time remains.
        if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
        // Zero means that the writing end is closed, which is the normal end of a report. A report
        // may come in several pieces, so it is collected here and taken apart later.
        if (n <= 0)
            break;
        report.append(buffer, static_cast<size_t>(n));
    }
    ::close(channel[0]);
    // The child is waited for after the pipe has been drained. The other way round, a report
    // larger than the pipe's buffer would block the child in its write while the parent waits for
    // it. The wait also clears away a child killed for being late.
    int status = 0;
    ::waitpid(child, &status, 0);
    ProbeResult result;
    // Lateness is tested first, because the child was then killed by this function and would
    // otherwise read as "signal 9". An "exit 127" is what the child gives when execve fails.
    result.ending = late ? "past " + std::to_string(timeLimit.count()) + " s" : WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status)) : "exit " + std::to_string(WEXITSTATUS(status));
    std::map<std::string, std::string> lines;
    // One key and value per line, parted at the first space: "message a b" gives the key "message"
    // and the value "a b". A line without a space gets an empty value, and a last line without a
    // newline ends at the end of the report.
    for (size_t at = 0; at < report.size();) {
        const auto end = std::min(report.find('\n', at), report.size());
        const auto line = report.substr(at, end - at);
        const auto space = line.find(' ');
        lines[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
        at = end + 1;
    }
    // A probe that died before reporting has no outcome line, and that absence is what "killed"
    // stands for.
    result.outcome = lines.count("outcome") ? lines["outcome"] : "killed";
    result.message = lines["message"];
    result.peakKilobytes = lines.count("peak") ? std::stol(lines["peak"]) : 0;
    return result;
}

std::string cut(const fs::path& file, double fraction)
{
    // The length is rounded down: half of 1001 bytes is 500.
    const auto bytes = readFile(file);
    return bytes.substr(0, static_cast<size_t>(static_cast<double>(bytes.size()) * fraction));
}

// Hands the path back, so that a file can be made in the middle of a table row.
fs::path written(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    writeFileAtomically(file, bytes);
    return file;
}

// A safetensors file of one header and data.
std::string safetensors(const std::string& header, const std::string& data)
{
    // The format opens with the header's length in 8 bytes, lowest first: 300 is written as 2C 01
    // and six zeros.
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>((header.size() >> (8 * i)) & 0xFF);
    return bytes + header + data;
}

// The central directory's first entry of a zip, where its fields start.
size_t firstCentralEntry(const std::string& zip) { return zip.find("PK\x01\x02"); }

} // namespace

// Every model-file reader over files that are cut short, lie about their
// sizes, inflate far past what they hold, nest without end, play tricks with
// strides or hold the wrong types: each refused with a ModelError naming the
// file, inside the child's 4 GiB and 60 s, never a crash, a kill or an
// allocation failure.
TEST(ModelFileReaders, RefuseEveryHostileFileWithAModelErrorInsideTheirBounds)
{
    TemporaryFolder scratch("vondrel-hostile-");
    const fs::path made = scratch.path();
    const fs::path readers = DiarizerCheckpointFiles::readers();
    const fs::path hostile = readers / "hostile";
    const fs::path repository = DiarizerCheckpointFiles::repository();
    const fs::path segmentation = repository / "segmentation" / "pytorch_model.bin";
    const fs::path transform = repository / "plda" / "xvec_transform.npz";

    // A tiny module folder and its hostile twins.
    testsupport::TinyModel tiny;
    tiny.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"y": inputs["x"] * 2.0}
)";
    tiny.description.inputs = {FeatureDescription::multiArray("x", MultiArrayDataType::float32, {4})};
    tiny.description.outputs = {FeatureDescription::multiArray("y", MultiArrayDataType::float32, {4})};
    const fs::path good = tiny.write(made / "Good.mlmodelc");
    const std::string module = readFile(good / "model.pt");
    const std::string description = readFile(good / "coremldata.bin");
    // Makes a model folder from a module and a description and returns its path. The rows below
    // change one of the two and keep the other good, so a refusal belongs to the changed part.
    const auto folderWith = [&](const std::string& name, const std::string& moduleBytes, const std::string& descriptionBytes) {
        written(made / name / "model.pt", moduleBytes);
        written(made / name / "coremldata.bin", descriptionBytes);
        return made / name;
    };
    std::string lyingModule = module;
    {
        // Offset 24 of a central directory entry is the uncompressed size. Raising its lowest byte
        // by one makes it differ from the stored size, even if the byte wraps round from 255 to 0.
        const size_t entry = firstCentralEntry(lyingModule);
        lyingModule[entry + 24] = static_cast<char>(lyingModule[entry + 24] + 1); // its size, no longer its stored bytes
    }
    // Replaces the first mention of the type, which is enough to make the description name one
    // that is not supported.
    std::string floatType = description;
    floatType.replace(floatType.find("float32"), 7, "complex128");

    // The module archive with its records changed, the rest as written.
    const auto rewritten = [&](const std::string& name, const std::function<std::string(const std::string&, std::string)>& change) {
        // Copies the good module entry by entry through a change function, which sees the name and
        // the contents. The inner block closes both archives before the result is read back; until
        // the writer is closed, the file is not a complete zip.
        const fs::path file = made / (name + ".pt");
        {
            ZipArchive source(good / "model.pt");
            testsupport::ZipWriter out(file);
            for (const auto& entry : source.entries())
                if (entry.kind == ZipEntry::Kind::file)
                    out.file(entry.name, change(entry.name, source.contents(entry)));
            out.close();
        }
        return readFile(file);
    };
    // Set by the change functions when they find their record. Without this check, a record under
    // another name would slip through as an unchanged, good module.
    bool changedCode = false;
    bool changedConstants = false;
    const std::string bracketed = rewritten("bracketed", [&](const std::string& name, std::string contents) {
        const std::string expression = "inputs[\"x\"]";
        if (const auto at = contents.find(expression); name.find("/code/") != std::string::npos && at != std::string::npos) {
            // The brackets are balanced and the expression keeps its meaning; the depth alone is
            // what has to be refused.
            contents.replace(at, expression.size(), std::string(20000, '(') + expression + std::string(20000, ')'));
            changedCode = true;
        }
        return contents;
    });
    const std::string nestedConstants = rewritten("nested-constants", [&](const std::string& name, std::string contents) {
        if (!name.ends_with("/constants.pkl"))
            return contents;
        changedConstants = true;
        // A pickle of one value followed by 200000 opcodes that each wrap the top of the stack in
        // a tuple: a file of some 200 kB, but 200000 levels deep. The N after \x02 is not a
        // hexadecimal digit, so the escape ends before it.
        return "\x80\x02N" + std::string(200000, '\x85') + ".";
    });
    ASSERT_TRUE(changedCode) << "the tiny module's code has no inputs[\"x\"]";
    ASSERT_TRUE(changedConstants) << "the tiny module has no constants.pkl";

    // The header has 54 characters and ends at byte 62, so the row that cuts its file at 40 bytes
    // breaks off inside it.
    const std::string weightsHeader = R"({"w":{"dtype":"F32","shape":[2],"data_offsets":[0,8]}})";
    std::string lyingHeader = safetensors(weightsHeader, std::string(8, '\0'));
    lyingHeader[5] = '\x01'; // a header length of 2^40

    // The second path is for the PLDA reader, which takes two files, and stays empty for the
    // others. The message is a part of the expected refusal, not the whole of it.
    struct Row {
        std::string label;
        std::string reader;
        fs::path file;
        fs::path second;
        std::string message;
    };
    // Files made here are written while the table is being built, so they all exist before the
    // first probe starts.
    const std::vector<Row> rows = {
        // PyTorch checkpoints: the pickle machine and the zip beneath it.
        {"checkpoint: a global that would start a shell", "checkpoint", hostile / "global.bin", {},
            "its pickle names posix.system, which a checkpoint's tensors do not need"},
        {"checkpoint: a storage declaring 2^60 elements", "checkpoint", hostile / "huge-storage.bin", {},
            "declares 1152921504606846976 elements in storage 0 of 8 bytes"},
        {"checkpoint: a view reaching past its storage", "checkpoint", hostile / "huge-tensor.bin", {},
            "rebuilds a tensor reaching past its storage 0"},
        {"checkpoint: 100000 marks deep", "checkpoint", hostile / "deep-marks.bin", {}, "nests deeper than 64"},
        {"checkpoint: 100000 tuples deep", "checkpoint", hostile / "deep-tuples.bin", {}, "nests deeper than 64"},
        {"checkpoint: a list holding itself", "checkpoint", hostile / "cycle.bin", {}, "changes a value already placed in another"},
        {"checkpoint: values shared 2^60 times", "checkpoint", hostile / "shared.bin", {},
            "shares values more often than a checkpoint does"},
        {"checkpoint: an opcode a state dict never needs", "checkpoint", hostile / "opcode.bin", {}, "uses opcode 0x82"},
        {"checkpoint: an entry size past the file", "checkpoint", hostile / "past-end.bin", {},
            "has entry archive/data/0 reaching past the end of the file"},
        {"checkpoint: two entries over the same bytes", "checkpoint", hostile / "overlap.bin", {}, "over the same bytes"},
        {"checkpoint: big-endian storages", "checkpoint", hostile / "big-endian.bin", {},
            "holds storages of byte order \"big\", not little-endian"},
        {"checkpoint: a storage of float64", "checkpoint", hostile / "double.bin", {}, "its pickle names torch.DoubleStorage"},
        {"checkpoint: a deflated storage", "checkpoint", hostile / "deflated-storage.bin", {},
            "has a compressed storage archive/data/0"},
        {"checkpoint: 2 million memo pushes in 4 MiB", "checkpoint", hostile / "pushes.bin", {}, "stops with 2097145 values on its stack"},
        {"checkpoint: 33 million memo pushes", "checkpoint", hostile / "many-pushes.bin", {}, "has a pickle of 66000006 bytes"},
        {"checkpoint: 4 million values", "checkpoint", hostile / "values.bin", {}, "its pickle's values"},
        {"checkpoint: 2 million memo pushes into two lists", "checkpoint", hostile / "listed-pushes.bin", {},
            "its pickle's stack"},
        {"checkpoint: 817889 memo entries in 4 MiB", "checkpoint", hostile / "memo-entries.bin", {}, "its pickle's memo"},
        {"checkpoint: empty", "checkpoint", written(made / "empty.bin", ""), {}, "is not a zip archive (too short)"},
        {"checkpoint: cut in half", "checkpoint", written(made / "half.bin", cut(readers / "training.bin", 0.5)), {},
            "no end of central directory"},
        {"checkpoint: not a zip", "checkpoint", written(made / "text.bin", std::string(4096, 'x')), {}, "no end of central directory"},
        {"checkpoint: a numpy archive", "checkpoint", readers / "stored.npz", {}, "is not a PyTorch checkpoint"},
        // The stages over a real segmentation checkpoint.
        {"segmentation: classifier.weight [2^21, 128] over 896 floats", "segmentation", hostile / "segmentation-stride-21.bin", {},
            "the tensor classifier.weight is a view of the shape [2097152, 128] that repeats its storage's elements"},
        {"segmentation: classifier.weight [2^26, 128] over 896 floats", "segmentation", hostile / "segmentation-stride-26.bin", {},
            "the tensor classifier.weight is a view of the shape [67108864, 128] that repeats"},
        {"segmentation: classifier.weight [2^40, 128] over 896 floats", "segmentation", hostile / "segmentation-stride-40.bin", {},
            "the tensor classifier.weight is a view of the shape [1099511627776, 128] that repeats"},
        {"segmentation: classifier.weight [2^57, 128] over 896 floats", "segmentation", hostile / "segmentation-stride-57.bin", {},
            "rebuilds a tensor whose element count overflows"},
        {"segmentation: a thousand layers viewing one storage", "segmentation", hostile / "segmentation-views.bin", {},
            "bytes a file of"},
        {"checkpoint: a 3 MiB string recalled 400000 times", "checkpoint", hostile / "recalled-strings.bin", {},
            "the entries beside its state dict would take"},
        {"segmentation: classifier.weight of int64", "segmentation", hostile / "segmentation-int64.bin", {},
            "the tensor classifier.weight is not of float32"},
        {"segmentation: cut at 60 %", "segmentation", written(made / "segmentation.bin", cut(segmentation, 0.6)), {},
            "no end of central directory"},
        {"embedding: a segmentation checkpoint", "embedding", segmentation, {}, "has no tensor resnet.conv1.weight"},
        // numpy arrays and archives.
        {"npy: a header length past the file", "npy", hostile / "header.npy", {}, "has a header reaching past its end"},
        {"npy: a shape whose size overflows", "npy", hostile / "overflow.npy", {}, "has a shape whose size overflows"},
        {"npy: complex numbers", "npy", hostile / "complex.npy", {}, "holds elements of type <c16, which are not read"},
        {"npz: a member inflating past its declared 4 KiB", "npz", hostile / "bomb.npz", {},
            "holds big.npy, which does not inflate to its declared 4096 bytes"},
        {"npz: nine members of 255 MiB of zeros", "npz", hostile / "total.npz", {}, "the member m"},
        {"npz: cut in half", "npz", written(made / "half.npz", cut(readers / "deflated.npz", 0.5)), {}, "no end of central directory"},
        // The PLDA's arrays.
        {"plda: psi all zeros", "plda", hostile / "plda-psi-zero" / "xvec_transform.npz", hostile / "plda-psi-zero" / "plda.npz",
            "plda.npz holds a psi with a value that is not above zero"},
        {"plda: psi with a NaN", "plda", hostile / "plda-psi-nan" / "xvec_transform.npz", hostile / "plda-psi-nan" / "plda.npz",
            "plda.npz holds a psi with a value that is not a finite number"},
        {"plda: psi negative", "plda", hostile / "plda-psi-negative" / "xvec_transform.npz",
            hostile / "plda-psi-negative" / "plda.npz", "plda.npz holds a psi with a value that is not above zero"},
        {"plda: tr with an infinity", "plda", hostile / "plda-tr-infinite" / "xvec_transform.npz",
            hostile / "plda-tr-infinite" / "plda.npz", "plda.npz holds a tr with a value that is not a finite number"},
        {"plda: an lda of [255, 128] beside a mean1 of 256", "plda", hostile / "plda-lda-short" / "xvec_transform.npz",
            hostile / "plda-lda-short" / "plda.npz", "the array lda has the shape [255, 128], not [256, 128]"},
        {"plda: plda.npz cut in half", "plda", transform,
            written(made / "cut" / "plda.npz", cut(repository / "plda" / "plda.npz", 0.5)), "no end of central directory"},
        // safetensors weights.
        {"safetensors: cut in half", "safetensors",
            written(made / "cut.safetensors", safetensors(weightsHeader, std::string(8, '\0')).substr(0, 40)), {},
            "has a header reaching beyond the file"},
        {"safetensors: a header length of 2^40", "safetensors", written(made / "lying.safetensors", lyingHeader), {},
            "has a header reaching beyond the file"},
        {"safetensors: a shape of 2^68 elements", "safetensors",
            written(made / "overflow.safetensors",
                safetensors(R"({"w":{"dtype":"F32","shape":[4294967296,4294967296,16],"data_offsets":[0,8]}})", std::string(8, '\0'))),
            {}, "has a bad tensor w: a shape whose size overflows"},
        {"safetensors: a shape larger than its bytes", "safetensors",
            written(made / "short.safetensors",
                safetensors(R"({"w":{"dtype":"F32","shape":[1024,1024],"data_offsets":[0,8]}})", std::string(8, '\0'))),
            {}, "has a bad tensor w: a shape that does not match its byte count"},
        {"safetensors: an unknown type", "safetensors",
            written(made / "unknown.safetensors",
                safetensors(R"({"w":{"dtype":"F8_E4M3","shape":[8],"data_offsets":[0,8]}})", std::string(8, '\0'))),
            {}, "has a bad tensor w: unsupported type \"F8_E4M3\""},
        {"safetensors: a header 100000 arrays deep", "safetensors",
            written(made / "deep.safetensors",
                safetensors("{\"w\":" + std::string(100000, '[') + std::string(100000, ']') + "}", std::string(8, '\0'))),
            {}, "has a bad tensor w: dtype, shape or data_offsets missing"},
        {"safetensors: a header of 3 MiB", "safetensors",
            written(made / "padded.safetensors",
                safetensors(R"({"__metadata__":{"pad":")" + std::string(3 << 20, 'x') + R"("},"w":{"dtype":"F32","shape":[2],"data_offsets":[0,8]}})",
                    std::string(8, '\0'))),
            {}, "its header would take"},
        // TorchScript model folders: the module archive and the description.
        {"torchscript: model.pt cut in half", "torchscript", folderWith("Cut.mlmodelc", module.substr(0, module.size() / 2), description),
            {}, "no end of central directory"},
        {"torchscript: a record size that is not its bytes", "torchscript", folderWith("Lying.mlmodelc", lyingModule, description), {},
            "whose sizes differ"},
        {"torchscript: a record inflating to 512 MiB", "torchscript",
            folderWith("Bomb.mlmodelc", readFile(hostile / "bomb-model.pt"), description), {},
            "the record model/code/__torch__/bomb.py would take 536870912 bytes"},
        {"torchscript: an expression in 20000 pairs of brackets", "torchscript",
            folderWith("Bracketed.mlmodelc", bracketed, description), {}, "nests its brackets 200"},
        {"torchscript: constants of 200000 nested tuples", "torchscript",
            folderWith("Nested.mlmodelc", nestedConstants, description), {}, "constants.pkl nests its values 200000 deep"},
        {"torchscript: a description of 3 MiB", "torchscript",
            folderWith("Padded.mlmodelc", module, description + std::string(3 << 20, ' ')), {}, "its description would take"},
        {"torchscript: a description 100000 arrays deep", "torchscript",
            folderWith("Deep.mlmodelc", module, std::string(100000, '[') + std::string(100000, ']')), {}, "is invalid"},
        {"torchscript: a feature of complex128", "torchscript", folderWith("Complex.mlmodelc", module, floatType), {}, "is invalid"},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        std::vector<std::string> arguments{row.reader, row.file.string()};
        if (!row.second.empty())
            arguments.push_back(row.second.string());
        // One child per row: a crash or a kill spoils its own row and the next one starts afresh.
        const auto result = probe(arguments);
        // Printed for passing rows too, so the log shows how close each reader came to its memory
        // bound.
        std::cout << "hostile row | " << row.label << " | " << result.outcome << " (" << result.ending << ") | peak "
                  << result.peakKilobytes / 1024 << " MiB | " << result.message << "\n";
        // A file that opens fails here just as a crash does, and so does a refusal by an exception
        // that the probe reports as an error.
        EXPECT_EQ(result.outcome, "refused") << result.ending << ": " << result.message;
        EXPECT_NE(result.message.find(row.message), std::string::npos) << result.message;
        // The file (or, for a model folder, the folder) the refusal is about.
        const auto named = row.reader == "plda" && row.message.starts_with("plda.npz") ? row.second
            : row.reader == "plda" && row.message.starts_with("the array lda")                ? row.file
            : row.reader == "plda" && !row.second.empty()                                     ? row.second
                                                                                               : row.file;
        // The PLDA rows pass two files. The refusal must name plda.npz, except for the lda row,
        // whose array lies in xvec_transform.npz.
        EXPECT_NE(result.message.find(named.string()), std::string::npos) << result.message;
    }

    // Every byte of a training checkpoint and of a deflated archive set to
    // 0x00 and to 0xFF in turn: each variant opens or is refused. A thousand
    // files and more in one child, so five minutes for all.
    for (const auto& [reader, file] : {std::pair{"checkpoint", readers / "training.bin"}, std::pair{"npz", readers / "deflated.npz"}}) {
        SCOPED_TRACE(file.string());
        // The longer limit covers the child's processor time as well, since probe derives both
        // from the same argument.
        const auto result = probe({"sweep", reader, file.string()}, std::chrono::minutes(5));
        std::cout << "hostile row | every byte of " << file.filename().string() << " changed | " << result.outcome << " ("
                  << result.ending << ") | peak " << result.peakKilobytes / 1024 << " MiB | " << result.message << "\n";
        // Here the outcome stands for the whole sweep. A child that dies on the way leaves no
        // outcome line and reads as "killed".
        EXPECT_EQ(result.outcome, "opened") << result.ending << ": " << result.message;
    }
}

// The good files open in the same child: the bounds refuse nothing real.
TEST(ModelFileReaders, ReadThePublicCheckpointsInsideTheSameBounds)
{
    const fs::path repository = DiarizerCheckpointFiles::repository();
    // The first word picks the reader and the rest are its files, in the same order as in the
    // table above.
    const std::vector<std::vector<std::string>> cases = {
        {"segmentation", (repository / "segmentation" / "pytorch_model.bin").string()},
        {"embedding", (repository / "embedding" / "pytorch_model.bin").string()},
        {"plda", (repository / "plda" / "xvec_transform.npz").string(), (repository / "plda" / "plda.npz").string()},
        {"npz", (DiarizerCheckpointFiles::readers() / "deflated.npz").string()},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments[0]);
        const auto result = probe(arguments);
        // Nothing but the outcome is compared; the message is shown if the probe refuses.
        EXPECT_EQ(result.outcome, "opened") << result.ending << ": " << result.message;
    }
}

namespace {

// Reads four bytes, lowest first: 10 02 00 00 gives 0x210, or 528. The step through unsigned char
// matters, because a byte from 0x80 up may be a negative char and would fill the higher bits with
// ones. The caller must leave four bytes after the position.
uint32_t le32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// Appends the lowest bytes of the value, lowest first: 20 in a width of 2 becomes 14 00. Higher
// bytes are dropped without notice, so a value has to fit its width.
void put(std::string& bytes, uint64_t value, size_t width)
{
    for (size_t i = 0; i < width; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// `module` (a stored zip) with one more stored record of `size` zero bytes,
// written as a hole: a file of that size on disk costs nothing.
void writeWithStoredPadding(const fs::path& file, const std::string& module, uint64_t size)
{
    // The end record is searched from the back because it closes the file. It holds the number of
    // entries at offset 10, the directory's size at 12 and its position at 16.
    const size_t end = module.rfind("PK\x05\x06");
    const uint32_t directorySize = le32(module, end + 12);
    const uint32_t directoryOffset = le32(module, end + 16);
    // The first record's header starts at byte 0, with the length of its name at 26 and the name
    // at 30. For a name "Good/data" the slash is at 34, so 34 - 30 + 1 = 5 characters are kept,
    // "Good/", and the padding lands beside the other records. A single byte of the length is
    // read, so the name must be shorter than 256 characters.
    const std::string folder = module.substr(30, static_cast<size_t>(static_cast<unsigned char>(module[26]))).substr(0, module.find('/', 30) - 30 + 1);
    const std::string name = folder + "padding";
    std::string local = "PK\x03\x04";
    // The third field is the compression method, and 0 means stored.
    put(local, 20, 2), put(local, 0, 2), put(local, 0, 2), put(local, 0, 4), put(local, 0, 4);
    // Stored and original size are the same, as the record is not compressed. Both fields have 4
    // bytes, so the size must stay below 4 GiB.
    put(local, size, 4), put(local, size, 4), put(local, name.size(), 2), put(local, 0, 2);
    local += name;
    std::string central = "PK\x01\x02";
    put(central, 20, 2), put(central, 20, 2), put(central, 0, 2), put(central, 0, 2), put(central, 0, 4), put(central, 0, 4);
    put(central, size, 4), put(central, size, 4), put(central, name.size(), 2), put(central, 0, 2), put(central, 0, 2);
    // The last field says where the local header begins: the new record takes the place where the
    // old directory stood.
    put(central, 0, 2), put(central, 0, 2), put(central, 0, 4), put(central, directoryOffset, 4);
    central += name;
    // The directory moves behind the new record. With the old one at 5000 and a local header of 42
    // bytes, it now starts at 5042 plus the padding's size.
    const uint64_t newDirectory = directoryOffset + local.size() + size;
    // The old entries can be copied unchanged, since the records they point to stay where they
    // were.
    std::string tail = module.substr(directoryOffset, directorySize) + central;
    std::string record = "PK\x05\x06";
    put(record, 0, 2), put(record, 0, 2);
    const uint16_t entries = static_cast<uint16_t>(static_cast<unsigned char>(module[end + 10]) | (static_cast<unsigned char>(module[end + 11]) << 8));
    // The count appears twice, for this disk and for the whole archive, and both must include the
    // new entry. The directory's new position also has to fit into 4 bytes.
    put(record, entries + 1u, 2), put(record, entries + 1u, 2), put(record, tail.size(), 4), put(record, newDirectory, 4), put(record, 0, 2);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // Copies the records and leaves out the old directory and end record. The module is in memory,
    // so the file may be the very one it was read from.
    out.write(module.data(), directoryOffset);
    out.write(local.data(), static_cast<std::streamsize>(local.size()));
    // Writing after a seek past the end leaves a gap that reads as zeros, and these are the
    // padding's contents.
    out.seekp(static_cast<std::streamoff>(newDirectory));
    out << tail << record;
}

} // namespace

// A module archive above the budget's 2 GiB ceiling whose records are
// stored, not compressed, is read: its records are its own bytes.
TEST(ModelFileReaders, AModuleArchiveOfStoredRecordsLoadsWhateverItsSize)
{
    TemporaryFolder scratch("vondrel-large-module-");
    testsupport::TinyModel tiny;
    tiny.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"y": inputs["x"] * 2.0}
)";
    tiny.description.inputs = {FeatureDescription::multiArray("x", MultiArrayDataType::float32, {4})};
    tiny.description.outputs = {FeatureDescription::multiArray("y", MultiArrayDataType::float32, {4})};
    const fs::path folder = tiny.write(scratch.path() / "Large.mlmodelc");
    const std::string module = readFile(folder / "model.pt");
    // The padding function reads the first name from fixed offsets, so the archive must begin with
    // a local header.
    ASSERT_EQ(module.find("PK\x03\x04"), 0u);
    // 2 GiB and 100 MiB: above the ceiling, but still within the 4-byte sizes of a plain zip.
    writeWithStoredPadding(folder / "model.pt", module, (uint64_t{2} << 30) + (100u << 20));
    // Makes sure that the file really is as large as the test needs before the load is taken as
    // proof.
    ASSERT_GT(fs::file_size(folder / "model.pt"), uint64_t{2} << 30);
    // Loaded in the test process and not through the probe, so the probe's limits do not apply
    // here.
    const auto model = CompiledModel::load(folder);
    const auto result = model.prediction(DictionaryFeatureProvider{{"x", MultiArray::fromValues({4}, std::vector<float>{1, 2, 3, 4})}});
    // A right answer shows that the original records are still found behind the moved directory,
    // beyond the archive merely opening.
    EXPECT_EQ(result.multiArray("y")->toVector<float>(), (std::vector<float>{2, 4, 6, 8}));
}
