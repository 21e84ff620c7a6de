#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <cstdint>
#include <string>

namespace zerrant {

enum class DiarizerTimelineErrorKind {
    misalignedFinalizedPredictions,
    misalignedTentativePredictions,
    mismatchedSnapshot
};

// A block whose value count is not a multiple of the slot count, or a snapshot
// whose per-slot state does not fit the timeline. Carries the offending count
// and the timeline's slot count.
class DiarizerTimelineError : public platform::KindedError<DiarizerTimelineError, DiarizerTimelineErrorKind> {
public:
    static DiarizerTimelineError misalignedFinalizedPredictions(int64_t count, int64_t numSpeakers)
    {
        return DiarizerTimelineError(Kind::misalignedFinalizedPredictions, count, numSpeakers,
            misalignedText("The number of finalized predictions (", count, numSpeakers));
    }
    static DiarizerTimelineError misalignedTentativePredictions(int64_t count, int64_t numSpeakers)
    {
        return DiarizerTimelineError(Kind::misalignedTentativePredictions, count, numSpeakers,
            misalignedText("The number of tentative predictions (", count, numSpeakers));
    }
    // A snapshot holding `count` per-slot states for a timeline of numSpeakers slots.
    static DiarizerTimelineError mismatchedSnapshot(int64_t count, int64_t numSpeakers)
    {
        return DiarizerTimelineError(Kind::mismatchedSnapshot, count, numSpeakers,
            "The snapshot's segment state count (" + std::to_string(count) + ") doesn't match the speaker count ("
                + std::to_string(numSpeakers) + ").");
    }

    int64_t count() const { return count_; }
    int64_t numSpeakers() const { return numSpeakers_; }

    static constexpr platform::RawValueTable<Kind, 3> kindNames{"DiarizerTimelineError", {{
                                                                                             {Kind::misalignedFinalizedPredictions, "misalignedFinalizedPredictions"},
                                                                                             {Kind::misalignedTentativePredictions, "misalignedTentativePredictions"},
                                                                                             {Kind::mismatchedSnapshot, "mismatchedSnapshot"},
                                                                                         }}};

private:
    // The text doubles as the message, so that errors with other counts differ.
    DiarizerTimelineError(Kind kind, int64_t count, int64_t numSpeakers, const std::string& text)
        : KindedError(kind, text, text)
        , count_(count)
        , numSpeakers_(numSpeakers)
    {
    }

    static std::string misalignedText(const char* first, int64_t count, int64_t numSpeakers)
    {
        return first + std::to_string(count) + ") isn't a multiple of the speaker count (" + std::to_string(numSpeakers)
            + ").";
    }

    int64_t count_;
    int64_t numSpeakers_;
};

} // namespace zerrant
