#pragma once

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioFormat.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace platform {

class AudioFile;

// A stretch of a file's frames and the place of its converted samples in
// the whole.
struct AudioPiece {
    int64_t start = 0; // frames
    int64_t end = 0;
    int64_t offset = 0;  // of its first converted sample
    int64_t samples = 0; // what its frames convert to
};

// How each piece becomes samples: blocks of at most `blockFrames` read from
// the file by `readBlock` (which may also mix or choose channels) in
// `source`'s format, through a converter of the piece's own to `target`,
// which has one channel.
struct PieceConversion {
    AudioFormat source;
    AudioFormat target;
    int64_t blockFrames = 16384;
    // Up to `frames` frames from the file's position; an empty block ends
    // the piece. Unset: the file's blocks as read.
    std::function<AudioBuffer(AudioFile& file, int64_t frames)> readBlock;
    // A piece keeps frames × target ÷ source rounded down, where the
    // converter rounds to the nearest sample.
    bool roundDown = false;

    int64_t samplesOf(int64_t frames) const;
};

// Where converted samples go: `samples` at `offset` of the whole. Called
// from several threads at once, for ranges that never overlap.
using SampleSink = std::function<void(int64_t offset, std::span<const float> samples)>;

// The one way a recording is loaded at another rate, so that every stage
// loading a file gets the same samples: the range is cut into pieces of
// `pieceSeconds` and each piece goes through a converter of its own. The
// cuts are part of the samples; since the pieces do not depend on each
// other, they are converted side by side, each streamed block by block to
// its own place in the output, so memory does not grow with the pieces.
class AudioPieces {
public:
    static constexpr double pieceSeconds = 600;

    // The pieces of [startSeconds, endSeconds) of a file of `length` frames
    // at `how.source`'s rate, at most `seconds` each: frames from seconds
    // rounded down and clamped to the file, up to its last frame when
    // `endSeconds` is absent. None when the range is empty.
    static std::vector<AudioPiece> cut(int64_t length, double startSeconds, std::optional<double> endSeconds,
        const PieceConversion& how, double seconds = pieceSeconds);

    // Converts `piece` from `file` (which it seeks) into `sink`; the samples
    // given, fewer than `piece.samples` only where the file ends first.
    // Checks the current task's cancellation between blocks; throws what
    // reading, converting or the sink throw.
    static int64_t convert(AudioFile& file, const AudioPiece& piece, const PieceConversion& how, const SampleSink& sink);

    // Every piece, up to `threads` at a time on a worker team of the loads'
    // own (the caller's thread among them; each other one opens the file
    // for itself): the samples in all. The first failure in file order is
    // rethrown once no piece is converting any more; the pieces after a
    // failed one stop at their next block. The workers check the caller's
    // cancellation.
    static int64_t convert(AudioFile& file, std::span<const AudioPiece> pieces, const PieceConversion& how, int threads,
        const SampleSink& sink);
};

} // namespace platform
