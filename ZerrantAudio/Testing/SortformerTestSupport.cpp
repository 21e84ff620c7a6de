/*
 * Writes a scripted two-speaker diarizer model and synthesises sine tones to drive it. The model
 * reduces each frame to a low-band and a high-band log energy, returns that pair as the embedding,
 * and scores cached, queued and new frames from the same pair. Embeddings fed back through the
 * cache or FIFO therefore score as they did when new, and a low tone followed by a high one moves
 * activity from slot 0 to slot 1.
 */
#include "ZerrantAudio/Testing/SortformerTestSupport.h"

#include "Platform/ML/Testing/TinyModel.h"

#include <cmath>
#include <numbers>

namespace zerrant::testsupport {

using platform::FeatureDescription;
using platform::MultiArrayDataType;

std::filesystem::path TinySortformer::write(const std::filesystem::path& folder) const
{
    const std::string preds = plainNames ? "speaker_preds" : "speaker_preds_out";
    const std::string embs = plainNames ? "chunk_pre_encoder_embs" : "chunk_pre_encoder_embs_out";
    const std::string lengths = plainNames ? "chunk_pre_encoder_lengths" : "chunk_pre_encoder_lengths_out";

    // Each fragment ends with a newline and four spaces, so the next fragment or the final return
    // keeps the function body's indentation. The conditions here must match those on the declared
    // outputs below.
    std::string outputs;
    if (!missing.contains("predictions"))
        outputs += "out[\"" + preds + "\"] = preds.reshape(1, 242, 4)\n    ";
    if (!missing.contains("embeddings"))
        outputs += "out[\"" + embs + "\"] = embs.reshape(1, 14, 512)\n    ";
    // emptyLengths has an effect only while "lengths" is not in the missing set.
    if (!missing.contains("lengths"))
        outputs += "out[\"" + lengths + "\"] = " + (emptyLengths ? "torch.zeros(0, dtype=3)" : "torch.tensor([frames], dtype=3)") + "\n    ";

    platform::testsupport::TinyModel model;
    // Lengths round up to frames: 105 mel frames give 14, 104 give 13. Silence sits near
    // log(1e-10), about -23, far below the activity midpoint of -5, so it scores almost 0. Valid
    // rows are packed without gaps as cache, FIFO, chunk: with 10 cached and 5 queued, the chunk
    // starts at row 15, and full inputs fill 188 + 40 + 14 = 242. Rows past the lengths must be
    // cut, since an all-zero embedding would score about 0.5 in both slots.
    model.source = R"(
def scores(self, low: Tensor, high: Tensor) -> Tensor:
    activity = torch.sigmoid((torch.maximum(low, high) + 5.0) * 2.0)
    p0 = activity * torch.sigmoid((low - high) * 2.0)
    p1 = activity * torch.sigmoid((high - low) * 2.0)
    zero = torch.zeros_like(low)
    return torch.stack([p0, p1, zero, zero], dim=1)

def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    chunk = inputs["chunk"][0]
    frames = (int(inputs["chunk_lengths"][0]) + 7) // 8
    energy = torch.exp(chunk)
    low = torch.log(energy[:, 0:40].sum(dim=1) + 1e-10).reshape(14, 8).mean(dim=1)
    high = torch.log(energy[:, 40:128].sum(dim=1) + 1e-10).reshape(14, 8).mean(dim=1)
    embs = torch.zeros(14, 512)
    embs[:frames, 0] = low[:frames]
    embs[:frames, 1] = high[:frames]
    cached = int(inputs["spkcache_lengths"][0])
    queued = int(inputs["fifo_lengths"][0])
    cache = inputs["spkcache"][0]
    fifo = inputs["fifo"][0]
    packed = torch.cat([self.scores(cache[:cached, 0], cache[:cached, 1]),
                        self.scores(fifo[:queued, 0], fifo[:queued, 1]),
                        self.scores(low[:frames], high[:frames])], dim=0)
    preds = torch.zeros(242, 4)
    preds[:packed.shape[0]] = packed
    out: Dict[str, Tensor] = {}
    )" + outputs
        + R"(return out
)";
    const auto f32 = MultiArrayDataType::float32;
    const auto i32 = MultiArrayDataType::int32;
    model.description.inputs = {FeatureDescription::multiArray("chunk", f32, {1, 112, 128}),
        FeatureDescription::multiArray("chunk_lengths", i32, {1}), FeatureDescription::multiArray("spkcache", f32, {1, 188, 512}),
        FeatureDescription::multiArray("spkcache_lengths", i32, {1}), FeatureDescription::multiArray("fifo", f32, {1, 40, 512}),
        FeatureDescription::multiArray("fifo_lengths", i32, {1})};
    if (!missing.contains("predictions"))
        model.description.outputs.push_back(FeatureDescription::multiArray(preds, f32, {1, 242, 4}));
    // Only the declared element type changes here; the script text is the same for both.
    if (!missing.contains("embeddings"))
        model.description.outputs.push_back(FeatureDescription::multiArray(embs, float16Embeddings ? MultiArrayDataType::float16 : f32, {1, 14, 512}));
    if (!missing.contains("lengths"))
        model.description.outputs.push_back(FeatureDescription::multiArray(lengths, i32, {emptyLengths ? 0 : 1}));
    return model.write(folder);
}

std::vector<float> tone(double frequency, double seconds, double rate, int64_t startSample)
{
    const auto count = static_cast<size_t>(std::llround(seconds * rate));
    std::vector<float> samples(count);
    // Counting from startSample lets consecutive pieces join without a jump: one second at 16000
    // Hz continues with startSample 16000.
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(startSample + static_cast<int64_t>(i)) / rate));
    return samples;
}

std::vector<float> twoTones(double rate)
{
    auto samples = tone(300, 5, rate);
    // The rate must exceed 6000 for the 3 kHz tone not to alias.
    const auto high = tone(3000, 5, rate, static_cast<int64_t>(samples.size()));
    samples.insert(samples.end(), high.begin(), high.end());
    return samples;
}

} // namespace zerrant::testsupport
