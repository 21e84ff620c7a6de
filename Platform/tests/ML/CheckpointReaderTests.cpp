/*
 * Checks the readers of safetensors, torch and NumPy files by comparing names, shapes, element
 * types, values and refusals with literals. Tests open fixtures by name through reader(), or write
 * a small file into a temporary folder, and then ask the opened object for its contents. Expected
 * numbers come mostly from literals and range(); a refused read is turned into its message by
 * refusal(), so the wording is tested as well as the throwing. The same small tensors recur in
 * several formats and layouts, which lets one expected list serve many files.
 */
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/ML/Checkpoint/NumpyArchive.h"
#include "Platform/ML/Checkpoint/NumpyArray.h"
#include "Platform/ML/Checkpoint/SafetensorsFile.h"
#include "Platform/ML/Checkpoint/TorchCheckpoint.h"
#include "Platform/ML/ModelError.h"
#include "Platform/ML/MultiArray.h"
#include "Platform/ML/Testing/DiarizerCheckpointFiles.h"
#include "Platform/ML/Testing/SafetensorsWriter.h"
#include "Platform/Testing/ThrownError.h"
#include "Platform/Values/Json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace platform;
using testsupport::DiarizerCheckpointFiles;

namespace {

namespace fs = std::filesystem;

fs::path reader(const std::string& name) { return DiarizerCheckpointFiles::readers() / name; }

// Counts up from zero in steps of scale: range(3, 0.5F) gives 0, 0.5, 1. Each value is a product,
// not a running sum, so no rounding error builds up and the tests can compare with plain equality.
// A count of zero gives an empty list.
std::vector<float> range(int count, float scale = 1.0F)
{
    std::vector<float> values;
    for (int i = 0; i < count; ++i)
        values.push_back(static_cast<float>(i) * scale);
    return values;
}

// Gives the message of the ModelError that read throws. When there is none it gives a fixed text
// instead, so a missing refusal shows up in the failed comparison as readable words.
std::string refusal(const std::function<void()>& read)
{
    const auto error = testsupport::thrownError<ModelError>(read);
    return error ? error->what() : "nothing thrown";
}

} // namespace

TEST(ModelError, AnInvalidFileIsNamedThenItsCauseInOneSentence)
{
    // A cause is joined to the path without a separator and so brings its own leading space or
    // colon. The closing period is added when the cause lacks one; the third case ends in a period
    // and must not get a second.
    const std::pair<std::string, std::string> cases[] = {
        {" is not a zip archive", "The file /m/a.pt is not a zip archive."},
        {": the tensor x has the shape [2], not [3]", "The file /m/a.pt: the tensor x has the shape [2], not [3]."},
        {" holds 9 bytes.", "The file /m/a.pt holds 9 bytes."},
    };
    for (const auto& [cause, text] : cases) {
        const auto error = ModelError::invalidFile("/m/a.pt", cause);
        EXPECT_EQ(error.kind(), ModelError::Kind::invalidModule) << cause;
        EXPECT_EQ(std::string(error.what()), text);
    }
    // A file that describes the model says so by its kind, in the same form.
    const auto description = ModelError::invalidFile("/m/config.json", " has sizes that do not fit", ModelError::Kind::invalidDescription);
    EXPECT_EQ(description.kind(), ModelError::Kind::invalidDescription);
    EXPECT_EQ(std::string(description.what()), "The file /m/config.json has sizes that do not fit.");
}

// The networks ask every format the same questions and get the same
// answers and the same refusals, whichever reader holds the tensors.
TEST(TensorFile, EveryFormatAnswersThroughOneFace)
{
    // Declared before the readers and so destroyed after them: the written file keeps its folder
    // for as long as the reader over it lives.
    TemporaryFolder scratch{"vondrel-tensors-"};
    testsupport::writeSafetensors(scratch / "w.safetensors", {{"a", {2, 3}, range(6)}, {"b", {1}, {7.5F}}});
    const auto safetensors = SafetensorsFile::open(scratch / "w.safetensors");
    const auto checkpoint = TorchCheckpoint::open(reader("plain.bin"));
    const auto archive = NumpyArchive::open(reader("stored.npz"));
    // One reader with the answers expected of it. The reference is to the shared base type, so the
    // calls in the loop go through the common interface, and the readers above must outlive the
    // table. noun is the word a reader uses for its entries in messages.
    struct Case {
        const TensorFile& file;
        std::vector<std::string> names;
        std::string name;
        std::vector<int64_t> shape;
        TensorDataType type;
        std::vector<float> values;
        std::string noun;
    };
    // The archive's matrix is float64, so its row also shows floats() narrowing to float. Its
    // values, 0 to 5.5 in halves, are exact in both types.
    const Case cases[] = {
        {safetensors, {"a", "b"}, "a", {2, 3}, TensorDataType::float32, range(6), "tensor"},
        {checkpoint, {"a", "b", "count"}, "a", {2, 3}, TensorDataType::float32, range(6), "tensor"},
        {archive, {"matrix", "scalar", "counts"}, "matrix", {3, 4}, TensorDataType::float64, range(12, 0.5F), "array"},
    };
    for (const auto& c : cases) {
        const TensorFile& file = c.file;
        const std::string path = file.path().string();
        SCOPED_TRACE(path);
        // The order counts here: matrix, scalar, counts is not alphabetical, so names() must not
        // come back sorted.
        EXPECT_EQ(file.names(), c.names);
        EXPECT_TRUE(file.contains(c.name));
        EXPECT_FALSE(file.contains("missing"));
        EXPECT_EQ(file.shapeOf(c.name), c.shape);
        EXPECT_EQ(file.dataTypeOf(c.name), c.type);
        EXPECT_EQ(file.floats(c.name), c.values);
        EXPECT_EQ(file.floats(c.name, c.shape), c.values);

        const std::string missing = "The file " + path + " has no " + c.noun + " missing.";
        EXPECT_EQ(refusal([&] { file.shapeOf("missing"); }), missing);
        EXPECT_EQ(refusal([&] { file.floats("missing"); }), missing);
        // The missing name has to be noticed before the shape is compared; otherwise this call
        // would complain about [1] instead.
        EXPECT_EQ(refusal([&] { file.floats("missing", {1}); }), missing);
        // Reversing keeps the element count, [2, 3] becoming [3, 2], so a check of the count alone
        // would let it through. This needs shapes that do not read the same backwards, which holds
        // for the rows above.
        auto wrong = c.shape;
        std::reverse(wrong.begin(), wrong.end());
        const std::string misshapen = "The file " + path + ": the " + c.noun + " " + c.name + " has the shape " + shapeText(c.shape)
            + ", not " + shapeText(wrong) + ".";
        EXPECT_EQ(refusal([&] { file.floats(c.name, wrong); }), misshapen);
        EXPECT_EQ(refusal([&] { file.expect(c.name, wrong); }), misshapen);
    }
    // Integers: a checkpoint's are not floats; an archive's array of any
    // number type reads as floats.
    EXPECT_EQ(checkpoint.dataTypeOf("count"), TensorDataType::int64);
    EXPECT_EQ(refusal([&] { checkpoint.floats("count"); }), "The file " + reader("plain.bin").string() + ": the tensor count is not of float32.");
    EXPECT_EQ(archive.dataTypeOf("counts"), TensorDataType::int64);
    EXPECT_EQ(archive.floats("counts", {5}), range(5));
}

TEST(TorchCheckpoint, ReadsAPlainStateDictWhateverItsFolder)
{
    // The three fixtures hold the same state dict, so one set of expectations runs for each of
    // them, with the file's name added to any failure.
    for (const char* name : {"plain.bin", "stream.bin", "newer.bin"}) {
        SCOPED_TRACE(name);
        const auto checkpoint = TorchCheckpoint::open(reader(name));
        // Ends the test at once when the count is off, since the lookups below would then ask for
        // tensors that may not be there.
        ASSERT_EQ(checkpoint.tensors().size(), 3u);
        EXPECT_EQ(checkpoint.tensor("a").shape, (std::vector<int64_t>{2, 3}));
        EXPECT_EQ(checkpoint.floats("a"), range(6));
        EXPECT_EQ(checkpoint.floats("b", {1}), std::vector<float>{7.5F});
        // An empty shape means a scalar, which still has one element: integers() returns it as a
        // list of one.
        EXPECT_EQ(checkpoint.tensor("count").shape, std::vector<int64_t>{});
        EXPECT_EQ(checkpoint.integers("count"), std::vector<int64_t>{12});
        // A bare state dict has nothing beside its tensors, and the reader answers with empty
        // values for both instead of throwing.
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
    // The count fits 150 layer weights, numbered 0 to 149, plus the four tensors read below:
    // shared.first, shared.second, transposed and steps.
    EXPECT_EQ(checkpoint.tensors().size(), 154u);
    // Names and tensors past the memo's first 255 indexes.
    EXPECT_EQ(checkpoint.floats("layer.0.weight"), (std::vector<float>{0, 0}));
    EXPECT_EQ(checkpoint.floats("layer.149.weight"), (std::vector<float>{149, 149}));
    // Two tensors over one storage, the second at an offset.
    EXPECT_EQ(checkpoint.floats("shared.first", {10}), range(10));
    // The second tensor starts ten elements into the storage: the values 10 to 39 are the 30
    // elements of the shape [5, 6].
    auto second = range(40);
    second.erase(second.begin(), second.begin() + 10);
    EXPECT_EQ(checkpoint.floats("shared.second", {5, 6}), second);
    // A transposed view: read in its own order.
    EXPECT_EQ(checkpoint.tensor("transposed").strides, (std::vector<int64_t>{1, 4}));
    EXPECT_EQ(checkpoint.floats("transposed", {4, 3}), (std::vector<float>{0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11}));
    EXPECT_EQ(checkpoint.array("transposed").toVector<float>(), (std::vector<float>{0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11}));
    EXPECT_EQ(checkpoint.integers("steps"), std::vector<int64_t>{-5});

    // Covers the kinds of value that must survive the conversion to JSON: whole and fractional
    // numbers, a negative one beyond 32 bits, booleans, null, a list and nested mappings.
    const auto expected = parseJson(R"({"sample_rate": 16000, "duration": 2.5, "negative": -1234567890123,
        "flags": [true, false, null], "pair": [0.25, -3], "nested": {"sincnet": {"stride": 10}}})");
    EXPECT_EQ(checkpoint.hyperParameters(), expected);
    const auto& information = checkpoint.information();
    EXPECT_EQ(information["epoch"], 3);
    const auto& library = information["pyannote.audio"];
    EXPECT_TRUE(library["versions"]["torch"].is_string());
    const auto& specifications = library["specifications"];
    // A Python object arrives as a JSON object with its class path under "__class__" and its
    // attributes beside it. The enum members below carry their name in the same way.
    EXPECT_EQ(specifications["__class__"], "pyannote.audio.core.task.Specifications");
    EXPECT_EQ(specifications["duration"], 10.0);
    EXPECT_EQ(specifications["classes"], parseJson(R"(["a", "b"])"));
    EXPECT_EQ(specifications["problem"]["__class__"], "pyannote.audio.core.task.Problem");
    EXPECT_EQ(specifications["problem"]["name"], "MONO_LABEL_CLASSIFICATION");
    EXPECT_EQ(specifications["resolution"]["name"], "FRAME");

    // The enum members older interpreters write: by value.
    const auto older = TorchCheckpoint::open(reader("enum-values.bin"));
    EXPECT_EQ(older.floats("a"), range(6));
    // In this file the member is known by its value, 3, where the one above gave its name, so code
    // that reads the field has to expect either key.
    EXPECT_EQ(older.information()["pyannote.audio"]["specifications"]["problem"]["value"], 3);
}

TEST(TorchCheckpoint, ReadsThePublicRepositoriesCheckpoints)
{
    const auto repository = DiarizerCheckpointFiles::repository();
    const auto segmentation = TorchCheckpoint::open(repository / "segmentation" / "pytorch_model.bin");
    EXPECT_EQ(segmentation.tensors().size(), 54u);
    // PyTorch numbers LSTM layers from 0, so l3 is the last of the four that num_layers reports.
    // Its 512 rows are four gates of 128 units, and its 256 columns are the two directions of the
    // layer below, 128 each.
    EXPECT_EQ(segmentation.tensor("lstm.weight_ih_l3_reverse").shape, (std::vector<int64_t>{512, 256}));
    EXPECT_EQ(segmentation.tensor("sincnet.conv1d.0.filterbank.n_").shape, (std::vector<int64_t>{1, 125}));
    EXPECT_EQ(segmentation.hyperParameters()["lstm"]["num_layers"], 4);
    EXPECT_EQ(segmentation.information()["pyannote.audio"]["architecture"]["class"], "PyanNet");

    const auto embedding = TorchCheckpoint::open(repository / "embedding" / "pytorch_model.bin");
    EXPECT_EQ(embedding.tensors().size(), 218u);
    int integers = 0;
    // The comparison yields a bool, which adds 1 for each int64 tensor and 0 for the others.
    for (const auto& [name, tensor] : embedding.tensors())
        integers += tensor.dataType == TorchCheckpoint::DataType::int64;
    EXPECT_EQ(integers, 36);
    EXPECT_TRUE(embedding.hyperParameters().empty());
    EXPECT_EQ(embedding.information()["pyannote.audio"]["architecture"]["class"], "WeSpeakerResNet34");
}

TEST(TorchCheckpoint, NamesTheTensorAMisreadAsks)
{
    const auto checkpoint = TorchCheckpoint::open(reader("plain.bin"));
    const auto text = refusal;
    // find() gives npos when the words are absent, so EXPECT_NE asserts that they are there. Only
    // the part after the path is compared.
    EXPECT_NE(text([&] { checkpoint.tensor("missing"); }).find("has no tensor missing"), std::string::npos);
    EXPECT_NE(text([&] { checkpoint.floats("a", {3, 2}); }).find("the tensor a has the shape [2, 3], not [3, 2]"), std::string::npos);
    EXPECT_NE(text([&] { checkpoint.floats("count"); }).find("the tensor count is not of float32"), std::string::npos);
    // The type check works in both directions: floats() refuses int64 and integers() refuses
    // float32, with no silent conversion.
    EXPECT_NE(text([&] { checkpoint.integers("a"); }).find("the tensor a is not of int64"), std::string::npos);
}

// An expanded view is read only by a caller that asks for its repeats: the
// file cannot make a copy larger than its storage unasked.
TEST(TorchCheckpoint, ReadsARepeatingViewOnlyWhereAsked)
{
    const auto checkpoint = TorchCheckpoint::open(reader("expanded.bin"));
    EXPECT_TRUE(checkpoint.tensor("w").repeats);
    // A stride of 0 on the first axis makes the four rows the same three elements, so the view has
    // 12 elements but reaches only 3.
    EXPECT_EQ(checkpoint.tensor("w").strides, (std::vector<int64_t>{0, 1}));
    // None of these calls passes Repeats::allowed, so each must throw. Giving the right shape, as
    // the second does, does not count as asking for the repeats.
    for (const auto& read : std::vector<std::function<void()>>{[&] { checkpoint.floats("w"); }, [&] { checkpoint.floats("w", {4, 3}); },
             [&] { checkpoint.array("w"); }}) {
        try {
            read();
            ADD_FAILURE() << "a repeating view was read unasked";
        } catch (const ModelError& error) {
            EXPECT_NE(std::string(error.what()).find("the tensor w is a view of the shape [4, 3] that repeats its storage's elements"),
                std::string::npos) << error.what();
        }
    }
    const std::vector<float> rows{0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2};
    EXPECT_EQ(checkpoint.floats("w", {4, 3}, TorchCheckpoint::Repeats::allowed), rows);
    EXPECT_EQ(checkpoint.array("w", TorchCheckpoint::Repeats::allowed).toVector<float>(), rows);
    // Counts the view, 4 times 3, not the three elements it reaches. A caller sizing a buffer gets
    // the number that a permitted read returns.
    EXPECT_EQ(checkpoint.tensor("w").elementCount(), 12);
}

TEST(NumpyArray, ReadsEveryHeaderVersionAndOrder)
{
    // Multiples of 0.5 up to 5.5 are exact in float32 as well, so the file of that type can be
    // compared with these doubles by equality.
    std::vector<double> matrix;
    for (int i = 0; i < 12; ++i)
        matrix.push_back(0.5 * i);
    for (const char* name : {"matrix.npy", "fortran.npy", "version2.npy"}) {
        SCOPED_TRACE(name);
        const auto array = NumpyArray::read(reader(name));
        EXPECT_EQ(array.shape, (std::vector<int64_t>{3, 4}));
        EXPECT_EQ(array.doubles(), matrix);
    }
    // The flag tells how the file lays out its elements, column by column. doubles() gave row
    // order for this file in the loop above, so the reordering is done there and not left to the
    // caller.
    EXPECT_TRUE(NumpyArray::read(reader("fortran.npy")).fortranOrder);
    EXPECT_EQ(NumpyArray::read(reader("version2.npy")).descr, "<f4");
    EXPECT_EQ(NumpyArray::read(reader("version2.npy")).dataType, TensorDataType::float32);
    EXPECT_EQ(NumpyArray::read(reader("matrix.npy")).dataType, TensorDataType::float64);
}

TEST(NumpyArchive, ReadsStoredAndDeflatedArchives)
{
    std::vector<double> matrix;
    for (int i = 0; i < 12; ++i)
        matrix.push_back(0.5 * i);
    const auto stored = NumpyArchive::open(reader("stored.npz"));
    EXPECT_EQ(stored.names(), (std::vector<std::string>{"matrix", "scalar", "counts"}));
    EXPECT_EQ(stored.doubles("matrix", {3, 4}), matrix);
    // The empty shape is a real demand, for a scalar, and not a way of skipping the shape check.
    EXPECT_EQ(stored.doubles("scalar", {}), std::vector<double>{2.5});
    EXPECT_EQ(stored.doubles("counts", {5}), (std::vector<double>{0, 1, 2, 3, 4}));

    const auto deflated = NumpyArchive::open(reader("deflated.npz"));
    EXPECT_EQ(deflated.doubles("matrix", {3, 4}), matrix);
    const auto vector = deflated.doubles("vector", {7});
    // Sixths have no exact binary form, so the values are compared as floats with the small
    // tolerance of EXPECT_FLOAT_EQ.
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(static_cast<float>(vector[static_cast<size_t>(i)]), static_cast<float>(i / 6.0));

    try {
        // Asks for the same twelve elements in another shape, which must be refused and not taken
        // as a reshape.
        stored.doubles("matrix", {4, 3});
        ADD_FAILURE() << "a misshapen array was read";
    } catch (const ModelError& error) {
        EXPECT_NE(std::string(error.what()).find("the array matrix has the shape [3, 4], not [4, 3]"), std::string::npos)
            << error.what();
    }
    EXPECT_THROW(stored.array("missing"), ModelError);
}
