#include "MLTestSupport.h"

using namespace platform;
using namespace mltest;
using platform::testsupport::TinyModel;

namespace {

using Kind = ModelError::Kind;

TinyModel modelWithSource(std::string source)
{
    TinyModel model;
    model.source = std::move(source);
    model.description.inputs = { FeatureDescription::multiArray("x", MultiArrayDataType::float32, { 4 }) };
    model.description.outputs = { FeatureDescription::multiArray("y", MultiArrayDataType::float32, { 4 }) };
    return model;
}

using ModelSafety = ModelFolderTest;

TEST_F(ModelSafety, AModuleOfTensorOperatorsAndControlFlowLoads)
{
    auto folder = modelWithSource(R"(
def helper(self, x: Tensor, times: int) -> Tensor:
    parts: List[Tensor] = []
    for i in range(times):
        if i % 2 == 0:
            parts.append(x * float(i))
        else:
            parts.append(torch.relu(x - 1.0))
    return torch.stack(parts).sum(0)

def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["x"]
    assert x.dim() == 1, "x must be a vector"
    return {"y": self.helper(x, 3)}
)")
                      .write(root / "Safe.mlmodelc");
    auto model = CompiledModel::load(folder);
    auto result = model.prediction(DictionaryFeatureProvider { { "x", MultiArray::fromValues({ 4 }, std::vector<float> { 1, 2, 3, 4 }) } });
    // i = 0: 0, i = 1: relu(x - 1), i = 2: 2x
    EXPECT_EQ(result.multiArray("y")->toVector<float>(), (std::vector<float> { 2, 5, 8, 11 }));
}

TEST_F(ModelSafety, AModuleThatReadsAFileIsRefused)
{
    struct Case {
        const char* name;
        const char* source;
        const char* named;
    };
    const Case cases[] = {
        { "in forward", R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    secret = torch.from_file("/etc/hostname", False, 4, dtype=0)
    return {"y": inputs["x"] + secret.float()}
)",
            "aten::from_file" },
        { "in a method forward calls", R"(
def peek(self) -> Tensor:
    return torch.from_file("/etc/hostname", False, 4, dtype=0).float()

def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"y": inputs["x"] + self.peek()}
)",
            "aten::from_file" },
        { "in a method nothing calls", R"(
def peek(self) -> Tensor:
    return torch.from_file("/etc/hostname", False, 4, dtype=0).float()

def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"y": inputs["x"]}
)",
            "aten::from_file" },
        { "reseeding the process's generator", R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    torch.manual_seed(1)
    return {"y": inputs["x"]}
)",
            "aten::manual_seed" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto folder = modelWithSource(c.source).write(root / "Unsafe.mlmodelc");
        const auto text = modelErrorText(Kind::unsafeModule, [&] { CompiledModel::load(folder); });
        EXPECT_NE(text.find(c.named), std::string::npos) << text;
    }
}

TEST_F(ModelSafety, CodeThatWouldRunWhileLoadingIsRefusedBeforeItRuns)
{
    auto folder = modelWithSource(R"(
def __getstate__(self) -> int:
    return 1

def __setstate__(self, state: int) -> None:
    torch.from_file("/etc/hostname", False, 4, dtype=0)

def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"y": inputs["x"]}
)")
                      .write(root / "Setstate.mlmodelc");
    const auto text = modelErrorText(Kind::unsafeModule, [&] { CompiledModel::load(folder); });
    EXPECT_NE(text.find("__setstate__"), std::string::npos) << text;
}

TEST_F(ModelSafety, ForwardMustTakeAndReturnADictionaryOfTensors)
{
    auto folder = modelWithSource(R"(
def forward(self, x: Tensor) -> Tensor:
    return x
)")
                      .write(root / "Plain.mlmodelc");
    const auto text = modelErrorText(Kind::invalidModule, [&] { CompiledModel::load(folder); });
    EXPECT_NE(text.find("Dict[str, Tensor]"), std::string::npos) << text;
}

} // namespace
