#include "Platform/ML/SafeModuleLoader.h"

#include "Platform/ML/ModelError.h"

#include <caffe2/serialize/inline_container.h>
#include <torch/csrc/jit/api/function_impl.h>
#include <torch/csrc/jit/passes/inliner.h>
#include <torch/script.h>

#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace platform::detail {

namespace {

// Interpreter constructs and small helpers that only compute or steer.
const std::set<std::string_view> kAllowedPrim {
    "Constant", "If", "Loop", "ListConstruct", "ListUnpack", "TupleConstruct", "TupleUnpack", "TupleIndex",
    "TupleSlice", "DictConstruct", "GetAttr", "NumToTensor", "Uninitialized", "unchecked_cast",
    "unchecked_unwrap_optional", "RaiseException", "isinstance", "device", "dtype", "layout", "requires_grad",
    "is_cuda", "is_cpu", "is_xpu", "is_sparse", "is_sparse_csr", "is_mkldnn", "is_mps", "is_meta", "is_quantized",
    "is_vulkan", "is_ipu", "is_ort", "is_nested", "data", "min", "max", "abs", "tolist", "rangelist", "StringIndex",
    "EnumName", "EnumValue", "BroadcastSizes", "ConstantChunk", "ChunkSizes", "name", "index",
};

// Tensor-namespace operators that reach outside the computation: files,
// process-wide settings, raw storage, asynchronous work.
const std::set<std::string_view> kDeniedAten {
    "from_file", "save", "manual_seed", "set_grad_enabled", "wait", "set", "set_", "set_data", "record_stream",
    "_cufft_set_plan_cache_max_size", "_cufft_clear_plan_cache",
};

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

std::optional<std::string> forbiddenKind(const torch::jit::Node* node)
{
    const auto kind = node->kind();
    const std::string_view unqualified = kind.toUnqualString();
    if (kind.is_aten() && !kDeniedAten.count(unqualified))
        return std::nullopt;
    if (kind.is_prim() && kAllowedPrim.count(unqualified))
        return std::nullopt;
    return std::string(kind.toQualString());
}

std::optional<std::string> firstForbidden(const torch::jit::Block* block)
{
    for (const auto* value : block->inputs())
        if (auto found = forbiddenType(value->type()))
            return found;
    for (const auto* node : block->nodes()) {
        if (auto found = forbiddenKind(node))
            return found;
        for (const auto* value : node->outputs())
            if (auto found = forbiddenType(value->type()))
                return found;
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
    return firstForbidden(graph->block());
}

std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

[[noreturn]] void refuse(const std::filesystem::path& folder, const std::string& what)
{
    throw ModelError(ModelError::Kind::unsafeModule,
        "The model at " + folder.string() + " was refused: it uses " + what
            + ", and a model may use only tensor and control-flow operators.");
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

// Loading runs a class's __setstate__ and rebuilds custom-class objects from
// their pickles, so both are refused before the module is loaded.
void checkArchive(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    try {
        caffe2::serialize::PyTorchStreamReader reader(file.string());
        for (const auto& name : reader.getAllRecords()) {
            const bool code = name.rfind("code/", 0) == 0 && name.size() > 3 && name.compare(name.size() - 3, 3, ".py") == 0;
            const bool pickle = name.size() > 4 && name.compare(name.size() - 4, 4, ".pkl") == 0;
            if (!code && !pickle)
                continue;
            auto [data, size] = reader.getRecord(name);
            if (code && contains(data, size, "__setstate__"))
                refuse(folder, "a __setstate__ method, which would run while the model loads");
            if (contains(data, size, "torch.classes"))
                refuse(folder, "a custom class");
        }
    } catch (const c10::Error& error) {
        unreadable(folder, firstLine(error.what_without_backtrace()));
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
    if (!takesDictionary || !returnsDictionary)
    {
        std::ostringstream text;
        text << schema;
        unreadable(folder, "its forward must take and return Dict[str, Tensor], not " + text.str() + ".");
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
        unreadable(modelFolder, firstLine(error.what_without_backtrace()));
    } catch (const std::exception& error) {
        unreadable(modelFolder, firstLine(error.what()));
    }
    checkGraphs(*module, modelFolder);
    checkSignature(*module, modelFolder);
    module->eval();
    return module;
}

} // namespace platform::detail
