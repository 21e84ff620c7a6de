/*
 * Locates the four files of a diarization pipeline and builds the models from them. load reads the
 * PLDA and the embedding first, compares the widths in their descriptions, and goes on to the
 * segmentation model and the filterbank only when they agree.
 */
#include "Platform/ML/Diarizer/DiarizerCheckpoint.h"

#include "Platform/ML/Diarizer/EmbeddingCheckpoint.h"
#include "Platform/ML/Diarizer/FilterbankFeatures.h"
#include "Platform/ML/Diarizer/PldaCheckpoint.h"
#include "Platform/ML/Diarizer/SegmentationCheckpoint.h"
#include "Platform/ML/ModelError.h"

#include <system_error>

namespace platform {

namespace fs = std::filesystem;

std::vector<std::string> DiarizerCheckpoint::Files::repositoryPaths()
{
    return {"segmentation/pytorch_model.bin", "embedding/pytorch_model.bin", "plda/xvec_transform.npz", "plda/plda.npz"};
}

DiarizerCheckpoint::Files DiarizerCheckpoint::Files::inRepository(const fs::path& folder)
{
    const auto paths = repositoryPaths();
    // The braces fill Files by position, so the members and repositoryPaths must keep the same
    // order.
    return {folder / paths[0], folder / paths[1], folder / paths[2], folder / paths[3]};
}

bool DiarizerCheckpoint::Files::present() const
{
    // With an error code the check does not throw: a path that cannot be examined counts as
    // absent.
    std::error_code error;
    for (const auto* file : {&segmentation, &embedding, &transform, &plda})
        if (!fs::is_regular_file(*file, error))
            return false;
    return true;
}

namespace {

// The width of a model's [n, width] feature, as its description gives it.
int64_t widthOf(const FeatureDescription* feature)
{
    // A description that gives no width yields -1, which no real width equals; a last axis of 256
    // yields 256.
    return feature && feature->multiArrayConstraint && !feature->multiArrayConstraint->shape.empty()
        ? feature->multiArrayConstraint->shape.back()
        : -1;
}

} // namespace

DiarizerCheckpoint DiarizerCheckpoint::load(const Files& files)
{
    auto plda = PldaCheckpoint::load(files.transform, files.plda);
    ModelConfiguration cpuOnly;
    cpuOnly.computeUnits = ComputeUnits::cpuOnly;
    auto embedding = EmbeddingCheckpoint::load(files.embedding);
    // A PLDA of another width would fail every batch once a meeting is
    // under way; it is refused here, naming both files.
    const int64_t gives = widthOf(embedding.modelDescription().output("embedding"));
    const int64_t takes = widthOf(plda.model.modelDescription().input("embeddings"));
    if (gives != takes)
        throw ModelError::invalidFile(files.transform.string(), " holds a PLDA for embeddings of " + std::to_string(takes)
                + " values, but the speaker embedding " + files.embedding.string() + " gives " + std::to_string(gives));
    // Filled by position in the order of the struct's members; both widths were read before the
    // models are moved from.
    return {SegmentationCheckpoint::load(files.segmentation), FilterbankFeatures::make(cpuOnly), std::move(embedding),
        std::move(plda.model), std::move(plda.psi)};
}

} // namespace platform
