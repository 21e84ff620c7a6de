/*
 * Tests compiled models end to end: small TorchScript modules are written to disk, loaded, run,
 * and compared with results worked out by hand. A TinyModel joins module source, parameters and a
 * description; write() turns it into a folder under root, CompiledModel::load reads that folder,
 * and prediction() runs it on named inputs. Refusals go through modelErrorText, which is given the
 * expected kind and returns the message for comparison. The thread count and the prediction
 * observer belong to the whole process, so the tests that change them reset them before they end.
 */
#include "MLTestSupport.h"

#include "Platform/ML/ModelFolder.h"
#include "Platform/ML/ModelThreadBudget.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/PredictionObserver.h"

#include <atomic>
#include <fstream>
#include <thread>

using namespace platform;
using namespace mltest;
using platform::testsupport::TinyModel;

namespace {

using Kind = ModelError::Kind;

// Takes the values as floats and stores them as type, so one list of literals can serve float16,
// float64 and int32 inputs alike.
MultiArray floats(std::vector<int64_t> shape, std::vector<float> values, MultiArrayDataType type = MultiArrayDataType::float32)
{
    return MultiArray::fromValues(std::move(shape), values, type);
}

// y = x * scale + bias over a [1, 4] input; `z` and `a` come after `y` in
// the declared order although they sort before it.
TinyModel affineModel()
{
    TinyModel model;
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["x"]
    y = x * self.scale + self.bias
    return {"a": y.sum().reshape([1]), "z": x.flip([1]), "y": y}
)";
    // scale has one element and is broadcast over the four of x. The input 1, 2, 3, 4 gives y = 2,
    // 5, 8, 11, whose sum a is 26. Four equal inputs v give a = 8v + 6, the formula that the batch
    // and thread tests rely on.
    model.parameters = {{"scale", floats({1}, {2})}, {"bias", floats({4}, {0, 1, 2, 3})}};
    model.description.inputs = {FeatureDescription::multiArray("x", MultiArrayDataType::float32, {1, 4})};
    // The module builds its dictionary in the order a, z, y, so this list is the one source of the
    // order y, z, a that results must follow.
    model.description.outputs = {
        FeatureDescription::multiArray("y", MultiArrayDataType::float32, {1, 4}),
        FeatureDescription::multiArray("z", MultiArrayDataType::float32, {1, 4}),
        FeatureDescription::multiArray("a", MultiArrayDataType::float32, {1}),
    };
    model.description.metadata.author = "Vondrel tests";
    model.description.metadata.version = "1.0";
    model.description.metadata.shortDescription = "Affine map";
    // JSON kept as plain text: it must come back from the loaded description character for
    // character.
    model.description.metadata.creatorDefined = {{"config", R"({"scale": 2})"}};
    return model;
}

// Sums `x` over its last axis, whatever the shape; x is declared with
// enumerated or ranged shapes by the tests.
TinyModel sumModel(MultiArrayConstraint input, MultiArrayDataType outputType = MultiArrayDataType::float32)
{
    TinyModel model;
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"s": inputs["x"].sum(-1)}
)";
    model.description.inputs = {FeatureDescription::multiArray("x", std::move(input))};
    // The shape is left empty because the sum's shape follows the input's. Tests read sums of the
    // shapes [1] and [2] through it, so an empty shape here must not tie the output to a scalar.
    model.description.outputs = {FeatureDescription::multiArray("s", outputType, {})};
    return model;
}

// Takes x ([1]) and returns `expression` as its one output.
TinyModel modelReturning(const std::string& expression, FeatureDescription output)
{
    TinyModel model;
    // The expression is pasted into the source as it stands. The output's name is read here before
    // output is moved into the description below; in the other order the source would be built
    // from a moved-from name.
    model.source = "\ndef forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:\n    return {\"" + output.name + "\": " + expression + "}\n";
    model.description.inputs = {FeatureDescription::multiArray("x", MultiArrayDataType::float32, {1})};
    model.description.outputs = {std::move(output)};
    return model;
}

// Adds nothing to its base and serves to give these tests a suite name of their own. They write
// their models under the inherited root.
class CompiledModelTest : public ModelFolderTest {
};

TEST_F(CompiledModelTest, LoadsAndDescribesItself)
{
    // The ending of the name matters: the same model written as .mlpackage counts as an uncompiled
    // package, which load refuses.
    auto folder = affineModel().write(root / "Affine.mlmodelc");
    EXPECT_TRUE(fs::is_regular_file(folder / "coremldata.bin"));
    EXPECT_TRUE(fs::is_regular_file(folder / "model.pt"));

    auto model = CompiledModel::load(folder, {.computeUnits = ComputeUnits::cpuAndNeuralEngine});
    EXPECT_EQ(model.url(), folder);
    EXPECT_EQ(model.configuration().computeUnits, ComputeUnits::cpuAndNeuralEngine);
    const auto& description = model.modelDescription();
    // A freshly built model supplies the expected value, so the whole description, metadata
    // included, has to survive being written and read back.
    EXPECT_EQ(description, affineModel().description);
    EXPECT_EQ(description.metadata.creatorDefined.at("config"), R"({"scale": 2})");
    EXPECT_FALSE(description.isStateful());
}

TEST_F(CompiledModelTest, PredictsNamedArraysInDeclaredOrder)
{
    auto model = CompiledModel::load(affineModel().write(root / "Affine.mlmodelc"));
    const auto result = model.prediction(DictionaryFeatureProvider{{"x", floats({1, 4}, {1, 2, 3, 4})}});
    // The comparison is ordered, and neither alphabetical order nor the module's own order would
    // pass.
    EXPECT_EQ(result.featureNames(), (std::vector<std::string>{"y", "z", "a"}));
    EXPECT_EQ(result.multiArray("y")->toVector<float>(), (std::vector<float>{2, 5, 8, 11}));
    EXPECT_EQ(result.multiArray("z")->toVector<float>(), (std::vector<float>{4, 3, 2, 1}));
    EXPECT_EQ(result.multiArray("a")->value(0), 26.0);
    // A result holds outputs alone. Asking it for the name of an input gives an empty optional,
    // not an error.
    EXPECT_EQ(result.featureValue("x"), std::nullopt);
}

TEST_F(CompiledModelTest, ThreadCountChangesBetweenPredictionsAndRefusesZero)
{
    auto model = CompiledModel::load(affineModel().write(root / "Affine.mlmodelc"));
    const DictionaryFeatureProvider input{{"x", floats({1, 4}, {1, 2, 3, 4})}};
    // Kept so that it can be put back at the end: the count holds for the process, and later tests
    // would otherwise run with two threads.
    const int before = modelThreadCount();
    for (int threads : {1, 2}) {
        setModelThreadCount(threads);
        EXPECT_EQ(modelThreadCount(), threads);
        EXPECT_EQ(model.prediction(input).multiArray("y")->toVector<float>(), (std::vector<float>{2, 5, 8, 11}));
    }
    EXPECT_THROW(setModelThreadCount(0), std::invalid_argument);
    // A refused value must leave the last accepted one in force, here the 2 from the loop.
    EXPECT_EQ(modelThreadCount(), 2);
    setModelThreadCount(before);
}

TEST_F(CompiledModelTest, AcceptsEnumeratedAndRangedShapesOnly)
{
    // An enumerated constraint takes the listed shapes and nothing between or beyond them.
    auto enumerated = CompiledModel::load(
        sumModel(MultiArrayConstraint::enumerated(MultiArrayDataType::float32, {{1, 2}, {1, 3}})).write(root / "Enumerated.mlmodelc"));
    // A range gives each axis a lower and an upper bound, both included; an empty upper bound
    // leaves the axis open. Here the first axis is 1 or 2 and the second is 2 or more.
    auto ranged = CompiledModel::load(
        sumModel(MultiArrayConstraint::ranged(MultiArrayDataType::float32, {{1, 2}, {2, std::nullopt}})).write(root / "Ranged.mlmodelc"));
    // Holds the model by reference, so both models above must outlive the table.
    struct Case {
        const CompiledModel& model;
        std::vector<int64_t> shape;
        bool accepted;
    };
    // [3, 2] goes over the first axis's upper bound of 2, and [1, 1] falls under the second axis's
    // lower bound of 2. [2, 100] passes because the second axis has no upper bound.
    const Case cases[] = {
        {enumerated, {1, 3}, true},
        {enumerated, {1, 4}, false},
        {ranged, {2, 100}, true},
        {ranged, {3, 2}, false},
        {ranged, {1, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(shapeText(c.shape));
        MultiArray x(c.shape, MultiArrayDataType::float32);
        // With ones throughout, each sum equals the length of the last axis: 3 for [1, 3] and 100
        // for [2, 100].
        x.fill(1);
        DictionaryFeatureProvider input{{"x", x}};
        if (c.accepted) {
            const auto sums = c.model.prediction(input).multiArray("s");
            // Summing drops the last axis, so an input of [2, 100] gives sums of the shape [2].
            EXPECT_EQ(sums->shape(), std::vector<int64_t>(c.shape.begin(), c.shape.end() - 1));
            EXPECT_EQ(sums->value(0), static_cast<double>(c.shape.back()));
        } else {
            const auto text = modelErrorText(Kind::inputShapeMismatch, [&] { c.model.prediction(input); });
            EXPECT_NE(text.find(shapeText(c.shape)), std::string::npos) << text;
        }
    }
}

TEST_F(CompiledModelTest, WrongInputsGiveTheirOwnErrors)
{
    auto model = CompiledModel::load(affineModel().write(root / "Affine.mlmodelc"));

    // The message lists the names that were given, which lets a caller spot a misspelling such as
    // "xx" for "x".
    auto text = modelErrorText(Kind::missingInput, [&] { model.prediction(DictionaryFeatureProvider{{"xx", floats({1, 4}, {1, 2, 3, 4})}}); });
    EXPECT_EQ(text, R"(The required input "x" was not given (given: "xx").)");

    // [4] holds as many values as [1, 4], but the model does not add the missing axis: the number
    // of axes must match too.
    text = modelErrorText(Kind::inputShapeMismatch, [&] { model.prediction(DictionaryFeatureProvider{{"x", floats({4}, {1, 2, 3, 4})}}); });
    EXPECT_EQ(text, R"(The input "x" has the shape [4], but the model takes [1, 4].)");

    text = modelErrorText(Kind::inputTypeMismatch, [&] {
        // Spelled out with FeatureValue because the value is a plain integer and not an array,
        // which is the point of this case.
        model.prediction(DictionaryFeatureProvider(std::vector<std::pair<std::string, FeatureValue>>{{"x", FeatureValue(int64_t(3))}}));
    });
    EXPECT_EQ(text, R"(The input "x" must be a multi-array.)");
}

TEST_F(CompiledModelTest, ConvertsElementTypesAtTheBoundary)
{
    // The asserts run inside the module during a prediction, so a wrong conversion on the way in
    // makes the prediction itself fail. The checks on the results then cover the way out.
    TinyModel model;
    // The module sees float32 for the float16 features and int32 ids.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["x"]
    ids = inputs["ids"]
    assert x.dtype == 6  # float32
    assert ids.dtype == 3  # int32
    return {"half": x * 0.5, "ids_out": (ids + 1).float(), "wide": x.double()}
)";
    model.description.inputs = {
        FeatureDescription::multiArray("x", MultiArrayDataType::float16, {3}),
        FeatureDescription::multiArray("ids", MultiArrayDataType::int32, {2}),
    };
    // Each output differs in type from the tensor the module returns: half is float32 there,
    // ids_out is float and wide is double. The declared type decides what the caller receives.
    model.description.outputs = {
        FeatureDescription::multiArray("half", MultiArrayDataType::float16, {3}),
        FeatureDescription::multiArray("ids_out", MultiArrayDataType::int32, {2}),
        FeatureDescription::multiArray("wide", MultiArrayDataType::float32, {3}),
    };
    auto loaded = CompiledModel::load(model.write(root / "Types.mlmodelc"));
    const auto ids = MultiArray::fromValues({2}, std::vector<int32_t>{7, 8});

    // x is declared float16 but takes arrays of each of these four types. The values 1, 3, 5 and
    // their halves are exact in float16, so equality holds after the narrowing.
    for (auto type : {MultiArrayDataType::float16, MultiArrayDataType::float32, MultiArrayDataType::float64, MultiArrayDataType::int32}) {
        SCOPED_TRACE(std::string(name(type)));
        const auto result = loaded.prediction(DictionaryFeatureProvider{{"x", floats({3}, {1, 3, 5}, type)}, {"ids", ids}});
        const auto half = *result.multiArray("half");
        EXPECT_EQ(half.dataType(), MultiArrayDataType::float16);
        EXPECT_EQ(half.toVector<float>(), (std::vector<float>{0.5f, 1.5f, 2.5f}));
        EXPECT_EQ(result.multiArray("ids_out")->dataType(), MultiArrayDataType::int32);
        EXPECT_EQ(result.multiArray("ids_out")->toVector<int32_t>(), (std::vector<int32_t>{8, 9}));
        EXPECT_EQ(result.multiArray("wide")->dataType(), MultiArrayDataType::float32);
        EXPECT_EQ(result.multiArray("wide")->toVector<float>(), (std::vector<float>{1, 3, 5}));
    }

    // The conversion does not work the other way round: an int32 array is taken for the float
    // feature x, but a float32 array is refused for the int32 ids, even though 7 and 8 are whole
    // numbers.
    const auto text = modelErrorText(Kind::inputTypeMismatch, [&] {
        loaded.prediction(DictionaryFeatureProvider{{"x", floats({3}, {1, 2, 3})}, {"ids", floats({2}, {7, 8})}});
    });
    EXPECT_EQ(text, R"(The input "ids" has the data type 65568 (float32), but the model takes 131104 (int32).)");
}

TEST_F(CompiledModelTest, StridedInputsAreSeenInPlaceAndOutputsNeverShareTheirMemory)
{
    TinyModel model;
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["x"]
    return {"same": x, "total": x.sum(1), "transposed": (x + 1.0).t(), "weights": self.w}
)";
    // A parameter that the module returns untouched, to find out whether an output can reach the
    // model's own memory.
    model.parameters = {{"w", floats({2}, {5, 6})}};
    model.description.inputs = {FeatureDescription::multiArray("x", MultiArrayDataType::float32, {2, 3})};
    model.description.outputs = {
        FeatureDescription::multiArray("same", MultiArrayDataType::float32, {2, 3}),
        FeatureDescription::multiArray("total", MultiArrayDataType::float32, {2}),
        FeatureDescription::multiArray("transposed", MultiArrayDataType::float32, {3, 2}),
        FeatureDescription::multiArray("weights", MultiArrayDataType::float32, {2}),
    };
    auto loaded = CompiledModel::load(model.write(root / "Strided.mlmodelc"));

    // The second row starts at element 16, so elements 3 to 15 are a gap that neither copyIn nor
    // the module may treat as data.
    MultiArray x({2, 3}, MultiArrayDataType::float32, {16, 1}); // rows padded to 16
    x.copyIn(std::vector<float>{1, 2, 3, 4, 5, 6});
    x.data<float>()[3] = 1000; // padding, never part of the array
    auto result = loaded.prediction(DictionaryFeatureProvider{{"x", x}});

    // The row sums are 1 + 2 + 3 and 4 + 5 + 6. Had the rows been read as if densely packed, the
    // 1000 would have landed in the second sum.
    EXPECT_EQ(result.multiArray("total")->toVector<float>(), (std::vector<float>{6, 15}));
    // The module's own tensor, strides and all: no copy into a dense layout.
    const auto transposed = *result.multiArray("transposed");
    // x + 1.0 is a new dense [2, 3] tensor with the strides 3 and 1. t() swaps shape and strides
    // without moving an element, hence [3, 2] with 1 and 3.
    EXPECT_EQ(transposed.strides(), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(transposed.toVector<float>(), (std::vector<float>{2, 5, 3, 6, 4, 7}));

    // These two outputs are the ones that could alias: same is the input handed straight back, and
    // weights is the model's parameter. Both must be copies.
    auto same = *result.multiArray("same");
    auto weights = *result.multiArray("weights");
    EXPECT_FALSE(same.sharesStorage(x));
    // Writes through both possible aliases. If same shared memory with x it would now begin with
    // -1; if weights shared the parameter, the next prediction would return -1 instead of 5.
    x.setValue(0, -1);
    weights.setValue(0, -1);
    EXPECT_EQ(same.toVector<float>(), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(loaded.prediction(DictionaryFeatureProvider{{"x", x}}).multiArray("weights")->value(0), 5.0)
        << "writing into an output must not change the model";
}

TEST_F(CompiledModelTest, WritesIntoOutputBackings)
{
    auto model = CompiledModel::load(affineModel().write(root / "Affine.mlmodelc"));
    // Differs from the declared output in element type and in strides, float16 with a row stride
    // of 16. The shape is what has to fit; values are converted and placed by the backing's own
    // layout.
    MultiArray backing({1, 4}, MultiArrayDataType::float16, {16, 1});
    PredictionOptions options;
    options.outputBackings = {{"y", backing}};

    const auto result = model.prediction(DictionaryFeatureProvider{{"x", floats({1, 4}, {1, 2, 3, 4})}}, options);
    // The result must hand back the caller's array itself, not another one with equal values. The
    // output z has no backing and still arrives as usual.
    EXPECT_TRUE(result.multiArray("y")->isSameArray(backing));
    EXPECT_EQ(backing.toVector<float>(), (std::vector<float>{2, 5, 8, 11}));
    EXPECT_EQ(result.multiArray("z")->toVector<float>(), (std::vector<float>{4, 3, 2, 1}));

    // Four elements, as the output has, but one axis too few: a backing is not reshaped to fit.
    options.outputBackings = {{"y", MultiArray({4}, MultiArrayDataType::float32)}};
    auto text = modelErrorText(Kind::outputBackingMismatch,
        [&] { model.prediction(DictionaryFeatureProvider{{"x", floats({1, 4}, {1, 2, 3, 4})}}, options); });
    EXPECT_EQ(text, R"(The output backing for "y" has the shape [4], but the output has [1, 4].)");

    // The model has no output named w. A backing for an unknown name is refused instead of being
    // ignored.
    options.outputBackings = {{"w", MultiArray({4}, MultiArrayDataType::float32)}};
    modelErrorText(Kind::outputBackingMismatch, [&] { model.prediction(DictionaryFeatureProvider{{"x", floats({1, 4}, {1, 2, 3, 4})}}, options); });
}

TEST_F(CompiledModelTest, PredictsABatchInOrder)
{
    auto model = CompiledModel::load(affineModel().write(root / "Affine.mlmodelc"));
    // Item i is filled with i, so a comes to 6, 14 and 22. The values differ from item to item,
    // which makes a swapped order visible.
    std::vector<DictionaryFeatureProvider> inputs;
    for (float i = 0; i < 3; ++i)
        inputs.push_back({{"x", floats({1, 4}, {i, i, i, i})}});
    const auto results = model.predictions(ArrayBatchProvider(inputs));
    // Stops here when the count is wrong, because features(i) below would otherwise be asked for
    // items that are not there.
    ASSERT_EQ(results.count(), 3);
    for (int64_t i = 0; i < 3; ++i)
        EXPECT_EQ(results.features(i).multiArray("a")->value(0), 8.0 * static_cast<double>(i) + 6) << i;
    // An empty batch is valid input and gives an empty result, not an error.
    EXPECT_EQ(model.predictions(ArrayBatchProvider()).count(), 0);

    // The backing would fit the output of a single item, but one array cannot hold y for three
    // items at once, so the batch is refused.
    PredictionOptions options;
    options.outputBackings = {{"y", MultiArray({1, 4}, MultiArrayDataType::float32)}};
    modelErrorText(Kind::outputBackingMismatch, [&] { model.predictions(ArrayBatchProvider(inputs), options); });
}

TEST_F(CompiledModelTest, StatefulModelsKeepTheirStateAcrossPredictions)
{
    // One state updated in place by the module, one returned anew.
    TinyModel stateful;
    stateful.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    total = inputs["total"]
    total.add_(inputs["x"])
    count = inputs["count"] + 1.0
    return {"mean": total / count, "count": count}
)";
    stateful.description.inputs = {FeatureDescription::multiArray("x", MultiArrayDataType::float32, {2})};
    stateful.description.outputs = {FeatureDescription::multiArray("mean", MultiArrayDataType::float16, {2})};
    // The module returns count under the name of a state, and count is not a declared output. Its
    // new value has to end up in the state, where the check for 3 further down finds it after
    // three predictions.
    stateful.description.states = {{"total", MultiArrayDataType::float16, {2}}, {"count", MultiArrayDataType::float32, {1}}};
    auto model = CompiledModel::load(stateful.write(root / "Mean.mlmodelc"));
    ASSERT_TRUE(model.modelDescription().isStateful());

    // Two states of one model are independent. The call on second, placed between calls on first,
    // must not move the mean of first.
    auto first = model.makeState();
    auto second = model.makeState();
    EXPECT_EQ(first->names(), (std::vector<std::string>{"total", "count"}));
    const auto predict = [&](PredictionState& state, float a, float b) {
        return model.prediction(DictionaryFeatureProvider{{"x", floats({2}, {a, b})}}, state).multiArray("mean")->toVector<float>();
    };
    // For first the totals are 2, 4, then 6, 12, then 6, 12 again, divided by the counts 1, 2 and
    // 3. That gives the means 2, 4, then 3, 6, then 2, 4.
    EXPECT_EQ(predict(*first, 2, 4), (std::vector<float>{2, 4}));
    EXPECT_EQ(predict(*first, 4, 8), (std::vector<float>{3, 6}));
    EXPECT_EQ(predict(*second, 10, 10), (std::vector<float>{10, 10}));
    EXPECT_EQ(predict(*first, 0, 0), (std::vector<float>{2, 4}));
    first->withMultiArray("count", [](MultiArray& count) { EXPECT_EQ(count.value(0), 3.0); });
    first->withMultiArray("total", [](MultiArray& total) {
        // Declared float16 but held as float32, the type the module computes in, just as float16
        // inputs are widened for it.
        EXPECT_EQ(total.dataType(), MultiArrayDataType::float32);
        EXPECT_EQ(total.toVector<float>(), (std::vector<float>{6, 12}));
    });

    // This prediction is given no state. A model that declares states must refuse it and not start
    // quietly from zeros.
    const DictionaryFeatureProvider input{{"x", floats({2}, {1, 1})}};
    modelErrorText(Kind::stateMismatch, [&] { model.prediction(input); });
    // Written from the same TinyModel, so the states agree in name, type and shape. The state is
    // still refused, because it was made by another model object.
    auto other = CompiledModel::load(stateful.write(root / "Other.mlmodelc"));
    modelErrorText(Kind::stateMismatch, [&] { other.prediction(input, *first); });
    // The reverse case: a model that declares no states has none to make, and asking for one is an
    // error, not an empty state.
    modelErrorText(Kind::stateMismatch, [&] { CompiledModel::load(affineModel().write(root / "Affine.mlmodelc")).makeState(); });
}

TEST_F(CompiledModelTest, ConcurrentPredictionsOnOneModel)
{
    // One model object serves the four threads without a lock around it, so prediction() itself
    // has to bear concurrent calls.
    auto model = CompiledModel::load(affineModel().write(root / "Affine.mlmodelc"));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the thread may still be
        // starting. The model and the counter are captured by reference and stay alive until the
        // joins below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // No two calls use the same value, since i stays below 100, so a result mixed up
                // between threads cannot match by chance. The largest is 349, for which a is 2798,
                // still exact in float32.
                const float v = static_cast<float>(t * 100 + i);
                const auto result = model.prediction(DictionaryFeatureProvider{{"x", floats({1, 4}, {v, v, v, v})}});
                if (result.multiArray("a")->value(0) != 8.0 * v + 6)
                    ++wrong;
            }
        });
    }
    // Each thread must be joined before its object is destroyed, or the program would be
    // terminated. The joins also make the final count complete before it is read.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(CompiledModelTest, BrokenFoldersGiveTheirOwnErrors)
{
    const auto affine = affineModel();
    // make builds the damaged folder when its case runs and returns its path. text is a fragment
    // that the error message must contain.
    struct Case {
        const char* name;
        std::function<fs::path()> make;
        Kind kind;
        const char* text;
    };
    // Each case uses a folder name of its own, so the damage done for one cannot show up in
    // another.
    const Case cases[] = {
        {"no folder", [&] { return root / "Missing.mlmodelc"; }, Kind::modelNotFound, "No compiled model at "},
        {"no coremldata.bin",
            [&] {
                // Starts from a complete model and takes away one file, so nothing else can be the
                // cause of the error.
                auto folder = affine.write(root / "NoDescription.mlmodelc");
                fs::remove(folder / "coremldata.bin");
                return folder;
            },
            Kind::descriptionMissing, "has no coremldata.bin."},
        {"no model.pt",
            [&] {
                auto folder = affine.write(root / "NoModule.mlmodelc");
                fs::remove(folder / "model.pt");
                return folder;
            },
            Kind::moduleMissing, "has no model.pt."},
        {"description not JSON",
            [&] {
                auto folder = affine.write(root / "BadDescription.mlmodelc");
                // Opening the stream truncates the existing file, so the valid description is
                // replaced entirely and not just overwritten at its start.
                std::ofstream(folder / "coremldata.bin") << "\x01\x02 not json";
                return folder;
            },
            Kind::invalidDescription, "is invalid: "},
        {"module not TorchScript",
            [&] {
                auto folder = affine.write(root / "BadModule.mlmodelc");
                std::ofstream(folder / "model.pt") << "not a zip archive";
                return folder;
            },
            Kind::invalidModule, "could not be read: "},
        {"an uncompiled package", [&] { return affine.write(root / "Affine.mlpackage"); }, Kind::notCompiled, "compile it before loading"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built outside the error check, so that trouble in writing the folder is not mistaken for
        // the load error under test.
        const auto folder = c.make();
        const auto text = modelErrorText(c.kind, [&] { CompiledModel::load(folder); });
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        // Whichever file is at fault, the message must also name the folder, so that a user with
        // several models can tell which one it is.
        EXPECT_NE(text.find(folder.string()), std::string::npos) << text;
    }
}

TEST_F(CompiledModelTest, ModuleFailuresAreReportedNotCrashed)
{
    auto broken = affineModel();
    // Multiplying [1, 4] by [1, 4] is valid TorchScript, so this module loads without complaint.
    // The mismatch comes to light when a prediction runs it.
    broken.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["x"]
    return {"y": x.matmul(x), "z": x}
)";
    auto model = CompiledModel::load(broken.write(root / "Broken.mlmodelc"));
    const DictionaryFeatureProvider input{{"x", floats({1, 4}, {1, 2, 3, 4})}};
    auto text = modelErrorText(Kind::predictionFailed, [&] { model.prediction(input); });
    EXPECT_NE(text.find("The prediction of the model at "), std::string::npos) << text;
    // The words after "failed: " are PyTorch's own message passed through, so this expectation
    // depends on the library's wording.
    EXPECT_NE(text.find(" failed: mat1 and mat2 shapes cannot be multiplied (1x4 and 1x4)"), std::string::npos) << text;

    // Runs without an error but leaves out the declared output a. A missing output is a different
    // kind of error from a module that throws.
    broken.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"y": inputs["x"], "z": inputs["x"]}
)";
    model = CompiledModel::load(broken.write(root / "Forgetful.mlmodelc"));
    text = modelErrorText(Kind::invalidOutput, [&] { model.prediction(input); });
    EXPECT_EQ(text, R"(The model did not produce its output "a".)");
}

// What a benchmark sums as model time: each prediction once, a batch item by
// item, and nothing once the observer is off.
TEST_F(CompiledModelTest, ThePredictionObserverSeesEachPredictionOnce)
{
    // The observer below captures nothing and so can reach this list only because it is static. It
    // is cleared first because a static keeps its contents if the test runs again in the same
    // process.
    static std::vector<std::chrono::steady_clock::duration> spans;
    spans.clear();
    setPredictionObserver([](auto start, auto end) { spans.push_back(end - start); });
    auto model = CompiledModel::load(affineModel().write(root / "Affine.mlmodelc"));
    const DictionaryFeatureProvider input{{"x", floats({1, 4}, {1, 2, 3, 4})}};
    model.prediction(input);
    model.predictions(ArrayBatchProvider(std::vector<DictionaryFeatureProvider>{input, input}));
    setPredictionObserver(nullptr);
    model.prediction(input);
    // One single prediction and a batch of two make three spans. Loading the model adds none, nor
    // does the prediction made after the observer was removed.
    ASSERT_EQ(spans.size(), 3U);
    for (const auto span : spans)
        EXPECT_GE(span.count(), 0);
}

// Callers size their buffers from the description, so an output must come
// in a shape it allows and hold values its element type can.
TEST_F(CompiledModelTest, OutputsMustMatchTheirDescription)
{
    using Type = MultiArrayDataType;
    // returned is pasted into the module as its result, and declared is what the description
    // promises for it.
    struct Case {
        const char* returned; // TorchScript
        MultiArrayConstraint declared;
        const char* error; // null when the output is accepted
    };
    const auto fixed = MultiArrayConstraint::fixed(Type::float32, {4});
    const auto enumerated = MultiArrayConstraint::enumerated(Type::float32, {{1, 2}, {1, 3}});
    // The first axis must be 1 and the second 2 to 8, both bounds included: [1, 8] passes and [1,
    // 9] does not. Messages write this range as [1, 2...8].
    const auto ranged = MultiArrayConstraint::ranged(Type::float32, {{1, 1}, {2, 8}});
    const auto ids = MultiArrayConstraint::fixed(Type::int32, {3});
    // For an int32 output the values decide, not the tensor's type. The floats 1.0, -2.0, 3.0 pass
    // because they are whole, while 2.5 has a fraction, NaN has no integer form, and 1 << 40 is
    // past the int32 maximum of 2147483647. In the shape cases, [1, 4] is refused for [4] although
    // both hold four elements.
    const Case cases[] = {
        {"torch.ones([4])", fixed, nullptr},
        {"torch.ones([2, 3])", fixed, R"(The model's output "y" has the shape [2, 3], but the model declares [4].)"},
        {"torch.ones([1000])", fixed, R"(The model's output "y" has the shape [1000], but the model declares [4].)"},
        {"torch.ones([1, 4])", fixed, R"(The model's output "y" has the shape [1, 4], but the model declares [4].)"},
        {"torch.tensor(1.0)", fixed, R"(The model's output "y" has the shape [], but the model declares [4].)"},
        {"torch.ones([1, 3])", enumerated, nullptr},
        {"torch.ones([1, 4])", enumerated, R"(The model's output "y" has the shape [1, 4], but the model declares one of [1, 2], [1, 3].)"},
        {"torch.ones([1, 8])", ranged, nullptr},
        {"torch.ones([1, 9])", ranged, R"(The model's output "y" has the shape [1, 9], but the model declares [1, 2...8].)"},
        {"torch.ones([2, 4])", ranged, R"(The model's output "y" has the shape [2, 4], but the model declares [1, 2...8].)"},
        {"torch.ones([1])", ranged, R"(The model's output "y" has the shape [1], but the model declares [1, 2...8].)"},
        {"torch.tensor([1.0, -2.0, 3.0])", ids, nullptr},
        {"torch.tensor([1, 2, 3], dtype=4)", ids, nullptr},
        {"torch.tensor([1.0, 2.5, 3.0])", ids, R"(The model's output "y" holds values of Float that its declared element type 131104 (int32) cannot hold.)"},
        {"torch.tensor([1, 1 << 40, 3], dtype=4)", ids,
            R"(The model's output "y" holds values of Long that its declared element type 131104 (int32) cannot hold.)"},
        {"torch.tensor([1.0, float('nan'), 3.0])", ids,
            R"(The model's output "y" holds values of Float that its declared element type 131104 (int32) cannot hold.)"},
    };
    const DictionaryFeatureProvider input{{"x", floats({1}, {1})}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.returned) + " as " + c.declared.allowedShapesText());
        // Each case writes its model under the same folder name and loads it anew, so a model
        // serves for one pass of the loop.
        auto loaded = CompiledModel::load(modelReturning(c.returned, FeatureDescription::multiArray("y", c.declared)).write(root / "Output.mlmodelc"));
        if (!c.error) {
            // Copied out of the result, which is a temporary and is gone at the end of this
            // statement.
            const auto y = *loaded.prediction(input).multiArray("y");
            EXPECT_TRUE(c.declared.allows(y.shape()));
            EXPECT_EQ(y.dataType(), c.declared.dataType);
            continue;
        }
        EXPECT_EQ(modelErrorText(Kind::invalidOutput, [&] { loaded.prediction(input); }), c.error);
    }

    // Checked before anything is written into a backing of the output's own shape.
    auto loaded = CompiledModel::load(modelReturning("torch.ones([2, 3])", FeatureDescription::multiArray("y", fixed)).write(root / "Backed.mlmodelc"));
    MultiArray backing({2, 3}, Type::float32);
    // The module returns ones, so a write made before the check would show up against these zeros
    // in the last comparison.
    backing.fill(0);
    PredictionOptions options;
    options.outputBackings = {{"y", backing}};
    modelErrorText(Kind::invalidOutput, [&] { loaded.prediction(input, options); });
    EXPECT_EQ(backing.toVector<float>(), std::vector<float>(6, 0.0f));
}

TEST_F(CompiledModelTest, ScalarOutputsHoldOneNumberOfTheirKind)
{
    struct Case {
        const char* returned;
        FeatureType type;
        std::optional<double> value; // none when refused
    };
    // One element is enough whatever the number of axes, so [[7.0]] is taken, and as an int64
    // because 7.0 is whole. 7.5 has a fraction, 1e30 is far beyond the int64 range of about
    // 9.2e18, and two elements are not one number.
    const Case cases[] = {
        {"torch.tensor([7])", FeatureType::int64, 7},
        {"torch.tensor([[7.0]])", FeatureType::int64, 7},
        {"torch.tensor(7.5)", FeatureType::int64, std::nullopt},
        {"torch.tensor(1e30)", FeatureType::int64, std::nullopt},
        {"torch.tensor(7.5)", FeatureType::float64, 7.5},
        {"torch.tensor([7.5, 1.0])", FeatureType::float64, std::nullopt},
    };
    const DictionaryFeatureProvider input{{"x", floats({1}, {0})}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.returned);
        auto loaded = CompiledModel::load(modelReturning(c.returned, FeatureDescription::scalar("n", c.type)).write(root / "Scalar.mlmodelc"));
        // Tests whether a value is present, not whether it is zero, so a case expecting 0 would
        // still be treated as accepted.
        if (!c.value) {
            modelErrorText(Kind::invalidOutput, [&] { loaded.prediction(input); });
            continue;
        }
        const auto n = *loaded.prediction(input).featureValue("n");
        // The accessor follows the declared type, not the tensor's: the 7.0 declared as int64 is
        // read as an integer.
        if (c.type == FeatureType::int64)
            EXPECT_EQ(n.int64Value(), static_cast<int64_t>(*c.value));
        else
            EXPECT_EQ(n.doubleValue(), *c.value);
    }
}

TEST_F(CompiledModelTest, CompilesAPackage)
{
    const auto package = affineModel().write(root / "Affine.mlpackage");
    const DictionaryFeatureProvider input{{"x", floats({1, 4}, {1, 1, 1, 1})}};

    const auto temporary = CompiledModel::compileModel(package);
    EXPECT_EQ(temporary.filename(), "Affine.mlmodelc");
    // Four ones give 8 * 1 + 6 = 14, which shows that the compiled copy computes what the package
    // describes.
    EXPECT_EQ(CompiledModel::load(temporary).prediction(input).multiArray("a")->value(0), 14.0);
    // Without a destination the caller has to clean up. Removing the parent takes for granted that
    // compileModel made that folder for this one model.
    fs::remove_all(temporary.parent_path());

    // Into a destination, replacing an older compiled model there; a path
    // inside the package names the package.
    const auto destination = root / "cache";
    auto older = affineModel();
    // Relies on scale being the first parameter in affineModel(). With 100 the older model would
    // give a = 406, so a result of 14 proves that it was replaced.
    older.parameters[0].second = floats({1}, {100});
    older.write(destination / "Affine.mlmodelc");
    const auto compiled = CompiledModel::compileModel(package / "model.pt", destination);
    EXPECT_EQ(compiled, destination / "Affine.mlmodelc");
    EXPECT_EQ(CompiledModel::load(compiled).prediction(input).multiArray("a")->value(0), 14.0);
    // A single entry means that the replacement left no temporary or set-aside copy beside the
    // compiled model.
    EXPECT_EQ(std::distance(fs::directory_iterator(destination), {}), 1);

    auto unsafe = affineModel();
    // The module reads a file from the disk through torch.from_file. The rest matches the
    // description, so the refusal has to come from that call. It must come at compile time, and
    // the next check wants nothing left in the destination.
    unsafe.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["x"] + torch.from_file("/etc/hostname", False, 4, dtype=0).float()
    return {"y": x, "z": x, "a": x.sum().reshape([1])}
)";
    const auto unsafePackage = unsafe.write(root / "Unsafe.mlpackage");
    modelErrorText(Kind::unsafeModule, [&] { CompiledModel::compileModel(unsafePackage, destination); });
    EXPECT_FALSE(fs::exists(destination / "Unsafe.mlmodelc"));
    modelErrorText(Kind::modelNotFound, [&] { CompiledModel::compileModel(root / "None.mlpackage", destination); });
}

} // namespace

// Stages sharing a budget predict on their shares at once, each on its own
// thread, and their threads go back to the process's count afterwards.
TEST_F(CompiledModelTest, PredictionsInABudgetRunOnTheirStagesThreads)
{
    // Static so that the observer, which captures nothing, can reach it, and atomic because
    // predictions on the stage thread and on the main thread both lead to writes. It holds the
    // thread count that the latest prediction ran with.
    static std::atomic<int> seen{0};
    const int processThreads = modelThreadCount();
    setModelThreadCount(6);
    setPredictionObserver([](auto, auto) { seen = modelThreadCount(); });
    const auto model = CompiledModel::load(affineModel().write(root / "Affine.mlmodelc"));
    const DictionaryFeatureProvider input{{"x", floats({1, 4}, {1, 2, 3, 4})}};
    ModelThreadBudget budget(6);
    // Both stages join before either predicts, so the first finds two of them in the budget and
    // gets 6 / 2 = 3 threads.
    const int first = budget.join();
    const int second = budget.join();
    int firstThreads = 0, secondThreads = 0, afterwards = 0;
    std::thread stage([&] {
        {
            // The share lasts as long as this scope. The prediction after the block, on the same
            // thread, must see the process's six again.
            const ModelThreadBudget::Scope scope(budget, first);
            model.prediction(input);
            firstThreads = seen;
        }
        model.prediction(input);
        afterwards = seen;
    });
    // Joined before the second stage predicts, for two reasons: the first must have left the
    // budget for the second to get all six, and the plain ints written on the stage thread must
    // not be read while it runs.
    stage.join();
    {
        const ModelThreadBudget::Scope scope(budget, second);
        model.prediction(input); // the first stage has left: all six
        secondThreads = seen;
    }
    setPredictionObserver(nullptr);
    EXPECT_EQ(firstThreads, 3);
    EXPECT_EQ(afterwards, 6);
    EXPECT_EQ(secondThreads, 6);
    // The shares must not leak into the process's own count, which is still the 6 set at the
    // start.
    EXPECT_EQ(modelThreadCount(), 6);
    setModelThreadCount(processThreads);
}
