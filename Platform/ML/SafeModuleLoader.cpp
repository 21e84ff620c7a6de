#include "Platform/ML/SafeModuleLoader.h"

#include "Platform/ML/AllowedOperators.h"
#include "Platform/ML/ReadBudget.h"
#include "Platform/ML/ZipDirectory.h"
#include "Platform/ML/MappedFile.h"
#include "Platform/ML/ModelError.h"
#include "Platform/ML/NestingScan.h"

#include <caffe2/serialize/inline_container.h>
#include <torch/csrc/jit/api/function_impl.h>
#include <torch/csrc/jit/passes/inliner.h>
#include <torch/csrc/jit/runtime/custom_operator.h>
#include <torch/script.h>

#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace platform::detail {

namespace {

// Types no computation needs: objects of custom classes, futures, remote
// references, opaque capsules, raw storages.
std::optional<std::string> forbiddenType(const c10::TypePtr& type)
{
    switch (type->kind()) {
    case c10::TypeKind::ClassType:
        if (!type->expectRef<c10::ClassType>().is_module())
            return "the custom class " + type->annotation_str();
        break;
    case c10::TypeKind::InterfaceType:
    case c10::TypeKind::FutureType:
    case c10::TypeKind::RRefType:
    case c10::TypeKind::CapsuleType:
    case c10::TypeKind::PyObjectType:
    case c10::TypeKind::AnyClassType:
    case c10::TypeKind::StorageType:
        return "a value of type " + type->annotation_str();
    default:
        break;
    }
    for (const auto& contained : type->containedTypes())
        if (auto found = forbiddenType(contained))
            return found;
    return std::nullopt;
}

// A qualified name without the prefix every scripted module's names carry.
std::string displayName(const c10::QualifiedName& name)
{
    const auto& text = name.qualifiedName();
    constexpr std::string_view prefix = "__torch__.";
    return text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text;
}

// Where a node's code was written, when inlining brought it into the
// function being checked from one it calls.
std::string writtenIn(const torch::jit::Node* node)
{
    const auto callstack = node ? node->callstack() : c10::nullopt;
    if (!callstack)
        return {};
    const auto entries = (*callstack)->vec();
    if (entries.empty() || !std::get<0>(entries.back()))
        return {};
    return " (written in " + displayName(std::get<0>(entries.back())->qualname()) + ")";
}

// What a model may not use, and the node that uses it (null for an input
// of the graph).
struct Forbidden {
    std::string what;
    const torch::jit::Node* node = nullptr;
};

std::optional<Forbidden> firstForbidden(const torch::jit::Block* block)
{
    for (const auto* value : block->inputs())
        if (auto found = forbiddenType(value->type()))
            return Forbidden{*found, block->owningNode()};
    for (const auto* node : block->nodes()) {
        const std::string kind = node->kind().toQualString();
        const auto* schema = node->maybeSchema();
        const std::string overload = schema ? schema->overload_name() : std::string();
        if (!isAllowedOperator(kind))
            return Forbidden{"the operator " + kind + (overload.empty() ? "" : "." + overload), node};
        for (const auto* value : node->outputs())
            if (auto found = forbiddenType(value->type()))
                return Forbidden{*found, node};
        for (const auto* inner : node->blocks())
            if (auto found = firstForbidden(inner))
                return found;
    }
    return std::nullopt;
}

std::optional<std::string> firstForbidden(const torch::jit::Function& function)
{
    const auto* graphFunction = torch::jit::tryToGraphFunction(const_cast<torch::jit::Function&>(function));
    if (!graphFunction)
        return "the native function " + function.qualname().qualifiedName();
    auto graph = graphFunction->graph()->copy();
    torch::jit::Inline(*graph);
    if (auto found = firstForbidden(graph->block()))
        return found->what + " in " + displayName(function.qualname()) + writtenIn(found->node);
    return std::nullopt;
}

[[noreturn]] void refuse(const std::filesystem::path& folder, const std::string& what)
{
    throw ModelError(ModelError::Kind::unsafeModule,
        "The model at " + folder.string() + " was refused: it uses " + what
            + ", and a model may use only the tensor and control-flow operators this program allows.");
}

[[noreturn]] void unreadable(const std::filesystem::path& folder, const std::string& reason)
{
    throw ModelError(ModelError::Kind::invalidModule, "The model at " + folder.string() + " could not be read: " + reason);
}

bool contains(const at::DataPtr& data, size_t size, std::string_view text)
{
    const std::string_view bytes(static_cast<const char*>(data.get()), size);
    return bytes.find(text) != std::string_view::npos;
}

// What loading would inflate and hold, from the archive's own directory:
// the records' declared sizes, before the runtime's reader allocates them. A
// stored record is its own bytes of the file, which the directory already
// holds within it; only what inflates counts against the budget.
void checkSizes(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    std::string failure;
    const auto mapping = MappedFile::open(file, failure);
    if (!mapping)
        unreadable(folder, "the file " + file.string() + " " + failure + ".");
    try {
        ReadBudget budget(file, mapping->size());
        for (const auto& entry : ZipDirectory::read(*mapping, file).entries)
            if (entry.method != 0)
                budget.charge(entry.size, 1, "the record " + entry.name);
    } catch (const ModelError& error) {
        unreadable(folder, error.what());
    }
}

// Loading runs a class's __setstate__ and rebuilds custom-class objects from
// their pickles, so both are refused before the module is loaded.
void checkArchive(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    checkSizes(file, folder);
    try {
        caffe2::serialize::PyTorchStreamReader reader(file.string());
        for (const auto& name : reader.getAllRecords()) {
            const bool code = name.rfind("code/", 0) == 0 && name.size() > 3 && name.compare(name.size() - 3, 3, ".py") == 0;
            // The debug records (".debug_pkl") are unpickled too.
            const bool pickle = name.size() > 3 && name.compare(name.size() - 3, 3, "pkl") == 0;
            if (!code && !pickle)
                continue;
            auto [data, size] = reader.getRecord(name);
            if (code && contains(data, size, "__setstate__"))
                refuse(folder, "a __setstate__ method, which would run while the model loads");
            if (contains(data, size, "torch.classes"))
                refuse(folder, "a custom class");
            const std::string_view bytes(static_cast<const char*>(data.get()), size);
            const auto tooDeep = [&](size_t depth, const char* what) {
                unreadable(folder, "the record " + name + " nests " + what + " " + std::to_string(depth)
                        + " deep, beyond the " + std::to_string(NestingScan::kMaxDepth) + " a module may.");
            };
            if (code) {
                if (const size_t depth = NestingScan::bracketDepth(bytes); depth > NestingScan::kMaxDepth)
                    tooDeep(depth, "its brackets");
            } else {
                const auto scanned = NestingScan::pickleDepth(bytes);
                if (scanned.unreadable)
                    unreadable(folder, "the record " + name + " is not a pickle this program reads: " + *scanned.unreadable + ".");
                if (scanned.depth > NestingScan::kMaxDepth)
                    tooDeep(scanned.depth, "its values");
            }
        }
    } catch (const c10::Error& error) {
        unreadable(folder, firstLineOf(error.what_without_backtrace()));
    }
}

void checkGraphs(const torch::jit::Module& root, const std::filesystem::path& folder)
{
    for (const auto& module : root.modules()) {
        const auto type = module.type();
        for (size_t i = 0; i < type->numAttributes(); ++i)
            if (auto found = forbiddenType(type->getAttribute(i)))
                refuse(folder, *found + " (attribute " + type->getAttributeName(i) + ")");
        std::vector<const torch::jit::Function*> functions;
        for (const auto* method : type->methods())
            functions.push_back(method);
        for (const auto* hook : type->getForwardPreHooks())
            functions.push_back(hook);
        for (const auto* hook : type->getForwardHooks())
            functions.push_back(hook);
        for (const auto* function : functions)
            if (auto found = firstForbidden(*function))
                refuse(folder, *found);
    }
}

void checkSignature(const torch::jit::Module& module, const std::filesystem::path& folder)
{
    const auto method = module.find_method("forward");
    if (!method)
        unreadable(folder, "it has no forward method.");
    const auto& schema = method->function().getSchema();
    const auto dictionary = c10::DictType::create(c10::StringType::get(), c10::TensorType::get());
    const auto& arguments = schema.arguments();
    const bool takesDictionary = arguments.size() == 2 && *arguments[1].type() == *dictionary;
    const bool returnsDictionary = schema.returns().size() == 1 && *schema.returns()[0].type() == *dictionary;
    if (!takesDictionary || !returnsDictionary) {
        std::ostringstream text;
        text << schema;
        unreadable(folder, "its forward must take and return Dict[str, Tensor], not " + text.str() + ".");
    }
}

constexpr const char* kCheckedLstmWeights = "vondrel::checked_lstm_weights";
constexpr const char* kCheckedGruWeights = "vondrel::checked_gru_weights";
constexpr const char* kCheckedBatchSizes = "vondrel::checked_batch_sizes";
constexpr const char* kCheckedDivisor = "vondrel::checked_divisor";

void requireWholeGates(const at::Tensor& tensor, int64_t gates, const char* layer)
{
    TORCH_CHECK(tensor.dim() >= 1 && tensor.size(0) > 0 && tensor.size(0) % gates == 0, "the weights and biases of ", layer,
        " layers must hold a whole number of rows for each of their ", gates, " gates, not ", tensor.sizes());
}

// The layers' own rule: an LSTM has projections when its two hidden states
// differ in size, and then a projection weight follows each layer's gate
// weights and biases.
void checkLstmWeights(const c10::List<at::Tensor>& hx, const c10::List<at::Tensor>& params, bool hasBiases)
{
    TORCH_CHECK(hx.size() == 2 && hx.get(0).dim() == 3 && hx.get(1).dim() == 3, "an LSTM layer takes two 3-dimensional hidden states");
    const bool projections = hx.get(0).size(2) != hx.get(1).size(2);
    const size_t gateTensors = hasBiases ? 4 : 2;
    const size_t perLayer = gateTensors + (projections ? 1 : 0);
    TORCH_CHECK(params.size() % perLayer == 0, "an LSTM layer got ", params.size(), " weights and biases, not a multiple of ", perLayer);
    for (size_t i = 0; i < params.size(); ++i)
        if (i % perLayer < gateTensors)
            requireWholeGates(params.get(i), 4, "LSTM");
}

// The layers read the batch sizes as a plain array of int64.
void checkBatchSizes(const at::Tensor& batchSizes)
{
    TORCH_CHECK(batchSizes.dim() == 1 && batchSizes.numel() > 0 && batchSizes.scalar_type() == at::kLong && batchSizes.is_contiguous(),
        "the batch sizes of a packed sequence must be a non-empty, contiguous vector of int64");
}

// A number or a tensor as a tensor, for the division check.
at::Tensor asTensor(const c10::IValue& value)
{
    return value.isTensor() ? value.toTensor() : at::scalar_tensor(value.toScalar(), value.isInt() ? at::kLong : at::kDouble);
}

// Integer division stops the process (a hardware trap, not an exception)
// on a zero divisor and on the smallest int32 or int64 divided by -1.
void checkDivision(const c10::IValue& dividend, const c10::IValue& divisor)
{
    const auto integral = [](const c10::IValue& value) {
        return value.isInt() || (value.isTensor() && c10::isIntegralType(value.toTensor().scalar_type(), false));
    };
    if (!integral(dividend) || !integral(divisor))
        return;
    const auto a = asTensor(dividend);
    const auto b = asTensor(divisor);
    TORCH_CHECK(!b.eq(0).any().item<bool>(), "integer division by zero");
    const auto type = at::result_type(a, b);
    if (type != at::kInt && type != at::kLong)
        return;
    const int64_t smallest = type == at::kInt ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int64_t>::min();
    TORCH_CHECK(!(a.eq(smallest) & b.eq(-1)).any().item<bool>(), "integer division of ", smallest, " by -1");
}

void registerChecks()
{
    // Conservative aliasing: the checks stay where they are, before their operator.
    static const torch::jit::RegisterOperators registry({
        torch::jit::Operator(
            std::string(kCheckedLstmWeights) + "(Tensor[] hx, Tensor[] params, bool has_biases) -> Tensor[]",
            [](torch::jit::Stack& stack) {
                const bool hasBiases = torch::jit::pop(stack).toBool();
                auto params = torch::jit::pop(stack).toTensorList();
                const auto hx = torch::jit::pop(stack).toTensorList();
                checkLstmWeights(hx, params, hasBiases);
                torch::jit::push(stack, std::move(params));
            },
            c10::AliasAnalysisKind::CONSERVATIVE),
        torch::jit::Operator(
            std::string(kCheckedGruWeights) + "(Tensor[] params) -> Tensor[]",
            [](torch::jit::Stack& stack) {
                auto params = torch::jit::pop(stack).toTensorList();
                for (size_t i = 0; i < params.size(); ++i)
                    requireWholeGates(params.get(i), 3, "GRU");
                torch::jit::push(stack, std::move(params));
            },
            c10::AliasAnalysisKind::CONSERVATIVE),
        torch::jit::Operator(
            std::string(kCheckedBatchSizes) + "(Tensor batch_sizes) -> Tensor",
            [](torch::jit::Stack& stack) { checkBatchSizes(stack.back().toTensor()); },
            c10::AliasAnalysisKind::CONSERVATIVE),
        torch::jit::Operator(
            std::string(kCheckedDivisor) + "(Any dividend, t divisor) -> t",
            [](torch::jit::Stack& stack) {
                auto divisor = torch::jit::pop(stack);
                const auto dividend = torch::jit::pop(stack);
                checkDivision(dividend, divisor);
                torch::jit::push(stack, std::move(divisor));
            },
            c10::AliasAnalysisKind::CONSERVATIVE),
    });
}

// Puts a check in front of `node` that hands it its input `replaced`, so
// the node cannot run without the check.
void insertCheck(torch::jit::Node* node, c10::Symbol check, const std::vector<size_t>& arguments, size_t replaced)
{
    std::vector<torch::jit::Value*> inputs;
    for (size_t argument : arguments)
        inputs.push_back(node->input(argument));
    auto* checkNode = node->owningGraph()->create(check, inputs);
    checkNode->output()->setType(node->input(replaced)->type());
    checkNode->insertBefore(node);
    node->replaceInput(replaced, checkNode->output());
}

// Whether the node may divide integers: every overload of these takes the
// dividend and the divisor first; div divides integers only with a rounding
// mode.
bool dividesIntegers(const torch::jit::Node* node)
{
    static const std::set<c10::Symbol> divisions = [] {
        std::set<c10::Symbol> symbols;
        for (const char* name : {"aten::div", "aten::div_", "aten::floor_divide", "aten::floor_divide_", "aten::floordiv",
                 "aten::fmod", "aten::fmod_", "aten::remainder", "aten::remainder_"})
            symbols.insert(c10::Symbol::fromQualString(name));
        return symbols;
    }();
    if (!divisions.count(node->kind()) || node->inputs().size() < 2)
        return false;
    const auto kind = std::string_view(node->kind().toUnqualString());
    const auto* schema = node->maybeSchema();
    return !kind.starts_with("div") || (schema && schema->overload_name().ends_with("_mode"));
}

void guard(torch::jit::Block* block)
{
    static const auto lstm = c10::Symbol::fromQualString("aten::lstm");
    static const auto gru = c10::Symbol::fromQualString("aten::gru");
    static const auto rnnTanh = c10::Symbol::fromQualString("aten::rnn_tanh");
    static const auto rnnRelu = c10::Symbol::fromQualString("aten::rnn_relu");
    static const auto checkedLstm = c10::Symbol::fromQualString(kCheckedLstmWeights);
    static const auto checkedGru = c10::Symbol::fromQualString(kCheckedGruWeights);
    static const auto checkedBatchSizes = c10::Symbol::fromQualString(kCheckedBatchSizes);
    static const auto checkedDivisor = c10::Symbol::fromQualString(kCheckedDivisor);
    for (auto* node : block->nodes()) {
        for (auto* inner : node->blocks())
            guard(inner);
        if (dividesIntegers(node)) {
            insertCheck(node, checkedDivisor, {0, 1}, 1);
            continue;
        }
        const auto kind = node->kind();
        if (kind != lstm && kind != gru && kind != rnnTanh && kind != rnnRelu)
            continue;
        // (input, hx, params, has_biases, ...), or for packed sequences
        // (data, batch_sizes, hx, params, has_biases, ...).
        const auto* schema = node->maybeSchema();
        const bool packed = schema && schema->overload_name() == "data";
        const size_t hx = packed ? 2 : 1;
        if (kind == lstm)
            insertCheck(node, checkedLstm, {hx, hx + 1, hx + 2}, hx + 1);
        else if (kind == gru)
            insertCheck(node, checkedGru, {hx + 1}, hx + 1);
        if (packed)
            insertCheck(node, checkedBatchSizes, {1}, 1);
    }
}

// Puts checks in front of the allowed operators that do not check their own
// input: LSTM and GRU layers split their gates into four (three) without
// checking that the weights hold whole gates, and read past their list of
// gates when they do not; the packed-sequence overloads of the recurrent
// layers read their first batch size without checking there is one; integer
// division stops the process on a zero divisor or an overflow.
void insertChecks(torch::jit::Module& module)
{
    registerChecks();
    std::set<torch::jit::Function*> functions;
    for (auto* function : module._ivalue()->compilation_unit()->get_functions())
        functions.insert(function);
    for (const auto& submodule : module.modules()) {
        const auto type = submodule.type();
        for (auto* method : type->methods())
            functions.insert(method);
        for (auto* hook : type->getForwardPreHooks())
            functions.insert(hook);
        for (auto* hook : type->getForwardHooks())
            functions.insert(hook);
    }
    // Inlining during the graph check cached the callees' optimised code,
    // from before the checks: it is made again when first needed.
    for (auto* function : functions)
        if (auto* graphFunction = torch::jit::tryToGraphFunction(*function)) {
            guard(graphFunction->graph()->block());
            graphFunction->clear_optimized_graphs();
        }
}

} // namespace

std::shared_ptr<torch::jit::Module> loadSafeModule(const std::filesystem::path& file, const std::filesystem::path& modelFolder)
{
    checkArchive(file, modelFolder);
    auto module = std::make_shared<torch::jit::Module>();
    try {
        *module = torch::jit::load(file.string(), torch::kCPU);
    } catch (const c10::Error& error) {
        unreadable(modelFolder, firstLineOf(error.what_without_backtrace()));
    } catch (const std::exception& error) {
        unreadable(modelFolder, firstLineOf(error.what()));
    }
    checkGraphs(*module, modelFolder);
    insertChecks(*module);
    checkSignature(*module, modelFolder);
    module->eval();
    return module;
}

} // namespace platform::detail
