#pragma once

#include "ZerrantAudio/Diarizer/Evaluation/DERResult.h"
#include "ZerrantAudio/Diarizer/Evaluation/DERSpeakerSegment.h"

#include <cstdint>
#include <span>
#include <vector>

namespace zerrant {

// Frame-based diarization error rate: hypothesis labels are matched one to
// one with reference labels so that their shared active time is largest, and
// a collar around every reference boundary can be left unscored. Pure.
struct DiarizationDER {
    DiarizationDER() = delete;

    // Throws DiarizerError::processingFailed, before allocating anything, for a
    // frame step that is not a finite number above 0, a collar that is negative
    // or not finite, a segment time that is not finite, or more frames than
    // fit the grids.
    static DERResult compute(std::span<const DERSpeakerSegment> reference,
        std::span<const DERSpeakerSegment> hypothesis, double frameStep, double collar);

    // A minimum-cost perfect matching of an N × N row-major cost matrix: for
    // each row its column. Among equal reduced costs the lower column wins.
    static std::vector<int64_t> hungarianAssignment(std::span<const int64_t> costs, int64_t size);

    // One flag per frame, false within collar / 2 of a reference boundary,
    // measured on frame edges.
    static std::vector<bool> scoredFrameMask(
        std::span<const DERSpeakerSegment> reference, int64_t frameCount, double frameStep, double collar);
};

} // namespace zerrant
