#include "MLTestSupport.h"

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/Testing/ScopedEnvironment.h"

#include <vector>

using namespace platform;
using namespace mltest;
using platform::testsupport::TinyModel;

namespace {

// y = x * scale over a [4] input, in `type`.
TinyModel scaleModel(float scale, MultiArrayDataType type = MultiArrayDataType::float32)
{
    TinyModel model;
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"y": inputs["x"] * self.scale}
)";
    model.parameters = {{"scale", MultiArray::fromValues({1}, std::vector<float>{scale}, type)}};
    model.description.inputs = {FeatureDescription::multiArray("x", MultiArrayDataType::float32, {4})};
    model.description.outputs = {FeatureDescription::multiArray("y", MultiArrayDataType::float32, {4})};
    return model;
}

std::vector<float> scaledOnes(const std::filesystem::path& folder)
{
    auto model = CompiledModel::load(folder);
    const auto ones = MultiArray::fromValues({4}, std::vector<float>{1, 1, 1, 1});
    return model.prediction(DictionaryFeatureProvider{{"x", ones}}).multiArray("y")->toVector<float>();
}

class TinyModelTest : public ModelFolderTest {
};

} // namespace

// Modules are compiled once and reused: one with the same source but other
// parameter values, or the same values in another type, is another module.
TEST_F(TinyModelTest, ReusedModulesAreTheOnesAskedFor)
{
    const fs::path shared = root / "shared";
    testsupport::ScopedEnvironment cache("VONDREL_TEST_MODEL_CACHE", shared.string());
    struct Case {
        const char* folder;
        TinyModel model;
        float expected;
    };
    const Case cases[] = {
        {"Two.mlmodelc", scaleModel(2), 2},
        {"Three.mlmodelc", scaleModel(3), 3},
        {"TwoAgain.mlmodelc", scaleModel(2), 2},
        {"TwoInDoubles.mlmodelc", scaleModel(2, MultiArrayDataType::float64), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(scaledOnes(c.model.write(root / c.folder)), std::vector<float>(4, c.expected));
    }
    // The run-wide folder holds each distinct module once.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(shared))
        ++files;
    EXPECT_EQ(files, 3);
}
