#include "Platform/Audio/AudioPieces.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFormatConverter.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Concurrency/WorkerTeam.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>

namespace platform {

namespace {

// The piece's blocks through its own converter; stops early, with what it
// gave, once `abandoned` says the result is no longer wanted.
int64_t convertPiece(AudioFile& file, const AudioPiece& piece, const PieceConversion& how, const SampleSink& sink,
    const std::function<bool()>& abandoned)
{
    if (how.blockFrames < 1 || how.target.channelCount != 1)
        throw std::invalid_argument("AudioPieces: a block needs a frame, the target one channel");
    file.seek(piece.start);
    AudioFormatConverter converter(how.source, how.target);
    int64_t given = 0;
    const auto emit = [&](const AudioBuffer& converted) {
        const int64_t count = std::min(converted.frameCount(), piece.samples - given);
        if (count <= 0)
            return;
        sink(piece.offset + given, converted.channel(0).first(static_cast<size_t>(count)));
        given += count;
    };
    for (int64_t position = piece.start; position < piece.end;) {
        checkCancellation();
        if (abandoned && abandoned())
            return given;
        const int64_t frames = std::min(how.blockFrames, piece.end - position);
        const AudioBuffer block = how.readBlock ? how.readBlock(file, frames) : file.read(frames);
        if (block.empty())
            break; // the file ends before its stated length
        position += block.frameCount();
        emit(converter.convert(block));
    }
    emit(converter.finish());
    return given;
}

// The loads' own team: a load holds its team for its whole length, which
// would leave a model step that starts meanwhile (a live transcription's
// decoder) on its caller alone; and a load starting during a model step
// would convert its pieces one after another. Never destroyed, like the
// shared team.
WorkerTeam& loadingTeam()
{
    static auto* team = new WorkerTeam;
    return *team;
}

} // namespace

int64_t PieceConversion::samplesOf(int64_t frames) const
{
    if (frames <= 0)
        return 0;
    if (source.sampleRate == target.sampleRate)
        return frames;
    const int64_t nearest = AudioFormatConverter::outputFrameCount(frames, source.sampleRate, target.sampleRate);
    if (!roundDown)
        return nearest;
    return std::min(nearest, static_cast<int64_t>(static_cast<double>(frames) / source.sampleRate * target.sampleRate));
}

std::vector<AudioPiece> AudioPieces::cut(int64_t length, double startSeconds, std::optional<double> endSeconds,
    const PieceConversion& how, double seconds)
{
    const double rate = how.source.sampleRate;
    if (!std::isfinite(startSeconds) || (endSeconds && std::isnan(*endSeconds)) || !(seconds > 0) || !(rate > 0))
        throw std::invalid_argument("AudioPieces: invalid range");
    const double duration = static_cast<double>(length) / rate;
    const double end = std::min(duration, endSeconds.value_or(duration));
    // Pieces wholly before the file hold nothing: skipping them (the exact
    // remainder) keeps the cuts where they are and the loop short for a
    // start far before the file.
    const double start = startSeconds < -seconds ? std::fmod(startSeconds, seconds) : startSeconds;

    std::vector<AudioPiece> pieces;
    int64_t offset = 0;
    for (double pieceStart = start; pieceStart < end; pieceStart += seconds) {
        const double pieceEnd = std::min(end, pieceStart + seconds);
        const int64_t first = std::clamp<int64_t>(static_cast<int64_t>(std::max(0.0, pieceStart * rate)), 0, length);
        int64_t last = static_cast<int64_t>(std::clamp(pieceEnd * rate, 0.0, static_cast<double>(length)));
        if (!endSeconds && pieceEnd == end)
            last = length; // seconds × rate can round below the last frame
        const int64_t frames = std::max<int64_t>(0, last - first);
        const int64_t samples = how.samplesOf(frames);
        pieces.push_back({first, first + frames, offset, samples});
        offset += samples;
    }
    return pieces;
}

int64_t AudioPieces::convert(AudioFile& file, const AudioPiece& piece, const PieceConversion& how, const SampleSink& sink)
{
    return convertPiece(file, piece, how, sink, {});
}

int64_t AudioPieces::convert(AudioFile& file, std::span<const AudioPiece> pieces, const PieceConversion& how, int threads,
    const SampleSink& sink)
{
    const auto count = static_cast<int64_t>(pieces.size());
    if (count == 0)
        return 0;
    std::vector<int64_t> given(pieces.size(), 0);
    std::vector<std::exception_ptr> failures(pieces.size());
    std::atomic<int64_t> firstFailed{count};
    const int members = static_cast<int>(std::clamp<int64_t>(threads, 1, count));
    // Slot 0 is the caller's thread, which has the file open already.
    std::vector<std::optional<AudioFile>> files(static_cast<size_t>(members));
    const CancellationToken token = currentCancellationToken();

    const WorkerTeam::Work work = [&](int, int64_t item, int slot) {
        const auto abandoned = [&firstFailed, item] { return firstFailed.load() < item; };
        if (abandoned())
            return;
        const auto index = static_cast<size_t>(item);
        try {
            const ScopedCancellationToken cancellation(token);
            AudioFile* source = &file;
            if (slot > 0) {
                auto& own = files[static_cast<size_t>(slot)];
                if (!own)
                    own.emplace(file.path());
                source = &*own;
            }
            given[index] = convertPiece(*source, pieces[index], how, sink, abandoned);
        } catch (...) {
            failures[index] = std::current_exception();
            for (int64_t seen = firstFailed.load(); item < seen && !firstFailed.compare_exchange_weak(seen, item);) {
            }
        }
    };
    const int64_t items[] = {count};
    loadingTeam().run(members, items, work);

    for (const auto& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    // A piece short of its frames means the file ended inside it, so the
    // pieces after it can give nothing; if they do, the file changed under us.
    int64_t total = 0;
    bool ended = false;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (ended && given[i] > 0)
            throw std::runtime_error("The audio file changed while it was read");
        total += given[i];
        ended = ended || given[i] < pieces[i].samples;
    }
    return total;
}

} // namespace platform
