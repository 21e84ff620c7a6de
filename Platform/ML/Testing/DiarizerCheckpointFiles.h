#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform::testsupport {

// What Testing/make_diarizer_checkpoints.py writes at build time: random
// weights of the speaker-diarization models in the public repositories'
// layout (the segmentation model at its released sizes, the embedding's
// ResNet at a first width of 8), the outputs of the script's PyTorch
// definitions of those models, and files for the readers' tests.
struct DiarizerCheckpointFiles {
    // segmentation/pytorch_model.bin, embedding/pytorch_model.bin,
    // plda/xvec_transform.npz, plda/plda.npz and config.yaml.
    static std::filesystem::path repository();
    // Copies the repository's files into `folder`; returns it.
    static std::filesystem::path writeRepository(const std::filesystem::path& folder);
    // The readers' files (plain.bin, training.bin, …, hostile/…).
    static std::filesystem::path readers();
    // A segmentation checkpoint at the released sizes whose built weights
    // make the classes follow the audio (speech against silence), as the
    // processing benchmark's do, where the repository's give one class on
    // every frame.
    static std::filesystem::path steeredSegmentation();

    // "tone", "noise" and "speech": the generator fails without any of them.
    static std::vector<std::string> signalNames();
    // 160000 samples of the signal.
    static std::vector<float> audio(const std::string& signal);
    // A generated file of expected/ as float32 (or float64) values.
    static std::vector<float> expected(const std::string& name);
    static std::vector<double> expectedDoubles(const std::string& name);
};

} // namespace platform::testsupport
