#include "Platform/ML/Diarizer/PldaCheckpoint.h"

#include "Platform/ML/Checkpoint/NumpyArchive.h"
#include "Platform/ML/ComputedModule.h"
#include "Platform/ML/ModelError.h"

#include <torch/torch.h>

#include <cmath>

namespace platform {

// Named, not anonymous: the unity build puts this beside the other stages.
namespace plda_checkpoint {

struct Weights {
    at::Tensor mean1, lda, mean2, mu, projection; // float64; projection [128, D]
    double inputScale = 0.0;  // √(embedding size)
    double outputScale = 0.0; // √D
};

at::Tensor tensorOf(std::vector<double> values, const std::vector<int64_t>& shape)
{
    return torch::from_blob(values.data(), shape, at::kDouble).clone();
}

class Module : public detail::ComputedModuleOver<Weights> {
public:
    using ComputedModuleOver::ComputedModuleOver;

    std::map<std::string, at::Tensor> forward(const std::map<std::string, at::Tensor>& inputs) const override
    {
        const auto& w = weights_;
        auto y = inputs.at("embeddings").to(at::kDouble) - w.mean1;
        y = w.inputScale * y / y.norm(2, {1}, true);
        auto z = at::mm(y, w.lda) - w.mean2;
        z = w.outputScale * z / z.norm(2, {1}, true);
        return {{"rho", at::mm(z - w.mu, w.projection.t()).to(at::kFloat)}};
    }
};

} // namespace plda_checkpoint

PldaCheckpoint PldaCheckpoint::load(const std::filesystem::path& transformFile, const std::filesystem::path& pldaFile,
    const ModelConfiguration& configuration)
{
    using namespace plda_checkpoint;
    const auto transform = NumpyArchive::open(transformFile);
    const auto plda = NumpyArchive::open(pldaFile);
    // The centring vector gives the embedding's size, the lda the reduced
    // one: each array is then checked against them, and blamed by name.
    const auto mean1 = transform.shapeOf("mean1");
    if (mean1.size() != 1 || mean1[0] < 1)
        throw transform.invalid(" holds a mean1 that is not a vector");
    const int64_t embedding = mean1[0];
    const auto lda = transform.shapeOf("lda");
    if (lda.size() != 2)
        throw transform.invalid(" holds an lda that is not a matrix");
    const int64_t dimension = lda[1];
    if (dimension < kDimension)
        throw transform.invalid(" reduces to " + std::to_string(dimension) + " dimensions, fewer than " + std::to_string(kDimension));
    const auto trShape = plda.shapeOf("tr");
    if (trShape.size() != 2 || trShape[1] != dimension || trShape[0] < dimension)
        throw plda.invalid(" holds a tr of another shape than [k, " + std::to_string(dimension) + "]");
    const int64_t rows = trShape[0];

    // Every array finite; psi, the across-class variances, above zero.
    const auto read = [&](const NumpyArchive& archive, const std::string& name, const std::vector<int64_t>& shape,
                          bool positive = false) {
        auto values = archive.doubles(name, shape);
        for (const double value : values) {
            if (!std::isfinite(value))
                throw archive.invalid(" holds a " + name + " with a value that is not a finite number");
            if (positive && !(value > 0.0))
                throw archive.invalid(" holds a " + name + " with a value that is not above zero, which a variance must be");
        }
        return tensorOf(std::move(values), shape);
    };
    Weights weights;
    weights.mean1 = read(transform, "mean1", {embedding});
    weights.lda = read(transform, "lda", {embedding, dimension});
    weights.mean2 = read(transform, "mean2", {dimension});
    weights.mu = read(plda, "mu", {dimension});
    weights.inputScale = std::sqrt(static_cast<double>(embedding));
    weights.outputScale = std::sqrt(static_cast<double>(dimension));
    const auto tr = read(plda, "tr", {rows, dimension});
    const auto psi = read(plda, "psi", {rows}, true);

    // Within-class W = (trᵀ tr)⁻¹ and between-class B = (trᵀ diag(1/psi) tr)⁻¹.
    // B v = λ W v through W's Cholesky factor L: C = L⁻¹ B L⁻ᵀ is symmetric,
    // and its eigenvectors u give v = L⁻ᵀ u with vᵀ W v = 1.
    at::Tensor projection;
    at::Tensor values;
    try {
        const auto within = at::linalg_inv(at::mm(tr.t(), tr));
        const auto between = at::linalg_inv(at::mm(tr.t() / psi, tr));
        const auto factor = at::linalg_cholesky(within);
        const auto left = at::linalg_solve_triangular(factor, between, /*upper=*/false);
        auto symmetric = at::linalg_solve_triangular(factor, left.t(), /*upper=*/false);
        symmetric = (symmetric + symmetric.t()) / 2;
        const auto [eigenvalues, eigenvectors] = at::linalg_eigh(symmetric);
        const auto vectors = at::linalg_solve_triangular(factor.t(), eigenvectors, /*upper=*/true);
        // Ascending from the solver: the largest first.
        values = at::flip(eigenvalues, {0});
        projection = at::flip(vectors, {1}).t().narrow(0, 0, kDimension).contiguous();
    } catch (const c10::Error& error) {
        throw plda.invalid(std::string(" holds a PLDA whose covariances cannot be factored: ") + firstLineOf(error.what_without_backtrace()));
    }
    weights.projection = projection;

    const auto head = values.narrow(0, 0, kDimension).contiguous();
    std::vector<double> psiValues(head.data_ptr<double>(), head.data_ptr<double>() + kDimension);
    // Rounding alone can leave a nearly singular pair with eigenvalues the
    // clustering cannot weigh by.
    for (const double value : psiValues)
        if (!std::isfinite(value) || !(value > 0.0))
            throw plda.invalid(" holds a PLDA whose covariances are not positive definite");
    auto module = std::make_shared<const Module>(std::move(weights));
    ModelDescription description;
    description.inputs = {FeatureDescription::multiArray("embeddings",
        MultiArrayConstraint::ranged(MultiArrayDataType::float32, {{1, kMaxBatch}, {embedding, embedding}}))};
    description.outputs = {FeatureDescription::multiArray("rho",
        MultiArrayConstraint::ranged(MultiArrayDataType::float32, {{1, kMaxBatch}, {kDimension, kDimension}}))};
    description.metadata.shortDescription = "PLDA projection computed from numpy archives";
    return {CompiledModel::computed(pldaFile.parent_path(), std::move(description), std::move(module), configuration),
        std::move(psiValues)};
}

} // namespace platform
