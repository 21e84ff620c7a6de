#pragma once

namespace platform {
class CompiledModel;
}

namespace zerrant {

struct OfflineDiarizerConfig;
struct OfflineDiarizerModels;

// Runs the models once on silence so the first real recording does not pay
// for their first use. Results are dropped; the runtime's and the
// extractor's errors pass on unchanged.
namespace OfflineDiarizerPrewarm {

// One prediction on a zeroed "audio" [1, 1, window samples].
void prewarmSegmentation(const platform::CompiledModel& model, const OfflineDiarizerConfig& config);

// A whole embedding extraction over a window of zeros with one speaker
// active in its single frame.
void prewarmEmbeddingStack(const OfflineDiarizerModels& models, const OfflineDiarizerConfig& config);

} // namespace OfflineDiarizerPrewarm

} // namespace zerrant
