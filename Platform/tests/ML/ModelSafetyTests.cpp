/*
 * Feeds small TorchScript modules to CompiledModel::load and checks which it accepts and how it
 * refuses the rest. Each test writes a module's source as text, has modelWithSource wrap it in a
 * TinyModel, writes that to a folder under the fixture's root and loads it. Only the first test
 * goes on to predict. The others expect the load itself to fail with a given error kind,
 * unsafeModule for what the code contains and invalidModule for the signature of forward, and then
 * search the error text for the name that must be reported.
 */
#include "MLTestSupport.h"

using namespace platform;
using namespace mltest;
using platform::testsupport::TinyModel;

namespace {

using Kind = ModelError::Kind;

// The description is the same for every source: four float32 values in under "x" and four out
// under "y". A source meant to run has to use those two keys and that shape.
TinyModel modelWithSource(std::string source)
{
    TinyModel model;
    model.source = std::move(source);
    model.description.inputs = {FeatureDescription::multiArray("x", MultiArrayDataType::float32, {4})};
    model.description.outputs = {FeatureDescription::multiArray("y", MultiArrayDataType::float32, {4})};
    return model;
}

using ModelSafety = ModelFolderTest;

// The counterpart to the refusals below: a loop, a branch, a growing list, an assert and a call to
// a second method all have to pass, so a check that refuses too much fails here.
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
    // Traced for the last element, x = 4: the three passes append 0, relu(4 - 1) = 3 and 4 * 2 =
    // 8, and the sum over the stacked parts is 11.
    auto result = model.prediction(DictionaryFeatureProvider{{"x", MultiArray::fromValues({4}, std::vector<float>{1, 2, 3, 4})}});
    // i = 0: 0, i = 1: relu(x - 1), i = 2: 2x
    EXPECT_EQ(result.multiArray("y")->toVector<float>(), (std::vector<float>{2, 5, 8, 11}));
}

// The first three cases move the same operator further from forward. In the third no call leads to
// it, so a check that only followed calls from forward would miss it. The last reads no file: it
// is refused for changing a generator that the whole process shares.
TEST_F(ModelSafety, AModuleThatReadsAFileIsRefused)
{
    struct Case {
        const char* name;
        const char* source;
        // The operator as the error text spells it, with the aten:: prefix, where the source
        // writes torch.
        const char* named;
    };
    const Case cases[] = {
        {"in forward", R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    secret = torch.from_file("/etc/hostname", False, 4, dtype=0)
    return {"y": inputs["x"] + secret.float()}
)",
            "aten::from_file"},
        {"in a method forward calls", R"(
def peek(self) -> Tensor:
    return torch.from_file("/etc/hostname", False, 4, dtype=0).float()

def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"y": inputs["x"] + self.peek()}
)",
            "aten::from_file"},
        {"in a method nothing calls", R"(
def peek(self) -> Tensor:
    return torch.from_file("/etc/hostname", False, 4, dtype=0).float()

def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"y": inputs["x"]}
)",
            "aten::from_file"},
        {"reseeding the process's generator", R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    torch.manual_seed(1)
    return {"y": inputs["x"]}
)",
            "aten::manual_seed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every pass writes to the same folder name, so each write has to replace the module of
        // the pass before.
        auto folder = modelWithSource(c.source).write(root / "Unsafe.mlmodelc");
        // Only the load is inside the lambda, and nothing predicts: the refusal has to come from
        // loading alone.
        const auto text = modelErrorText(Kind::unsafeModule, [&] { CompiledModel::load(folder); });
        EXPECT_NE(text.find(c.named), std::string::npos) << text;
    }
}

// Constructors that trust the indices they are given, and operators that
// take a size or an index on faith: a module built with one would write
// past its tensors when run, so it must be refused before anything runs.
TEST_F(ModelSafety, OperatorsOutsideTheAllowListAreRefusedAtLoad)
{
    struct Case {
        // Operator name with its overload, if it has one; it labels the trace and is also built
        // into the expected message.
        const char* name;
        const char* expression; // over x, a float vector of 4
    };
    // Refusal goes by operator, not by argument values. Many cases pass the index 1 << 28
    // (268435456) for a tensor of four elements, but the indices_size case uses index 1 in a size
    // of 4 and the gru_cell shapes agree with each other, and both must be refused too.
    const Case cases[] = {
        {"aten::_sparse_coo_tensor_unsafe", "torch._sparse_coo_tensor_unsafe(torch.tensor([[1 << 28]]), x[:1], [4]).to_dense()"},
        {"aten::_sparse_coo_tensor_with_dims_and_tensors",
            "torch._sparse_coo_tensor_with_dims_and_tensors(1, 0, [4], torch.tensor([[1 << 28]]), x[:1], dtype=6, layout=1)"
            ".to_dense()"},
        {"aten::_sparse_csr_tensor_unsafe",
            "torch._sparse_csr_tensor_unsafe(torch.tensor([0, 1]), torch.tensor([1 << 28]), x[:1], [1, 4]).to_dense()[0]"},
        {"aten::_sparse_csc_tensor_unsafe",
            "torch._sparse_csc_tensor_unsafe(torch.tensor([0, 1, 1, 1, 1]), torch.tensor([1 << 28]), x[:1], [1, 4]).to_dense()[0]"},
        {"aten::_sparse_bsr_tensor_unsafe",
            "torch._sparse_bsr_tensor_unsafe(torch.tensor([0, 1]), torch.tensor([1 << 28]), x[:1].view(1, 1, 1), [1, 4]).to_dense()[0]"},
        {"aten::_sparse_bsc_tensor_unsafe",
            "torch._sparse_bsc_tensor_unsafe(torch.tensor([0, 1, 1, 1, 1]), torch.tensor([1 << 28]), x[:1].view(1, 1, 1), [1, 4])"
            ".to_dense()[0]"},
        {"aten::_sparse_compressed_tensor_unsafe",
            "torch._sparse_compressed_tensor_unsafe(torch.tensor([0, 1]), torch.tensor([1 << 28]), x[:1], [1, 4], layout=2)"
            ".to_dense()[0]"},
        {"aten::sparse_coo_tensor.indices_size", "torch.sparse_coo_tensor(torch.tensor([[1]]), x[:1], [4]).to_dense()"},
        {"aten::as_strided", "x.as_strided([4], [1 << 28])"},
        // Its output size is taken on faith.
        {"aten::repeat_interleave.Tensor", "x[torch.repeat_interleave(torch.tensor([1 << 20]), output_size=4)]"},
        // Its sorter's indices are not checked.
        {"aten::searchsorted.Tensor", "torch.searchsorted(x, x, sorter=torch.tensor([1 << 28, 0, 1, 2])).float()"},
        // Single-step cells split their gates unchecked.
        {"aten::gru_cell", "torch.gru_cell(x.view(1, 4), x.view(1, 4), torch.ones([12, 4]), torch.ones([12, 4])).flatten()"},
        // Fused attention divides by its head count unchecked.
        {"aten::_native_multi_head_attention",
            "torch._native_multi_head_attention(x.view(1, 1, 4), x.view(1, 1, 4), x.view(1, 1, 4), 4, 0, torch.ones([12, 4]), "
            "torch.zeros([12]), torch.ones([4, 4]), torch.zeros([4]))[0].flatten()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The expression becomes the dictionary's value, as in {"y": x.as_strided([4], [1 <<
        // 28])}. The std::string around the first piece is needed because two C strings cannot be
        // joined with +.
        auto folder = modelWithSource(std::string(R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["x"]
    return {"y": )")
            + c.expression + "}\n")
                          .write(root / "Unchecked.mlmodelc");
        const auto text = modelErrorText(Kind::unsafeModule, [&] { CompiledModel::load(folder); });
        // With " in " directly after the name, the overload has to match exactly: a message that
        // left out ".Tensor" would fail.
        EXPECT_NE(text.find(std::string("the operator ") + c.name + " in TinyModel.forward"), std::string::npos) << text;
    }

    // Found through a method forward calls: named where it is written.
    auto folder = modelWithSource(R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"y": self.dense(inputs["x"])}

def dense(self, x: Tensor) -> Tensor:
    return torch._sparse_coo_tensor_unsafe(torch.tensor([[1 << 28]]), x[:1], [4]).to_dense()
)")
                      .write(root / "Helper.mlmodelc");
    const auto text = modelErrorText(Kind::unsafeModule, [&] { CompiledModel::load(folder); });
    // Both places must be reported: forward, which reaches the operator, and in parentheses the
    // method that contains the call.
    EXPECT_NE(text.find("the operator aten::_sparse_coo_tensor_unsafe in TinyModel.forward (written in TinyModel.dense)"),
        std::string::npos)
        << text;
}

// TorchScript calls __setstate__ with the saved state while it restores a module, so a check made
// on the finished module would come too late. __getstate__ supplies the int that __setstate__
// takes.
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

// The module contains no operator at all, so its signature alone decides, and the kind is
// invalidModule.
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
