/*
 * Runs a compiled model on the CPU: named features become tensors, a TorchScript module or a
 * ComputedModule maps them to a dictionary of tensors, and the declared outputs are checked and
 * handed back as features. A CompiledModel is a handle on a shared constant Impl, filled by load()
 * or computed() before the handle exists; optimizedForInference() works on a copy of it. Each
 * prediction goes through run() and predict(), which lend the caller's arrays to the module where
 * the element types agree. A stateful model also needs a PredictionState from makeState(), tied to
 * its model by an identifier and locked while a prediction uses it.
 */
#include "Platform/ML/CompiledModel.h"

#include "Platform/Log/LogSubsystem.h"
#include "Platform/Log/Logger.h"
#include "Platform/ML/ComputedModule.h"
#include "Platform/ML/InferenceOptimization.h"
#include "Platform/ML/ModelError.h"
#include "Platform/ML/ModelFolder.h"
#include "Platform/ML/ModelThreadBudget.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/PredictionObserver.h"
#include "Platform/ML/SafeModuleLoader.h"
#include "Platform/ML/TensorBridge.h"
#include "Platform/Values/Uuid.h"

#include <torch/script.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <mutex>

namespace platform {

namespace fs = std::filesystem;

using StateBuffers = std::vector<std::pair<std::string, MultiArray>>;

// What the copies of a CompiledModel share. Exactly one of `module` and `computed` is set, and
// predict() chooses its path by `computed`. Once wrapped in a CompiledModel it is reached only as
// const, so a change needs a new Impl.
struct CompiledModel::Impl {
    fs::path url;
    ModelDescription description;
    ModelConfiguration configuration;
    std::shared_ptr<torch::jit::Module> module;
    std::shared_ptr<const detail::ComputedModule> computed; // instead of a module
    // Stamped on the states this model makes, which prediction() compares. 0 means not yet
    // assigned, since nextIdentifier() starts at 1.
    uint64_t identifier = 0;
};

namespace {

const Logger& logger()
{
    // Built on the first call; C++ guarantees that threads arriving together build it once.
    static const Logger value(logSubsystem, "ML");
    return value;
}

uint64_t nextIdentifier()
{
    static std::atomic<uint64_t> counter{0};
    // The increment is atomic, so models loaded on several threads at once get different
    // identifiers.
    return ++counter;
}

// float16 features are computed in float32: libtorch has few half kernels on the CPU.
MultiArrayDataType computeType(MultiArrayDataType declared)
{
    return declared == MultiArrayDataType::float16 ? MultiArrayDataType::float32 : declared;
}

std::string typeText(MultiArrayDataType type)
{
    return std::to_string(rawValue(type)) + " (" + std::string(name(type)) + ")";
}

// Whether a line starts with an exception's name and a colon ("RuntimeError: ...").
bool namesAnException(std::string_view line)
{
    // In "RuntimeError: index 4" the name is "RuntimeError". A line without ": ", or starting with
    // it, has no name to test.
    const auto colon = line.find(": ");
    if (colon == std::string_view::npos || colon == 0)
        return false;
    const auto name = line.substr(0, colon);
    // Dots are let through for qualified names such as "torch.SomeError"; a space rules out
    // ordinary prose. The cast matters because isalnum is undefined for negative char values,
    // which UTF-8 bytes can be.
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.')
            return false;
    // The suffix decides: "index: 4" passes the character test but is not taken for an exception.
    return name.ends_with("Error") || name.ends_with("Exception");
}

// Why a module failed, in one line. The interpreter gives a line of its own
// and tracebacks of the module's code, then the failing operator's message
// after its exception's name ("RuntimeError: index 4 is out of...").
std::string failureReason(const std::string& text)
{
    constexpr std::string_view interpreter = "The following operation failed in the TorchScript interpreter.";
    // rfind with position 0 tests for a prefix only. Text from elsewhere has no traceback layout
    // to search, so its first line serves.
    if (text.rfind(interpreter, 0) != 0)
        return firstLineOf(text);
    std::string_view reason;
    // Each match replaces the one before, so the last exception line wins. For "a\nb" the lines
    // start at 0 and 2; the second ends at 3, and the next start, 4, ends the loop.
    for (size_t line = 0; line < text.size();) {
        // The min turns npos into the text's end for a last line without a newline.
        const auto end = std::min(text.find('\n', line), text.size());
        const std::string_view current(text.data() + line, end - line);
        if (namesAnException(current))
            reason = current;
        line = end + 1;
    }
    if (reason.empty())
        return firstLineOf(text);
    // Only this generic name is dropped: "RuntimeError: bad index" becomes "bad index", while
    // "ValueError: bad index" keeps its name. The result is copied because `reason` only views
    // `text`.
    constexpr std::string_view runtimeError = "RuntimeError: ";
    return std::string(reason.starts_with(runtimeError) ? reason.substr(runtimeError.size()) : reason);
}

std::vector<int64_t> sizesOf(const at::Tensor& tensor)
{
    return {tensor.sizes().begin(), tensor.sizes().end()};
}

// Checks one feature against its description and makes its tensor. Numbers become tensors without
// dimensions; an array is lent, not copied, unless its element type has to change.
at::Tensor inputTensor(const FeatureDescription& feature, const FeatureValue& value)
{
    switch (feature.type) {
    case FeatureType::int64:
        if (auto number = value.int64Value())
            return torch::scalar_tensor(*number, torch::kLong);
        throw ModelError(ModelError::Kind::inputTypeMismatch, "The input \"" + feature.name + "\" must be an integer.");
    case FeatureType::float64:
        if (auto number = value.doubleValue())
            return torch::scalar_tensor(*number, torch::kDouble);
        // An integer is accepted where a double is declared, but not the reverse. Past 2^53 the
        // conversion may round.
        if (auto number = value.int64Value())
            return torch::scalar_tensor(static_cast<double>(*number), torch::kDouble);
        throw ModelError(ModelError::Kind::inputTypeMismatch, "The input \"" + feature.name + "\" must be a number.");
    case FeatureType::multiArray:
        break;
    }
    const auto* array = value.multiArrayPointer();
    if (!array)
        throw ModelError(ModelError::Kind::inputTypeMismatch, "The input \"" + feature.name + "\" must be a multi-array.");
    // A multi-array feature must carry a constraint, as it is dereferenced without a test here and
    // in outputValue().
    const auto& constraint = *feature.multiArrayConstraint;
    if (!constraint.allows(array->shape()))
        throw ModelError(ModelError::Kind::inputShapeMismatch,
            "The input \"" + feature.name + "\" has the shape " + shapeText(array->shape()) + ", but the model takes "
                + constraint.allowedShapesText() + ".");
    // Other element types are converted below, but int32 has to match exactly: converting 1.5
    // would silently give 1.
    if (constraint.dataType == MultiArrayDataType::int32 && array->dataType() != MultiArrayDataType::int32)
        throw ModelError(ModelError::Kind::inputTypeMismatch,
            "The input \"" + feature.name + "\" has the data type " + typeText(array->dataType()) + ", but the model takes "
                + typeText(constraint.dataType) + ".");
    // The tensor uses the array's own memory. For a declared float16, `wanted` is float32: a
    // float32 array is passed as it is and a float16 one is converted.
    auto tensor = detail::borrowTensor(*array);
    const auto wanted = computeType(constraint.dataType);
    return array->dataType() == wanted ? tensor : detail::convertTensor(tensor, wanted);
}

// An output is handed out without copying only when nothing else holds it
// or its memory: not an input, the state, a parameter or a constant of the
// module, which later writes by the caller (or later predictions) would
// corrupt. `tensor` is the reference held by the result dictionary.
bool mustCopy(const at::Tensor& tensor)
{
    // The dictionary accounts for one reference to the tensor, and the tensor for one to its
    // storage. A higher tensor count means another holder; a higher storage count means that
    // another tensor, perhaps a view, shares the memory.
    if (tensor.use_count() > 1 || !tensor.has_storage() || tensor.storage().use_count() > 1)
        return true;
    // An expanded dimension, say size 3 with stride 0, shows one element three times, so a write
    // to one would change all three. With size 1 a stride of 0 is harmless.
    for (int64_t i = 0; i < tensor.dim(); ++i)
        if (tensor.stride(i) == 0 && tensor.size(i) > 1)
            return true;
    return false;
}

// The output converted to its declared element type. Converting to int32
// must keep every value: a fraction, a NaN or a number past int32's range
// would otherwise come back as some other number.
at::Tensor convertedOutput(const FeatureDescription& feature, const at::Tensor& tensor, MultiArrayDataType declared)
{
    // The check converts back and compares, since at::equal needs equal types: 3.0 gives 3 and
    // then 3.0, which passes; 2.5 gives 2 and then 2.0, which is refused. A NaN cannot equal
    // anything, so it is refused too.
    auto converted = detail::convertTensor(tensor, declared);
    if (declared == MultiArrayDataType::int32 && !at::equal(converted.to(tensor.scalar_type()), tensor))
        throw ModelError(ModelError::Kind::invalidOutput,
            "The model's output \"" + feature.name + "\" holds values of " + c10::toString(tensor.scalar_type())
                + " that its declared element type " + typeText(declared) + " cannot hold.");
    return converted;
}

// Turns one tensor into the declared feature. Numbers are read out; arrays go into the caller's
// backing if there is one, else they are converted, cloned or adopted, in that order of
// preference. A converted tensor skips mustCopy(), as its new element type already required new
// memory.
FeatureValue outputValue(const FeatureDescription& feature, const at::Tensor& tensor, const MultiArray* backing)
{
    const auto wrongOutput = [&](const std::string& what) {
        return ModelError(ModelError::Kind::invalidOutput, "The model's output \"" + feature.name + "\" " + what);
    };
    // The code below relies on plain data pointers, strides and real elements, which these other
    // kinds of tensor do not offer.
    if (!tensor.device().is_cpu() || tensor.layout() != c10::kStrided || tensor.is_quantized() || tensor.is_complex())
        throw wrongOutput("is not a dense real tensor.");
    if (feature.type != FeatureType::multiArray) {
        // Only the element count matters, so the shapes [], [1] and [1, 1] are all accepted.
        if (tensor.numel() != 1)
            throw wrongOutput("must hold a single number, not " + shapeText(sizesOf(tensor)) + ".");
        if (feature.type == FeatureType::float64)
            return FeatureValue(tensor.item<double>());
        // Integers are read directly, because a detour through double would round values past
        // 2^53.
        if (!tensor.is_floating_point())
            return FeatureValue(tensor.item<int64_t>());
        // 2^63, the first double past int64's range.
        const double number = tensor.item<double>();
        // 3.0 passes and 3.5 does not. NaN differs from its own truncation; an infinity equals its
        // truncation and is caught by the range. The lower bound is itself a valid int64, the
        // upper one is not, hence `<` against `>=`.
        if (number != std::trunc(number) || number < -9223372036854775808.0 || number >= 9223372036854775808.0)
            throw wrongOutput("holds " + std::to_string(number) + ", which is not an integer.");
        return FeatureValue(static_cast<int64_t>(number));
    }
    // Callers size their buffers from the description, so an output of
    // another shape would have them read past it.
    const auto& constraint = *feature.multiArrayConstraint;
    const auto shape = sizesOf(tensor);
    if (!constraint.allows(shape))
        throw wrongOutput("has the shape " + shapeText(shape) + ", but the model declares " + constraint.allowedShapesText() + ".");
    const auto declared = constraint.dataType;
    const bool converts = detail::multiArrayDataType(tensor) != declared;
    if (backing) {
        // Compared exactly, because copy_ would broadcast a smaller output over a larger backing
        // without complaint.
        if (backing->shape() != shape)
            throw ModelError(ModelError::Kind::outputBackingMismatch,
                "The output backing for \"" + feature.name + "\" has the shape " + shapeText(backing->shape())
                    + ", but the output has " + shapeText(shape) + ".");
        // Called only for its check; the result is dropped. It runs before copy_, so a value that
        // int32 cannot hold leaves the backing untouched.
        if (converts && declared == MultiArrayDataType::int32)
            convertedOutput(feature, tensor, declared);
        auto target = detail::borrowTensor(*backing);
        // Nothing needs copying when the output already is the backing. Strides and type are
        // compared as well, since another view may start at the same address and still order or
        // read the bytes differently.
        if (target.data_ptr() != tensor.data_ptr() || target.strides() != tensor.strides() || target.dtype() != tensor.dtype())
            target.copy_(tensor);
        return FeatureValue(*backing);
    }
    if (converts)
        return FeatureValue(detail::adoptTensor(convertedOutput(feature, tensor, declared)));
    // The clone owns its memory in row-major order, which also gives each element of an expanded
    // tensor a place of its own.
    if (mustCopy(tensor))
        return FeatureValue(detail::adoptTensor(tensor.clone(at::MemoryFormat::Contiguous)));
    return FeatureValue(detail::adoptTensor(tensor));
}

// The dictionary's own reference to the named tensor, or null.
const at::Tensor* findTensor(const c10::impl::GenericDict& dictionary, const std::string& name)
{
    const auto entry = dictionary.find(c10::IValue(name));
    if (entry == dictionary.end())
        return nullptr;
    if (!entry->value().isTensor() || !entry->value().toTensor().defined())
        throw ModelError(ModelError::Kind::invalidOutput, "The model's output \"" + name + "\" is not a tensor.");
    // A pointer into the dictionary rather than a new tensor handle: an extra handle would raise
    // the use count, and mustCopy() would then copy every output. It must not outlive the
    // dictionary.
    return &entry->value().toTensor();
}

// Null until setPredictionObserver() installs one.
std::atomic<PredictionObserver> currentObserver{nullptr};

// Freezes the model's module in place of the loaded one; a module that
// cannot be frozen keeps running as loaded.
void optimize(CompiledModel::Impl& model)
{
    // Set before the attempt and kept even if freezing fails, so optimizedForInference() on the
    // result returns it as it is instead of trying again.
    model.configuration.optimizesForInference = true;
    if (model.computed)
        return;
    std::string reason;
    // Replaces only this Impl's pointer. When the Impl is a copy, the model it came from keeps the
    // loaded module.
    if (auto optimized = detail::optimizedForInference(*model.module, reason))
        model.module = std::move(optimized);
    else
        logger().warning("Kept ", model.url.filename().string(), " as loaded: it cannot be frozen for inference (",
            firstLineOf(reason), ")");
}

// Gathers the inputs, runs the model, stores the new state and then builds the outputs. `state` is
// null for a model without state; otherwise the caller must hold its lock.
DictionaryFeatureProvider predict(const CompiledModel::Impl& model, const FeatureProvider& input, StateBuffers* state,
    const PredictionOptions& options)
{
    // Turns off autograd's bookkeeping on this thread until the function returns, for the
    // conversions and copies as well as the model.
    c10::InferenceMode inferenceMode;
    // Lives until the outputs are built. If the model returns one of its inputs, this second
    // reference makes mustCopy() copy it instead of handing out the caller's memory.
    c10::Dict<std::string, at::Tensor> inputs;
    // The description drives the loop, so given features that it does not declare are ignored.
    for (const auto& feature : model.description.inputs) {
        const auto value = input.featureValue(feature.name);
        if (!value) {
            // A skipped optional input is absent from the dictionary, not present as an empty
            // tensor.
            if (feature.isOptional)
                continue;
            std::string given;
            for (const auto& name : input.featureNames())
                given += (given.empty() ? "\"" : ", \"") + name + "\"";
            throw ModelError(ModelError::Kind::missingInput,
                "The required input \"" + feature.name + "\" was not given" + (given.empty() ? "." : " (given: " + given + ")."));
        }
        inputs.insert(feature.name, inputTensor(feature, *value));
    }
    // The state joins the inputs under its own names. The tensors use the buffers' memory, so a
    // model may update a state in place.
    if (state)
        for (const auto& [name, buffer] : *state)
            inputs.insert(name, detail::borrowTensor(buffer));
    // Checked before the model runs, so that a misspelt name costs no prediction.
    for (const auto& [name, backing] : options.outputBackings)
        if (!model.description.output(name))
            throw ModelError(ModelError::Kind::outputBackingMismatch, "The model has no output \"" + name + "\" to back.");

    c10::IValue result;
    try {
        if (model.computed) {
            std::map<std::string, at::Tensor> given;
            // Copies tensor handles, not their elements.
            for (const auto& entry : inputs)
                given.emplace(entry.key(), entry.value());
            c10::Dict<std::string, at::Tensor> computed;
            for (auto& [name, tensor] : model.computed->forward(given))
                computed.insert(name, std::move(tensor));
            result = c10::IValue(std::move(computed));
        } else {
            // The module's forward takes a single argument, the dictionary of all inputs and
            // states.
            result = model.module->forward({c10::IValue(inputs)});
        }
    } catch (const c10::Error& error) {
        // c10::Error derives from std::exception, so its handler has to come first to leave the
        // C++ backtrace out of the message.
        throw ModelError(ModelError::Kind::predictionFailed,
            "The prediction of the model at " + model.url.string() + " failed: " + failureReason(error.what_without_backtrace()));
    } catch (const std::exception& error) {
        throw ModelError(ModelError::Kind::predictionFailed,
            "The prediction of the model at " + model.url.string() + " failed: " + failureReason(error.what()));
    }
    if (!result.isGenericDict())
        throw ModelError(ModelError::Kind::invalidOutput, "The model did not return a dictionary of tensors.");
    const auto dictionary = result.toGenericDict();

    if (state) {
        for (auto& [name, buffer] : *state) {
            const auto* found = findTensor(dictionary, name);
            // A state the model does not return keeps what its buffer holds, including changes
            // made in place.
            if (!found)
                continue;
            const auto& tensor = *found;
            auto target = detail::borrowTensor(buffer);
            // Needed before copy_, which broadcasts: a returned [1] would otherwise fill a whole
            // buffer of [4].
            if (!tensor.sizes().equals(target.sizes()))
                throw ModelError(ModelError::Kind::invalidOutput,
                    "The model returned the state \"" + name + "\" with the shape " + shapeText(sizesOf(tensor)) + " instead of "
                        + shapeText(buffer.shape()) + ".");
            // The same address means the model returned the lent buffer, which already holds the
            // new values.
            if (target.data_ptr() != tensor.data_ptr())
                target.copy_(tensor);
        }
    }

    DictionaryFeatureProvider outputs;
    // Only declared outputs are handed out; other entries, such as returned states, stay behind. A
    // declared output that is absent is an error.
    for (const auto& feature : model.description.outputs) {
        const auto* tensor = findTensor(dictionary, feature.name);
        if (!tensor)
            throw ModelError(ModelError::Kind::invalidOutput, "The model did not produce its output \"" + feature.name + "\".");
        const auto backing = options.outputBackings.find(feature.name);
        outputs.set(feature.name, outputValue(feature, *tensor, backing == options.outputBackings.end() ? nullptr : &backing->second));
    }
    return outputs;
}

// The shared way into predict() for both kinds of prediction. The thread budget is applied on each
// call because it concerns the calling thread, which may differ every time. `observed` spans the
// prediction whether it returns or throws.
DictionaryFeatureProvider run(const CompiledModel::Impl& model, const FeatureProvider& input, StateBuffers* state,
    const PredictionOptions& options)
{
    ModelThreadBudget::applyToCallingThread();
    const ObservedPrediction observed;
    return predict(model, input, state, options);
}

} // namespace

void setPredictionObserver(PredictionObserver observer)
{
    // Relaxed order makes only the pointer itself atomic. Data that the observer reads must be
    // made visible to other threads by other means.
    currentObserver.store(observer, std::memory_order_relaxed);
}

PredictionObserver predictionObserver()
{
    return currentObserver.load(std::memory_order_relaxed);
}

CompiledModel::CompiledModel(std::shared_ptr<const Impl> impl)
    : impl_(std::move(impl))
{
}

// Refuses what is not a compiled model, reads the description, then loads the module. The Impl
// stays private to this call until the return, so it can still be changed, and any throw leaves
// nothing half loaded.
CompiledModel CompiledModel::load(const fs::path& url, const ModelConfiguration& configuration)
{
    const auto start = std::chrono::steady_clock::now();
    // With an error code the file tests answer false instead of throwing, so an unreadable path
    // ends in a ModelError like an absent one.
    std::error_code error;
    // Comes before the directory test so that a path within an existing package is reported as not
    // compiled, whether or not the path itself exists.
    if (const auto package = enclosingModelPackage(url); !package.empty() && fs::exists(package, error))
        throw ModelError(ModelError::Kind::notCompiled, url.string() + " is a model package: compile it before loading.");
    if (!fs::is_directory(url, error))
        throw ModelError(ModelError::Kind::modelNotFound, "No compiled model at " + url.string() + ".");

    auto impl = std::make_shared<Impl>();
    impl->url = url;
    impl->configuration = configuration;
    // Read before the module, so a bad description fails without the cost of loading it.
    impl->description = readModelDescription(url);
    const auto moduleFile = url / kModelModuleFileName;
    if (!fs::is_regular_file(moduleFile, error))
        throw ModelError(ModelError::Kind::moduleMissing, "The model at " + url.string() + " has no " + kModelModuleFileName + ".");
    configureModelThreads();
    impl->module = detail::loadSafeModule(moduleFile, url);
    impl->identifier = nextIdentifier();
    if (configuration.optimizesForInference)
        optimize(*impl);

    // The time includes freezing, when the configuration asks for it.
    const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    logger().info("Loaded ", url.filename().string(), " in ", static_cast<int64_t>(elapsed), " ms (compute units: ",
        name(configuration.computeUnits), "; running on the CPU)");
    return CompiledModel(std::move(impl));
}

// Wraps a module already in memory. `url` is not looked up on disk here; it is kept for url() and
// for error messages. The description comes from the caller, so it is validated before anything is
// built from it.
CompiledModel CompiledModel::computed(fs::path url, ModelDescription description,
    std::shared_ptr<const detail::ComputedModule> module, const ModelConfiguration& configuration)
{
    description.validate();
    auto impl = std::make_shared<Impl>();
    impl->url = std::move(url);
    impl->description = std::move(description);
    impl->configuration = configuration;
    impl->computed = std::move(module);
    impl->identifier = nextIdentifier();
    configureModelThreads();
    return CompiledModel(std::move(impl));
}

// Returns the same model if it was already optimized. Otherwise the copy gets an identifier of its
// own, so states made by this model are refused by the optimized one: call makeState() on the
// model that will run.
CompiledModel CompiledModel::optimizedForInference() const
{
    if (impl_->configuration.optimizesForInference)
        return *this;
    auto impl = std::make_shared<Impl>(*impl_);
    impl->identifier = nextIdentifier();
    optimize(*impl);
    return CompiledModel(std::move(impl));
}

fs::path CompiledModel::compileModel(const fs::path& package)
{
    // The random name keeps compilations running at the same time out of each other's folders.
    // Nothing here deletes the folder afterwards.
    const auto folder = fs::temp_directory_path() / ("vondrel-compiled-" + Uuid::random().toString());
    return compileModelPackage(package, folder);
}

fs::path CompiledModel::compileModel(const fs::path& package, const fs::path& destinationFolder)
{
    return compileModelPackage(package, destinationFolder);
}

// These references point into the shared Impl and stay valid while any copy of the model exists.
const fs::path& CompiledModel::url() const { return impl_->url; }
const ModelDescription& CompiledModel::modelDescription() const { return impl_->description; }
const ModelConfiguration& CompiledModel::configuration() const { return impl_->configuration; }

DictionaryFeatureProvider CompiledModel::prediction(const FeatureProvider& input, const PredictionOptions& options) const
{
    if (impl_->description.isStateful())
        throw ModelError(ModelError::Kind::stateMismatch, "The model at " + impl_->url.string() + " is stateful: its predictions need a state.");
    return run(*impl_, input, nullptr, options);
}

DictionaryFeatureProvider CompiledModel::prediction(const FeatureProvider& input, PredictionState& state, const PredictionOptions& options) const
{
    // Identity is compared, not layout: loading the same folder twice gives two models that refuse
    // each other's states.
    if (state.modelIdentifier_ != impl_->identifier)
        throw ModelError(ModelError::Kind::stateMismatch, "The state was made by another model than " + impl_->url.string() + ".");
    // Held for the whole prediction, since the model reads the buffers and predict() writes them
    // afterwards. Predictions sharing a state run one after another; those with different states
    // do not wait for each other here.
    std::lock_guard lock(state.mutex_);
    return run(*impl_, input, &state.buffers_, options);
}

ArrayBatchProvider CompiledModel::predictions(const BatchProvider& inputs, const PredictionOptions& options) const
{
    // Every prediction of the batch would write into the same backing, leaving only the last one's
    // values.
    if (!options.outputBackings.empty())
        throw ModelError(ModelError::Kind::outputBackingMismatch, "Output backings cannot be used with a batch of predictions.");
    std::vector<DictionaryFeatureProvider> results;
    results.reserve(static_cast<size_t>(inputs.count()));
    // Runs in order on the calling thread. The first failure ends the batch and its earlier
    // results are lost. A stateful model is refused by prediction() at the first item.
    for (int64_t i = 0; i < inputs.count(); ++i)
        results.push_back(prediction(inputs.features(i), options));
    return ArrayBatchProvider(std::move(results));
}

std::shared_ptr<PredictionState> CompiledModel::makeState() const
{
    if (!impl_->description.isStateful())
        throw ModelError(ModelError::Kind::stateMismatch, "The model at " + impl_->url.string() + " has no state.");
    StateBuffers buffers;
    // A state declared float16 gets a float32 buffer, the type the model computes in, so its
    // values are not rounded between predictions.
    for (const auto& state : impl_->description.states)
        buffers.emplace_back(state.name, MultiArray(state.shape, computeType(state.dataType)));
    return std::shared_ptr<PredictionState>(new PredictionState(impl_->identifier, std::move(buffers)));
}

} // namespace platform
