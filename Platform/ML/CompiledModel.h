#pragma once

#include "Platform/ML/ArrayBatchProvider.h"
#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/ModelConfiguration.h"
#include "Platform/ML/ModelDescription.h"
#include "Platform/ML/PredictionOptions.h"
#include "Platform/ML/PredictionState.h"

#include <filesystem>
#include <memory>

namespace platform {

namespace detail {
class ComputedModule;
}

// A loaded compiled model: a folder "<stem>.mlmodelc" holding model.pt (a
// TorchScript module whose forward takes and returns Dict[str, Tensor] keyed
// by feature name) and coremldata.bin (its description).
//
// A CompiledModel is a handle: copies share the loaded model. Predictions
// may run at once from several threads; they run on the CPU without
// autograd. At the boundary the layer converts what the description asks
// for: inputs of another element type are converted when no precision is
// lost in kind (any number to a float input; only int32 to an int32 input),
// float16 features are computed in float32 inside the module, and outputs
// come back in their declared element type (an int32 output must hold whole
// numbers within int32's range); an output of a shape its description does
// not allow fails the prediction. Everything else passes without copying:
// inputs are seen in place (strides included) and outputs are the module's
// own tensors, unless they share memory with an input, the state or the
// module.
//
// Stateful models: the state tensors go into forward under their names next
// to the inputs; the module either updates them in place or returns their
// new values under the same names.
class CompiledModel {
public:
    // Loads a compiled model folder. Throws ModelError: modelNotFound,
    // notCompiled, descriptionMissing, moduleMissing, invalidDescription,
    // invalidModule, unsafeModule.
    static CompiledModel load(const std::filesystem::path& url, const ModelConfiguration& configuration = {});

    // A model whose forward is computed in C++ (Platform/ML's stages of the
    // public checkpoints), behind the same checks on inputs and outputs as a
    // loaded module. `url` names the files it was computed from.
    static CompiledModel computed(std::filesystem::path url, ModelDescription description,
        std::shared_ptr<const detail::ComputedModule> module, const ModelConfiguration& configuration = {});

    // This model with its module frozen for inference: weights folded in as
    // constants, batch norms folded into their convolutions, convolutions
    // run by oneDNN. The same answers within float rounding, the same checks
    // on inputs and outputs; its configuration says optimizesForInference.
    // This model itself stays as it is (a new handle with its own states).
    // A module that cannot be frozen, or a computed one, is kept as it is
    // (the former logged).
    CompiledModel optimizedForInference() const;

    // Compiles a model package ("<stem>.mlpackage", or a path inside one)
    // into a new temporary folder; returns the compiled model's path there.
    static std::filesystem::path compileModel(const std::filesystem::path& package);
    // The same into destinationFolder/<stem>.mlmodelc, replacing it.
    static std::filesystem::path compileModel(const std::filesystem::path& package, const std::filesystem::path& destinationFolder);

    const std::filesystem::path& url() const;
    const ModelDescription& modelDescription() const;
    const ModelConfiguration& configuration() const;

    // One prediction. Throws ModelError: missingInput, inputTypeMismatch,
    // inputShapeMismatch, outputBackingMismatch, invalidOutput,
    // predictionFailed, stateMismatch (a stateful model needs a state).
    DictionaryFeatureProvider prediction(const FeatureProvider& input, const PredictionOptions& options = {}) const;
    // One prediction of a stateful model, reading and updating `state`.
    DictionaryFeatureProvider prediction(const FeatureProvider& input, PredictionState& state,
        const PredictionOptions& options = {}) const;
    // One prediction per provider, in order. Output backings cannot be used.
    ArrayBatchProvider predictions(const BatchProvider& inputs, const PredictionOptions& options = {}) const;

    // A fresh, zeroed state for a stateful model; throws
    // ModelError(stateMismatch) when the model has none.
    std::shared_ptr<PredictionState> makeState() const;

    struct Impl;

private:
    explicit CompiledModel(std::shared_ptr<const Impl> impl);
    std::shared_ptr<const Impl> impl_;
};

} // namespace platform
