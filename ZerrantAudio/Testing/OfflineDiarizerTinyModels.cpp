/*
 * Generates small diarization models as TorchScript text, a parameter file, and sine-tone
 * recordings whose speakers those models can tell apart. The models chain by shape: segmentation
 * yields 589 frames per window, which is the default mask length of the embedding model, and the
 * 256 embedding values feed the rho model, whose 128 columns match the 128 psi values of the
 * repository. Segmentation and filter bank share the band kernels, so both hear the same low and
 * high voices. Repository and serving functions only combine the single writers with their default
 * arguments.
 */
#include "ZerrantAudio/Testing/OfflineDiarizerTinyModels.h"

#include "ZerrantAudio/Testing/DiarizerBandKernels.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/ML/Testing/TinyModel.h"
#include "Platform/Values/Base64.h"

#include <bit>
#include <cmath>
#include <numbers>

namespace zerrant::testsupport::OfflineDiarizerTinyModels {

namespace fs = std::filesystem;
using platform::FeatureDescription;
using platform::FeatureType;
using platform::MultiArray;
using platform::MultiArrayConstraint;
using platform::MultiArrayDataType;
using platform::SizeRange;
using DiarizerBandKernels::replaced;

namespace {

// Leaves the first axis free from `lowest` to 32 and pins the others: batched({589, 7}) accepts
// [1…32, 589, 7]. A `lowest` of 0 also admits an empty batch.
MultiArrayConstraint batched(std::vector<int64_t> rest, int64_t lowest = 1)
{
    std::vector<SizeRange> ranges{{lowest, 32}};
    for (const auto size : rest)
        ranges.push_back({size, size});
    return MultiArrayConstraint::ranged(MultiArrayDataType::float32, ranges);
}

} // namespace

fs::path writeSegmentation(const fs::path& folder, Segmentation variant)
{
    // Used for both the program text and the declared shape, so the nine-class variant needs no
    // case of its own in the switch below.
    const int64_t classes = variant == Segmentation::nineClasses ? 9 : 7;
    // A band that never sounds gets the first index 100000, so it sorts behind one that does. If
    // the low band starts at frame 10 and the high band at 200, lowSlot is 0 and highSlot 1: low
    // alone gives class 1, high alone class 2, both 4. On a tie the low band takes slot 0. The
    // winning class scores 10 and the others -10.
    std::string source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["audio"]
    n = x.size(0)
%GUARD%)" + DiarizerBandKernels::pooledEnergies(589)
        + R"(
    lowOn = (lowEnergy.reshape(n, 589) > 0.02).long()
    highOn = (highEnergy.reshape(n, 589) > 0.02).long()
    index = torch.arange(589).reshape(1, 589)
    firstLow = torch.amin(index * lowOn + 100000 * (1 - lowOn), [1], True)
    firstHigh = torch.amin(index * highOn + 100000 * (1 - highOn), [1], True)
    lowSlot = (firstLow > firstHigh).long()
    highSlot = 1 - lowSlot
    both = lowOn * highOn
    cls = both * 4 + lowOn * (1 - highOn) * (1 + lowSlot) + highOn * (1 - lowOn) * (1 + highSlot)
    scores = (cls.unsqueeze(2) == torch.arange(%CLASSES%).reshape(1, 1, %CLASSES%)).float() * 20.0 - 10.0
    return {%OUTPUT%}
)";
    // Left empty, the guard turns its placeholder into a blank line, so the other variants run
    // straight on to the energies.
    std::string guard;
    std::string output = "\"segments\": scores";
    auto input = batched({1, windowSamples});
    auto outputDescription = FeatureDescription::multiArray("segments", batched({589, classes}));
    switch (variant) {
    case Segmentation::standard:
    case Segmentation::nineClasses:
        break;
    case Segmentation::rank2:
        // Indexing scores[0] drops the batch axis, so the input is pinned to one window; a larger
        // batch would silently lose its other rows.
        input = MultiArrayConstraint::fixed(MultiArrayDataType::float32, {1, 1, windowSamples});
        output = "\"segments\": scores[0]";
        outputDescription = FeatureDescription::multiArray("segments", MultiArrayDataType::float32, {589, 7});
        break;
    case Segmentation::logProbsOnly:
        output = "\"log_probs\": scores";
        outputDescription.name = "log_probs";
        break;
    case Segmentation::noArrayOutput:
        output = "\"total\": torch.sum(scores).double()";
        outputDescription = FeatureDescription::scalar("total", FeatureType::float64);
        break;
    case Segmentation::failingWarmup:
        // 160000 samples do not divide by 7 (7 × 22857 = 159999), so the reshape throws. Windows
        // with any sound, and batches of two or more, skip the branch.
        guard = "    if n == 1 and bool(torch.all(x == 0.0)):\n        x = x.reshape(7, -1)\n";
        break;
    case Segmentation::fewerWindows:
        // The description still allows 1 to 32 rows, so the shortfall shows only when the row
        // count is compared with the number of windows sent.
        output = "\"segments\": scores[0:1]";
        break;
    case Segmentation::halfStrided:
        // Transposing, compacting and transposing back keeps shape and values but leaves
        // neighbouring classes 589 elements apart in memory. A reader that ignores strides gets
        // scrambled scores.
        output = "\"segments\": scores.transpose(1, 2).contiguous().transpose(1, 2)";
        outputDescription.multiArrayConstraint->dataType = MultiArrayDataType::float16;
        break;
    }
    platform::testsupport::TinyModel model;
    model.source = replaced(replaced(replaced(source, "%GUARD%", guard), "%CLASSES%", std::to_string(classes)), "%OUTPUT%", output);
    model.parameters = DiarizerBandKernels::kernels();
    model.description.inputs = {FeatureDescription::multiArray("audio", input)};
    model.description.outputs = {outputDescription};
    return model.write(folder / "Segmentation.mlmodelc");
}

fs::path writeFBank(const fs::path& folder)
{
    platform::testsupport::TinyModel model;
    // Pooling to 1000 frames makes each cover 160 samples of the window. The bands are joined as
    // channels and then transposed, so column 0 is the low band and column 1 the high one; the
    // embedding model relies on that order.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["audio"]
)" + DiarizerBandKernels::pooledEnergies(1000)
        + R"(
    return {"fbank_features": torch.cat([lowEnergy, highEnergy], 1).transpose(1, 2)}
)";
    model.parameters = DiarizerBandKernels::kernels();
    model.description.inputs = {FeatureDescription::multiArray("audio", MultiArrayDataType::float32, {1, 1, windowSamples})};
    model.description.outputs = {FeatureDescription::multiArray("fbank_features", MultiArrayDataType::float32, {1, 1000, 2})};
    return model.write(folder / "FBank.mlmodelc");
}

namespace {

// [1, rest], or one of [1…rows, rest] when more rows are allowed.
MultiArrayConstraint maskRows(int64_t rows, int64_t rest)
{
    // A fixed shape and a list holding one shape are different declarations, so the single-mask
    // layout gets the fixed form.
    if (rows <= 1)
        return MultiArrayConstraint::fixed(MultiArrayDataType::float32, {1, rest});
    std::vector<std::vector<int64_t>> shapes;
    for (int64_t n = 1; n <= rows; ++n)
        shapes.push_back({n, rest});
    return MultiArrayConstraint::enumerated(MultiArrayDataType::float32, std::move(shapes));
}

} // namespace

fs::path writeEmbedding(const fs::path& folder, int64_t weightFrames, int64_t masksPerPrediction)
{
    platform::testsupport::TinyModel model;
    // The filter bank's 1000 frames are averaged down to the mask length, then one set of bands is
    // broadcast over the n masks. Band means (3, 4) have length 5 and become (0.6, 0.8), each
    // repeated 128 times, so the whole row has length √128, not 1. The small constants keep an
    // all-zero mask from dividing by zero; it yields a row of zeros.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    bands = inputs["fbank_features"].transpose(1, 2)
    w = inputs["weights"]
    pooled = torch.adaptive_avg_pool1d(bands, [w.size(1)])
    means = torch.sum(pooled * w.unsqueeze(1), 2) / (torch.sum(w, 1, True) + 1e-6)
    unit = means / (torch.sqrt(torch.sum(means * means, 1, True)) + 1e-9)
    return {"embedding": torch.cat([unit[:, 0:1].repeat(1, 128), unit[:, 1:2].repeat(1, 128)], 1)}
)";
    model.description.inputs = {FeatureDescription::multiArray("fbank_features", MultiArrayDataType::float32, {1, 1000, 2}),
        FeatureDescription::multiArray("weights", maskRows(masksPerPrediction, weightFrames))};
    // Input and output take the same row limit, as the program returns one row per mask.
    model.description.outputs = {FeatureDescription::multiArray("embedding", maskRows(masksPerPrediction, 256))};
    return model.write(folder / "Embedding.mlmodelc");
}

fs::path writePldaRho(const fs::path& folder, bool missingRows, int64_t smallestBatch)
{
    platform::testsupport::TinyModel model;
    // The first 128 embedding values all hold the low band's share, so a purely low voice gives
    // rho near 2 and a purely high one rho near 0.
    model.source = std::string(R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["embeddings"]
    return {"rho": x[)") + (missingRows ? "1:" : ":") + R"(, :128] * 2.0}
)";
    model.description.inputs = {FeatureDescription::multiArray("embeddings", batched({256}, smallestBatch))};
    // The lower bound is 0 because dropping the first row of a single embedding leaves no rows,
    // and that answer must still fit the declaration.
    model.description.outputs = {FeatureDescription::multiArray("rho", batched({128}, 0))};
    return model.write(folder / "PldaRho.mlmodelc");
}

fs::path writePldaParameters(const fs::path& folder, const std::vector<float>& psi)
{
    std::vector<uint8_t> bytes;
    for (const float value : psi) {
        // Shifting the bit pattern gives little-endian bytes whatever the host's order: 1.0 is
        // 0x3F800000 and is stored as 00 00 80 3F.
        const auto bits = std::bit_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(bits >> shift));
    }
    const fs::path file = folder / "plda-parameters.json";
    // The shape comes from psi's own length, so it agrees with the encoded data for any size; 128
    // values make 512 bytes before encoding.
    platform::writeFileAtomically(file,
        R"({"tensors": {"psi": {"shape": [)" + std::to_string(psi.size()) + R"(], "data_base64": ")"
            + platform::encodeBase64(bytes) + R"("}}})");
    return file;
}

void writeRepository(const fs::path& folder)
{
    writeSegmentation(folder);
    writeFBank(folder);
    writeEmbedding(folder);
    writePldaRho(folder);
    // 128 entries, one for each rho column.
    writePldaParameters(folder, std::vector<float>(128, 1.0F));
}

void serveRepository(platform::testsupport::LoopbackHub& hub)
{
    platform::TemporaryFolder folder;
    writeRepository(folder.path());
    hub.addFolder(repositoryId, folder.path());
}

void addTone(std::vector<float>& samples, double frequency, double from, double to, double sampleRate)
{
    // Times become sample indexes, with `to` exclusive and cut at the end of the buffer; 6 to 12 s
    // at 16 kHz is 96000 up to 192000. A start past the end writes nothing. `from` must not be
    // negative, since it is cast to an unsigned type.
    const auto first = static_cast<size_t>(from * sampleRate);
    const auto last = std::min(samples.size(), static_cast<size_t>(to * sampleRate));
    // Assigns instead of mixing, so a later tone replaces what was there. The phase follows the
    // absolute index, not the start of the tone.
    for (size_t i = first; i < last; ++i)
        samples[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / sampleRate));
}

std::vector<float> twoSpeakerRecording(double sampleRate)
{
    // The buffer starts as zeros, which supplies the silence after 16 s. At 16 kHz it holds 288000
    // samples, more than one model window of 160000, so voice A's return falls to a later window.
    std::vector<float> samples(static_cast<size_t>(18 * sampleRate), 0.0F);
    addTone(samples, 300.0, 0.0, 6.0, sampleRate);
    addTone(samples, 3000.0, 6.0, 12.0, sampleRate);
    addTone(samples, 300.0, 12.0, 16.0, sampleRate);
    return samples;
}

FixtureFiles writeTwoSpeakerFiles(const fs::path& folder)
{
    fs::create_directories(folder);
    const FixtureFiles files{folder / "two-speakers.wav", folder / "two-speakers.m4a"};
    platform::writeAudioFile(files.wav, platform::AudioBuffer::mono(16000, twoSpeakerRecording(16000)), {"pcm_s16le", 0, "wav"});
    // Synthesised again at 44.1 kHz instead of resampled, so the speaker changes fall at the same
    // seconds in both files.
    auto channel = twoSpeakerRecording(44100);
    platform::writeAudioFile(files.m4a, platform::AudioBuffer::fromChannels(44100, {channel, channel}), {"aac", 128000, "ipod"});
    return files;
}

} // namespace zerrant::testsupport::OfflineDiarizerTinyModels
