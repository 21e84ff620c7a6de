#pragma once

#include "Platform/ML/CompiledModel.h"

#include <filesystem>
#include <vector>

namespace platform {

// The offline diarizer's four models computed from the public diarization
// pipeline's files (SegmentationCheckpoint, FilterbankFeatures,
// EmbeddingCheckpoint, PldaCheckpoint), with the PLDA's psi values: the same
// features under the same names as the compiled model folders they stand in
// for. load() passes on the stages' ModelError.
struct DiarizerCheckpoint {
    // The files as the pipeline's repository lays them out.
    struct Files {
        std::filesystem::path segmentation; // segmentation/pytorch_model.bin
        std::filesystem::path embedding;    // embedding/pytorch_model.bin
        std::filesystem::path transform;    // plda/xvec_transform.npz
        std::filesystem::path plda;         // plda/plda.npz

        static Files inRepository(const std::filesystem::path& folder);
        // The repository's paths of the four files, relative to its folder.
        static std::vector<std::string> repositoryPaths();
        // Whether every file is there.
        bool present() const;
    };

    CompiledModel segmentation;
    CompiledModel fbank;
    CompiledModel embedding;
    CompiledModel pldaRho;
    std::vector<double> pldaPsi;

    static DiarizerCheckpoint load(const Files& files);
};

} // namespace platform
