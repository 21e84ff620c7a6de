#include "Platform/ML/Diarizer/DiarizerCheckpoint.h"

#include "Platform/ML/Diarizer/EmbeddingCheckpoint.h"
#include "Platform/ML/Diarizer/FilterbankFeatures.h"
#include "Platform/ML/Diarizer/PldaCheckpoint.h"
#include "Platform/ML/Diarizer/SegmentationCheckpoint.h"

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
    return {folder / paths[0], folder / paths[1], folder / paths[2], folder / paths[3]};
}

bool DiarizerCheckpoint::Files::present() const
{
    std::error_code error;
    for (const auto* file : {&segmentation, &embedding, &transform, &plda})
        if (!fs::is_regular_file(*file, error))
            return false;
    return true;
}

DiarizerCheckpoint DiarizerCheckpoint::load(const Files& files)
{
    auto plda = PldaCheckpoint::load(files.transform, files.plda);
    ModelConfiguration cpuOnly;
    cpuOnly.computeUnits = ComputeUnits::cpuOnly;
    return {SegmentationCheckpoint::load(files.segmentation), FilterbankFeatures::make(cpuOnly),
        EmbeddingCheckpoint::load(files.embedding), std::move(plda.model), std::move(plda.psi)};
}

} // namespace platform
