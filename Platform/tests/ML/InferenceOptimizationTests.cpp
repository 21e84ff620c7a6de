/*
 * Compares models frozen for inference with the same models as loaded. TinyModel writes small
 * TorchScript sources into the fixture's folder, and CompiledModel loads them, frozen either
 * through the configuration from optimizing or by optimizedForInference on a loaded model. For the
 * convolutional trunk the unfrozen model supplies the expected answers, first one prediction at a
 * time and then from several threads. The other tests use models of a few lines to check that bad
 * inputs still end in a ModelError and that a returned array can be overwritten without touching
 * the weights.
 */
#include "MLTestSupport.h"

#include "Platform/Log/Logging.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

using namespace platform;
using namespace mltest;
using platform::testsupport::TinyModel;

namespace {

using Kind = ModelError::Kind;
using Type = MultiArrayDataType;

// A small convolutional trunk (convolutions, batch norms, a strided
// convolution, a residual sum) pooled under per-row weights: what freezing
// folds and moves to oneDNN. "x" is [1…4, 6, W], "w" the matching [n, W/2].
TinyModel trunkModel()
{
    TinyModel model;
    // For an x of [n, 6, W] the strided convolution leaves [n, 4, 3, W/2 rounded up], which the
    // reshape turns into 12 rows. The weights broadcast over these rows and the sum over the last
    // axis gives [n, 12]. The 1e-6 keeps the division defined if a row's weights sum to zero.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["x"].unsqueeze(1)
    y = torch.relu(torch.batch_norm(torch.conv2d(x, self.c1, None, [1, 1], [1, 1]), self.g1, self.b1, self.m1, self.v1, False, 0.1, 1e-5, False))
    z = torch.batch_norm(torch.conv2d(y, self.c2, None, [1, 1], [1, 1]), self.g2, self.b2, self.m2, self.v2, False, 0.1, 1e-5, False)
    y = torch.relu(z + y)
    y = torch.relu(torch.conv2d(y, self.c3, self.b3, [2, 2], [1, 1]))
    f = y.reshape([y.size(0), y.size(1) * y.size(2), y.size(3)])
    w = inputs["w"].unsqueeze(1)
    return {"e": (f * w).sum(2) / (w.sum(2) + 1e-6)}
)";
    // The seed moves on with each array, so they differ from each other but repeat from run to
    // run. Braced lists are evaluated left to right, so a parameter added in the middle of the
    // list below changes the values after it.
    uint64_t seed = 40;
    const auto random = [&](std::vector<int64_t> shape, float scale) { return testsupport::randomArray(std::move(shape), seed++, scale); };
    // Values of at least 0.5, for the scales and variances of the batch norms: a normalisation
    // divides by the root of the variance, which must not be negative or close to zero.
    const auto positive = [&](int64_t n) {
        auto v = random({n}, 0.3f);
        for (int64_t i = 0; i < n; ++i)
            v.data<float>()[i] = 0.5f + std::abs(v.data<float>()[i]);
        return v;
    };
    model.parameters = {{"c1", random({8, 1, 3, 3}, 0.5f)}, {"g1", positive(8)}, {"b1", random({8}, 0.1f)}, {"m1", random({8}, 0.1f)},
        {"v1", positive(8)}, {"c2", random({8, 8, 3, 3}, 0.2f)}, {"g2", positive(8)}, {"b2", random({8}, 0.1f)},
        {"m2", random({8}, 0.1f)}, {"v2", positive(8)}, {"c3", random({4, 8, 3, 3}, 0.2f)}, {"b3", random({4}, 0.1f)}};
    const auto rows = SizeRange{1, 4};
    // The two width ranges belong together: x of width 2 needs w of width 1, and 40 needs 20. The
    // 12 of the output is 4 channels times 3 rows.
    model.description.inputs = {
        FeatureDescription::multiArray("x", MultiArrayConstraint::ranged(Type::float32, {rows, {6, 6}, {2, 40}})),
        FeatureDescription::multiArray("w", MultiArrayConstraint::ranged(Type::float32, {rows, {1, 20}})),
    };
    model.description.outputs = {FeatureDescription::multiArray("e", MultiArrayConstraint::ranged(Type::float32, {rows, {12, 12}}))};
    return model;
}

// Differences are taken relative to the larger of the two values, but to no less than 1e-3, so
// that noise around zero does not count as a large error: 0 against 5e-8 gives 5e-5. The loop runs
// over a, so b must be at least as long.
double largestRelativeDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    double worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(double(a[i]) - b[i]) / std::max({std::abs(double(a[i])), std::abs(double(b[i])), 1e-3}));
    return worst;
}

ModelConfiguration optimizing()
{
    ModelConfiguration configuration;
    configuration.optimizesForInference = true;
    return configuration;
}

using InferenceOptimization = ModelFolderTest;

TEST_F(InferenceOptimization, FrozenModelsAnswerAsTheLoadedOnes)
{
    const auto folder = trunkModel().write(root / "Trunk.mlmodelc");
    std::vector<std::string> warnings;
    // The sink has to stand before the models are loaded and frozen, or a warning from that step
    // would be missed.
    const ScopedLogSink sink([&](const LogRecord& record) { warnings.push_back(record.message); }, LogLevel::warning);
    const auto plain = CompiledModel::load(folder);
    // The two ways to a frozen model: asked for while loading, and made from a model already
    // loaded. The check below shows that the second leaves the plain model as it was, so it can
    // still serve as reference.
    const CompiledModel optimized[] = {CompiledModel::load(folder, optimizing()), plain.optimizedForInference()};
    EXPECT_FALSE(plain.configuration().optimizesForInference);
    struct Case {
        int64_t rows, width;
    };
    // Every batch size, an odd width, and the sizes again after the
    // interpreter has specialised its code on the first ones.
    const Case cases[] = {{1, 40}, {2, 40}, {3, 40}, {4, 40}, {3, 17}, {1, 2}, {1, 40}, {4, 40}};
    uint64_t seed = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows of width " + std::to_string(c.width));
        // The width of w is rounded up as the strided convolution does it: 17 columns of x need 9
        // weights.
        const DictionaryFeatureProvider input{{"x", testsupport::randomArray({c.rows, 6, c.width}, seed++)},
            {"w", testsupport::randomArray({c.rows, (c.width + 1) / 2}, seed++)}};
        const auto expected = plain.prediction(input).multiArray("e")->toVector<float>();
        for (const auto& model : optimized) {
            EXPECT_TRUE(model.configuration().optimizesForInference);
            const auto answer = model.prediction(input).multiArray("e")->toVector<float>();
            // This has to stop the test on a mismatch, since the comparison below indexes both
            // vectors by the length of the answer.
            ASSERT_EQ(answer.size(), expected.size());
            EXPECT_LT(largestRelativeDifference(answer, expected), 1e-4);
        }
    }
    // Neither kept the module as loaded.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// The diarizer predicts from several threads at once: a frozen module's
// oneDNN weights and code are shared by them.
TEST_F(InferenceOptimization, FrozenModelsPredictFromSeveralThreadsAtOnce)
{
    const auto folder = trunkModel().write(root / "Trunk.mlmodelc");
    const auto plain = CompiledModel::load(folder);
    const auto frozen = plain.optimizedForInference();
    std::vector<DictionaryFeatureProvider> inputs;
    std::vector<std::vector<float>> expected;
    // The expected answers are computed here on one thread, before the others start. Each input
    // has another batch size, so the threads run the frozen module on different shapes at the same
    // time.
    for (int64_t rows = 1; rows <= 4; ++rows) {
        inputs.push_back({{"x", testsupport::randomArray({rows, 6, 24}, uint64_t(70 + rows))},
            {"w", testsupport::randomArray({rows, 12}, uint64_t(80 + rows))}});
        expected.push_back(plain.prediction(inputs.back()).multiArray("e")->toVector<float>());
    }
    // The threads just count their mismatches; the one assertion follows after they have been
    // joined.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it. The rest is captured by
    // reference and outlives the threads, which are joined before the function returns.
    for (size_t t = 0; t < inputs.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i)
                if (largestRelativeDifference(frozen.prediction(inputs[t]).multiArray("e")->toVector<float>(), expected[t]) > 1e-4)
                    ++wrong;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Freezing turns the weights into constants: the checks in front of the
// operators that trust them must still run, and stop a bad prediction with
// an error rather than the process.
TEST_F(InferenceOptimization, FrozenModelsKeepTheirGuards)
{
    struct Case {
        const char* name;
        const char* body;
        std::vector<std::pair<std::string, MultiArray>> parameters;
        // A negative good value marks a case without a good run, which the loop below then skips.
        // The LSTM is one: its weights are wrong for any n.
        int64_t good, bad;
        const char* reason;
    };
    // An LSTM keeps the weights of four gates in its rows, and 6 rows do not divide by 4. In the
    // other two cases n is the divisor: 7 // 2 gives 3 and the remainders of 5 and 9 by 4 are both
    // 1, while 0 has to be refused.
    const Case cases[] = {
        {"lstm with constant weights of broken gates",
            "h = torch.zeros([1, 1, 2])\n    y = torch.lstm(x.view(4, 1, 8), [h, h], [self.wi, self.wh], False, 1, 0.0, False, False, False)[0] * float(n)",
            {{"wi", testsupport::randomArray({6, 8}, 3)}, {"wh", testsupport::randomArray({6, 2}, 4)}}, -1, 1,
            "whole number of rows"},
        {"integer division by an input", "y = x * float(7 // n)", {}, 2, 0, "division by zero"},
        {"remainder of a constant", "y = torch.remainder(self.k.long(), n).float() + x.sum()", {{"k", MultiArray::fromValues({2}, std::vector<float>{5, 9})}},
            4, 0, "division by zero"},
    };
    const MultiArray x = testsupport::randomArray({4, 8}, 21);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TinyModel model;
        // The body is set in after four spaces, so a body of several lines must indent its further
        // lines by four itself, as the LSTM case does.
        model.source = std::string(R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["x"]
    n = int(inputs["n"])
    )") + c.body + "\n    return {\"y\": y}\n";
        model.parameters = c.parameters;
        model.description.inputs = {FeatureDescription::multiArray("x", Type::float32, {4, 8}), FeatureDescription::scalar("n", FeatureType::int64)};
        model.description.outputs = {FeatureDescription::multiArray("y", Type::float32, {})};
        const auto loaded = CompiledModel::load(model.write(root / "Guarded.mlmodelc"), optimizing());
        const auto input = [&](int64_t n) { return DictionaryFeatureProvider({{"x", FeatureValue(x)}, {"n", FeatureValue(n)}}); };
        // The good runs come first, so that the bad value meets code that has already been
        // executed several times and not just a fresh module.
        for (int run = 0; run < 3 && c.good >= 0; ++run)
            EXPECT_NO_THROW(loaded.prediction(input(c.good)));
        // If nothing or another exception is thrown, the returned text is empty and the search for
        // the reason fails as well.
        const auto text = modelErrorText(Kind::predictionFailed, [&] { loaded.prediction(input(c.bad)); });
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    }
}

// A frozen module's weights are constants of its code: an output that is
// one of them must come out as a copy the caller may write into.
TEST_F(InferenceOptimization, OutputsNeverLendTheFrozenWeights)
{
    TinyModel model;
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"table": self.table, "y": inputs["x"] + self.table}
)";
    model.parameters = {{"table", MultiArray::fromValues({3}, std::vector<float>{1, 2, 3})}};
    model.description.inputs = {FeatureDescription::multiArray("x", Type::float32, {3})};
    model.description.outputs = {FeatureDescription::multiArray("table", Type::float32, {3}), FeatureDescription::multiArray("y", Type::float32, {3})};
    const auto loaded = CompiledModel::load(model.write(root / "Table.mlmodelc")).optimizedForInference();
    // With an x of zeros, y is the table itself as the module sees it at that moment.
    const DictionaryFeatureProvider input{{"x", MultiArray::fromValues({3}, std::vector<float>{0, 0, 0})}};
    for (int run = 0; run < 3; ++run) {
        auto table = *loaded.prediction(input).multiArray("table");
        EXPECT_EQ(table.toVector<float>(), (std::vector<float>{1, 2, 3}));
        // Writes over the returned array. If it shared its memory with the constant, y below would
        // come out as -7 three times, and so would the table of the next run.
        table.fill(-7);
        EXPECT_EQ(loaded.prediction(input).multiArray("y")->toVector<float>(), (std::vector<float>{1, 2, 3}));
    }
}

} // namespace
