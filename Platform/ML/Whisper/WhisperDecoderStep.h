#pragma once

#include "Platform/ML/Whisper/WhisperCheckpoint.h"
#include "Platform/ML/Whisper/WhisperStepMatrix.h"

#include <cstdint>
#include <vector>

namespace platform::whisper_checkpoint {

struct DecoderStepLayer {
    StepNorm selfNorm, crossNorm, mlpNorm;
    StepMatrix selfProjections; // query, key and value stacked: one product a token
    StepMatrix selfOut, crossQuery, crossOut, fc1, fc2;
};

// One window's cross-attention keys and values of a layer, head by head, a
// source position a row, so that any run of positions is contiguous.
struct CrossHeads {
    std::vector<StepMatrix> keys;   // per head: source positions × head size
    std::vector<StepMatrix> values; // the same
};

struct DecoderStepWeights {
    StepMatrix tokenEmbedding;    // also the output projection of the logits
    std::vector<float> positions; // target positions × width
    std::vector<DecoderStepLayer> layers;
    StepNorm finalNorm;
};

// The caller's cache: decoder layers × width rows of `positions` columns
// (a position's keys are a column), float32 or half-precision bits.
struct StepCache {
    const float* keys = nullptr; // float32 caches
    const float* values = nullptr;
    const uint16_t* keyHalves = nullptr; // or half-precision ones
    const uint16_t* valueHalves = nullptr;
    int64_t positions = 0;
};

// Runs `token` at `position` (both checked by the caller) over `threads`
// members of the shared worker team: every product split by rows, the
// self-attention by heads, the cross-attention by heads and runs of frames,
// the members meeting between the phases.
WhisperCheckpoint::Window::Step decoderStep(const WhisperCheckpoint::Config& config,
    const DecoderStepWeights& weights, const std::vector<CrossHeads>& cross, int64_t token, int64_t position,
    const StepCache& cache, int threads);

} // namespace platform::whisper_checkpoint
