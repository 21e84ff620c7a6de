/*
 * Runs a two-threshold detector with padding, gap joining and a minimum length over each slot's
 * probabilities and turns the runs into segments. A chunk is validated, its finalized rows are
 * stored and trimmed, and then one extraction routine runs twice: over the finalized rows, saving
 * the per-slot scratch state, and over the tentative rows, on copies of that state. Segments go to
 * the returned update and, if the config stores them, to the slot's speaker object. The finalized
 * cursor numbers the frames of both blocks and locates stored rows after trimming. The mutex isn't
 * recursive, so code already holding it has to call the Unlocked helpers.
 */
#include "ZerrantAudio/Diarizer/Streaming/DiarizerTimeline.h"

#include "ZerrantAudio/Diarizer/Streaming/DiarizerTimelineError.h"

#include <cmath>

namespace zerrant {

namespace {

constexpr float notStored = std::numeric_limits<float>::quiet_NaN();

bool aligned(size_t count, int64_t numSpeakers)
{
    // Without slots only an empty block is aligned; this branch also keeps the modulo below from
    // dividing by zero.
    if (numSpeakers <= 0)
        return count == 0;
    return count % static_cast<size_t>(numSpeakers) == 0;
}

} // namespace

// The slot count is clamped at 0 because a negative one would turn into a huge size_t and a
// failing allocation.
DiarizerTimeline::DiarizerTimeline(DiarizerTimelineConfig config)
    : config_(config)
    , scratches_(static_cast<size_t>(std::max<int64_t>(config.numSpeakers, 0)))
{
}

DiarizerTimeline::DiarizerTimeline(const Snapshot& snapshot, DiarizerTimelineConfig config)
    : DiarizerTimeline(config)
{
    // The delegated constructor has already set config_, which this check reads. It comes before
    // the copies because later code indexes scratches_ by slot without checking its size.
    checkSnapshot(snapshot);
    finalized_ = snapshot.finalizedPredictions;
    tentative_ = snapshot.tentativePredictions;
    finalizedCursorFrame_ = snapshot.numFinalizedFrames;
    scratches_ = snapshot.scratches;
    if (config_.storeSegments)
        for (const auto& [slot, speaker] : snapshot.speakers)
            speakers_[slot] = std::make_shared<DiarizerSpeaker>(speaker);
}

DiarizerTimeline::DiarizerTimeline(const ConfiguredSnapshot& configuredSnapshot)
    : DiarizerTimeline(configuredSnapshot.snapshot, configuredSnapshot.config)
{
}

DiarizerTimeline::DiarizerTimeline(std::vector<float> finalizedPredictions, std::vector<float> tentativePredictions,
    DiarizerTimelineConfig config, bool finalize)
    : DiarizerTimeline(config)
{
    // No lock is taken: no other thread can reach the object while it is being constructed.
    rebuildUnlocked(std::move(finalizedPredictions), std::move(tentativePredictions), false, finalize);
}

// Converts a count of values to whole frames, rounding down: with 4 speakers, 12 values are 3
// frames. Without speakers the result is 0 rather than a division by zero.
int64_t DiarizerTimeline::framesIn(size_t count) const
{
    return config_.numSpeakers > 0 ? static_cast<int64_t>(count) / config_.numSpeakers : 0;
}

std::vector<float> DiarizerTimeline::finalizedPredictions() const
{
    Lock lock(lock_);
    return finalized_;
}

std::vector<float> DiarizerTimeline::tentativePredictions() const
{
    Lock lock(lock_);
    return tentative_;
}

int64_t DiarizerTimeline::numFinalizedFrames() const
{
    Lock lock(lock_);
    return finalizedCursorFrame_;
}

int64_t DiarizerTimeline::numTentativeFrames() const
{
    Lock lock(lock_);
    return framesIn(tentative_.size());
}

int64_t DiarizerTimeline::numFrames() const
{
    Lock lock(lock_);
    return finalizedCursorFrame_ + framesIn(tentative_.size());
}

DiarizerTimeline::SpeakerMap DiarizerTimeline::speakers() const
{
    Lock lock(lock_);
    return speakers_;
}

bool DiarizerTimeline::hasSegments() const
{
    Lock lock(lock_);
    return hasSegmentsUnlocked();
}

// A speaker object alone isn't enough, since a slot can hold one that was added by hand or kept
// through a reset and has no segments yet.
bool DiarizerTimeline::hasSegmentsUnlocked() const
{
    for (const auto& [slot, speaker] : speakers_)
        if (speaker->hasSegments())
            return true;
    return false;
}

float DiarizerTimeline::finalizedDuration() const
{
    Lock lock(lock_);
    return config_.frameDurationSeconds * static_cast<float>(finalizedCursorFrame_);
}

float DiarizerTimeline::tentativeDuration() const
{
    Lock lock(lock_);
    return config_.frameDurationSeconds * static_cast<float>(framesIn(tentative_.size()));
}

// Adds both frame counts under one lock. Adding the results of the two methods above would lock
// twice, and a chunk arriving in between could be counted wrongly.
float DiarizerTimeline::duration() const
{
    Lock lock(lock_);
    return config_.frameDurationSeconds * static_cast<float>(finalizedCursorFrame_ + framesIn(tentative_.size()));
}

void DiarizerTimeline::validateUnlocked(std::span<const float> finalized, std::span<const float> tentative) const
{
    if (!aligned(finalized.size(), config_.numSpeakers))
        throw DiarizerTimelineError::misalignedFinalizedPredictions(static_cast<int64_t>(finalized.size()), config_.numSpeakers);
    if (!aligned(tentative.size(), config_.numSpeakers))
        throw DiarizerTimelineError::misalignedTentativePredictions(static_cast<int64_t>(tentative.size()), config_.numSpeakers);
}

void DiarizerTimeline::checkSnapshot(const Snapshot& snapshot) const
{
    if (static_cast<int64_t>(snapshot.scratches.size()) != config_.numSpeakers)
        throw DiarizerTimelineError::mismatchedSnapshot(static_cast<int64_t>(snapshot.scratches.size()), config_.numSpeakers);
}

DiarizerTimelineUpdate DiarizerTimeline::addChunk(std::vector<float> finalizedPredictions,
    std::vector<float> tentativePredictions)
{
    Lock lock(lock_);
    DiarizerChunkResult chunk;
    chunk.startFrame = finalizedCursorFrame_;
    // The counts are read before the vectors are moved from. A misaligned size is rounded down
    // here and then rejected by the validation in addChunkUnlocked.
    chunk.finalizedFrameCount = framesIn(finalizedPredictions.size());
    chunk.tentativeFrameCount = framesIn(tentativePredictions.size());
    chunk.finalizedPredictions = std::move(finalizedPredictions);
    chunk.tentativePredictions = std::move(tentativePredictions);
    return addChunkUnlocked(chunk);
}

DiarizerTimelineUpdate DiarizerTimeline::addChunk(const DiarizerChunkResult& chunk)
{
    Lock lock(lock_);
    return addChunkUnlocked(chunk);
}

DiarizerTimelineUpdate DiarizerTimeline::addChunkUnlocked(const DiarizerChunkResult& chunk)
{
    // This has to stay first, so that a misaligned chunk throws while the timeline is still
    // unchanged.
    validateUnlocked(chunk.finalizedPredictions, chunk.tentativePredictions);
    // An unset limit compares unequal to 0, so "keep all" takes this branch too; only an explicit
    // 0 skips storing.
    if (config_.maxStoredFrames != 0) {
        finalized_.insert(finalized_.end(), chunk.finalizedPredictions.begin(), chunk.finalizedPredictions.end());
        trimStoredPredictionsUnlocked();
    }
    // Tentative rows are replaced, not appended: each chunk brings a new guess for the frames
    // after the cursor. The speakers' old tentative segments go as well, before the passes below
    // add new ones, or they would pile up.
    tentative_ = chunk.tentativePredictions;
    for (const auto& [slot, speaker] : speakers_)
        speaker->clearTentativeSegments(true);

    DiarizerTimelineUpdate update;
    extractSegmentsUnlocked(chunk.finalizedPredictions, finalizedCursorFrame_, true, update.finalizedSegments);
    // The cursor moves between the two passes, so that the tentative rows are numbered directly
    // after the finalized ones.
    finalizedCursorFrame_ += chunk.finalizedFrameCount;
    extractSegmentsUnlocked(chunk.tentativePredictions, finalizedCursorFrame_, false, update.tentativeSegments);
    update.chunkResult = chunk;
    return update;
}

// Walks one slot at a time through the block, so output is grouped by slot and ordered by time
// within a slot. Each slot is silent or speaking, and may also have a pending segment: a closed
// one that is held back because a following run could still join it. The unmerged fields describe
// the current run alone, the others the segment it may become part of.
void DiarizerTimeline::extractSegmentsUnlocked(std::span<const float> block, int64_t blockStartFrame,
    bool finalizedPass, std::vector<DiarizerSegment>& output)
{
    // An empty tentative block must not return here, because that pass still has to report pending
    // segments and open runs left by the finalized pass.
    if (block.empty() && finalizedPass)
        return;
    const int64_t n = config_.numSpeakers;
    const int64_t frames = framesIn(block.size());
    const int64_t blockEnd = blockStartFrame + frames;
    const int64_t padOn = config_.onsetPadFrames;
    const int64_t padOff = config_.offsetPadFrames;
    const int64_t pads = padOn + padOff;
    // Run starts and ends are padded before they are compared, so the pads are added to the
    // minimum and cancel out. With pads 1 and 2 and a minimum of 3, a run over frames 10 to 12
    // starts at 9 and ends at 13 + 2 = 15, which just reaches 9 + 6 and is kept.
    const int64_t shortest = pads + config_.minFramesOn;
    const int64_t gap = config_.minFramesOff;
    // The next block's first frame can open a run no earlier than blockEnd - padOn, so a segment
    // ending below this limit is out of joining range. With blockEnd 100, gap 2 and pads 1 and 1,
    // the limit is 96: an end of 95 reaches 97 with the gap, short of the earliest start, 99.
    const int64_t tailLimit = blockEnd - gap - pads;

    for (int64_t slot = 0; slot < n; ++slot) {
        SegmentScratch work = scratches_[static_cast<size_t>(slot)];
        for (int64_t f = 0; f < frames; ++f) {
            const int64_t frame = blockStartFrame + f;
            // Values are laid out frame by frame, one per slot: with 4 slots, frame 2 of slot 1 is
            // at index 9.
            const float p = block[static_cast<size_t>(f * n + slot)];
            if (!work.speaking) {
                // Written as a negated comparison so that a NaN probability doesn't start a run;
                // in a running one, NaN fails the offset test and ends it.
                if (!(p > config_.onsetThreshold))
                    continue;
                work.unmergedStartFrame = frame - padOn;
                work.unmergedActivitySum = diarizerActivity(config_.activityType, p);
                work.unmergedActiveFrameCount = 1;
                if (work.hasSegment) {
                    // With a gap of 2 and a pending end of 10, a run starting at 12 joins and one
                    // starting at 13 doesn't. In the second case the pending segment is emitted
                    // and the sums are cleared, so that its activity doesn't leak into the next
                    // average. A joining run leaves startFrame and the sums alone and so extends
                    // the segment.
                    if (work.endFrame + gap < work.unmergedStartFrame) {
                        emitUnlocked(slot, work, finalizedPass, output);
                        work.activitySum = 0;
                        work.activeFrameCount = 0;
                        work.startFrame = work.unmergedStartFrame;
                    }
                } else {
                    work.startFrame = work.unmergedStartFrame;
                }
                // While a run is open the segment's final end is unknown, so it stops counting as
                // pending; closing the run sets the flag again if there is something to keep.
                work.hasSegment = false;
                work.speaking = true;
            } else if (p >= config_.offsetThreshold) {
                work.unmergedActivitySum += diarizerActivity(config_.activityType, p);
                work.unmergedActiveFrameCount += 1;
            } else {
                if (frame + padOff >= work.unmergedStartFrame + shortest) {
                    work.activeFrameCount += work.unmergedActiveFrameCount;
                    work.activitySum += work.unmergedActivitySum;
                    // End frames are exclusive: this frame is the first one below the threshold,
                    // and the offset pad is added to it.
                    work.endFrame = frame + padOff;
                    work.hasSegment = true;
                } else {
                    // A run too short to keep: only a pending segment it had
                    // joined comes back.
                    work.hasSegment = work.endFrame >= work.startFrame + shortest;
                }
                work.speaking = false;
            }
        }

        if (finalizedPass) {
            // A pending segment near the block's end may still be joined.
            if (work.hasSegment && work.endFrame < tailLimit) {
                emitUnlocked(slot, work, true, output);
                work.hasSegment = false;
                work.activitySum = 0;
                work.activeFrameCount = 0;
            }
            // Saved even with a run open or a segment pending, so that a segment can span blocks
            // and the tentative pass starts from the state at the cursor.
            scratches_[static_cast<size_t>(slot)] = work;
        } else if (work.hasSegment) {
            emitUnlocked(slot, work, false, output);
        } else if (work.speaking) {
            // The run is still open at the block's end, so it is closed there provisionally, on
            // the copy only.
            const int64_t closedEnd = blockEnd + padOff;
            if (closedEnd < work.startFrame + shortest)
                continue;
            // If the open run alone is too short but had joined a pending segment, that segment is
            // emitted with its earlier end and sums, leaving the run out.
            if (closedEnd >= work.unmergedStartFrame + shortest) {
                work.activeFrameCount += work.unmergedActiveFrameCount;
                work.activitySum += work.unmergedActivitySum;
                work.endFrame = closedEnd;
            }
            emitUnlocked(slot, work, false, output);
        }
    }
}

void DiarizerTimeline::emitUnlocked(int64_t slot, const SegmentScratch& scratch, bool finalizedPass,
    std::vector<DiarizerSegment>& output)
{
    // The mean over active frames, so pads and joined gaps don't lower it: a sum of 1.4 over 2
    // frames gives 0.7. A count of 0 yields 0 instead of 0 / 0.
    const float activity = scratch.activeFrameCount < 1 ? 0 : scratch.activitySum / static_cast<float>(scratch.activeFrameCount);
    DiarizerSegment segment(slot, scratch.startFrame, scratch.endFrame, finalizedPass, config_.frameDurationSeconds, activity);
    if (config_.storeSegments) {
        // The lookup inserts a null pointer for a new slot. It is filled at once, since other
        // methods dereference the map's entries without checking.
        auto& speaker = speakers_[slot];
        if (!speaker)
            speaker = std::make_shared<DiarizerSpeaker>(slot);
        if (finalizedPass)
            speaker->appendFinalized(segment);
        else
            speaker->appendTentative(segment);
    }
    output.push_back(std::move(segment));
}

void DiarizerTimeline::trimStoredPredictionsUnlocked()
{
    if (!config_.maxStoredFrames)
        return;
    // The limit is in frames but the vector holds values: 2 frames of 4 speakers keep the last 8
    // values, so 12 stored values lose their first 4. Cutting whole frames keeps the rows aligned.
    const int64_t keep = std::max<int64_t>(*config_.maxStoredFrames, 0) * std::max<int64_t>(config_.numSpeakers, 0);
    if (static_cast<int64_t>(finalized_.size()) > keep)
        finalized_.erase(finalized_.begin(), finalized_.end() - keep);
}

void DiarizerTimeline::finalize()
{
    Lock lock(lock_);
    finalizeUnlocked();
}

void DiarizerTimeline::finalizeUnlocked()
{
    finalized_.insert(finalized_.end(), tentative_.begin(), tentative_.end());
    // The frame count has to be taken before tentative_ is cleared, or the cursor would fall
    // behind the rows just appended.
    finalizedCursorFrame_ += framesIn(tentative_.size());
    tentative_.clear();
    for (const auto& [slot, speaker] : speakers_)
        speaker->finalizeSegments();
    trimStoredPredictionsUnlocked();
}

void DiarizerTimeline::resetUnlocked(bool keepingSpeakers)
{
    finalized_.clear();
    tentative_.clear();
    finalizedCursorFrame_ = 0;
    // Assigning the same size restores the defaults without changing the number of slots, which
    // other methods index by.
    scratches_.assign(scratches_.size(), SegmentScratch{});
    if (!keepingSpeakers) {
        speakers_.clear();
        return;
    }
    for (const auto& [slot, speaker] : speakers_)
        speaker->clearSegments();
}

void DiarizerTimeline::reset(bool keepingSpeakers)
{
    Lock lock(lock_);
    resetUnlocked(keepingSpeakers);
}

// The predicate runs with the timeline locked, so it must not call back into a method that takes
// the lock. Speakers it rejects are erased first; resetUnlocked then clears the segments of the
// rest.
void DiarizerTimeline::resetKeepingSpeakersWhere(const std::function<bool(int64_t, const DiarizerSpeaker&)>& keep)
{
    Lock lock(lock_);
    // The predicate sees the speakers as they were, segments included, so a
    // selection by segments means something.
    std::erase_if(speakers_, [&](const auto& entry) { return !keep(entry.first, *entry.second); });
    resetUnlocked(true);
}

void DiarizerTimeline::reset(KeptOnReset kept)
{
    // No lock is taken here because the callee takes it; locking twice would deadlock.
    resetKeepingSpeakersWhere([kept](int64_t, const DiarizerSpeaker& speaker) {
        switch (kept) {
        case KeptOnReset::nothing: return false;
        case KeptOnReset::namedSpeakers: return speaker.name().has_value();
        case KeptOnReset::allSpeakers: return true;
        case KeptOnReset::speakersWithoutSegments: return !speaker.hasSegments();
        case KeptOnReset::speakersWithSegments: return speaker.hasSegments();
        }
        return false;
    });
}

DiarizerTimelineUpdate DiarizerTimeline::rebuild(std::vector<float> finalizedPredictions,
    std::vector<float> tentativePredictions, bool keepingSpeakers, bool finalize)
{
    Lock lock(lock_);
    return rebuildUnlocked(std::move(finalizedPredictions), std::move(tentativePredictions), keepingSpeakers, finalize);
}

DiarizerTimelineUpdate DiarizerTimeline::rebuildUnlocked(std::vector<float> finalized, std::vector<float> tentative,
    bool keepingSpeakers, bool finalize)
{
    // Validation precedes the reset, so bad input throws before any existing state is lost.
    validateUnlocked(finalized, tentative);
    resetUnlocked(keepingSpeakers);
    finalized_ = finalized;
    tentative_ = tentative;
    DiarizerTimelineUpdate update;
    extractSegmentsUnlocked(finalized, 0, true, update.finalizedSegments);
    finalizedCursorFrame_ = framesIn(finalized.size());
    extractSegmentsUnlocked(tentative, finalizedCursorFrame_, false, update.tentativeSegments);
    // Finalizing comes after both passes, so the returned update still lists the tentative
    // segments and frame counts separately even though the timeline has absorbed them.
    if (finalize)
        finalizeUnlocked();
    else
        trimStoredPredictionsUnlocked();
    update.chunkResult.startFrame = 0;
    update.chunkResult.finalizedFrameCount = framesIn(finalized.size());
    update.chunkResult.tentativeFrameCount = framesIn(tentative.size());
    update.chunkResult.finalizedPredictions = std::move(finalized);
    update.chunkResult.tentativePredictions = std::move(tentative);
    return update;
}

void DiarizerTimeline::restore(const Snapshot& snapshot, bool preservingSpeakers)
{
    Lock lock(lock_);
    checkSnapshot(snapshot);
    finalized_ = snapshot.finalizedPredictions;
    tentative_ = snapshot.tentativePredictions;
    finalizedCursorFrame_ = snapshot.numFinalizedFrames;
    scratches_ = snapshot.scratches;
    // Speakers present on both sides are restored in place, so shared pointers held by callers
    // keep referring to the timeline's own objects.
    for (const auto& [slot, saved] : snapshot.speakers)
        if (auto found = speakers_.find(slot); found != speakers_.end())
            found->second->restore(saved, preservingSpeakers);
    if (!preservingSpeakers)
        std::erase_if(speakers_, [&](const auto& entry) { return !snapshot.speakers.contains(entry.first); });
}

DiarizerTimeline::Snapshot DiarizerTimeline::takeSnapshot() const
{
    Lock lock(lock_);
    Snapshot snapshot;
    for (const auto& [slot, speaker] : speakers_)
        snapshot.speakers[slot] = speaker->snapshot();
    snapshot.finalizedPredictions = finalized_;
    snapshot.tentativePredictions = tentative_;
    snapshot.numFinalizedFrames = finalizedCursorFrame_;
    snapshot.scratches = scratches_;
    return snapshot;
}

// Picks the slot for addSpeaker and insertSpeaker. A requested slot only has to be in range and
// may be occupied; without a request the lowest free one is taken, so with 0 and 2 in use the
// result is 1.
std::optional<int64_t> DiarizerTimeline::chooseSlotUnlocked(std::optional<int64_t> slot) const
{
    if (!config_.storeSegments)
        return std::nullopt;
    if (slot)
        return *slot >= 0 && *slot < config_.numSpeakers ? slot : std::nullopt;
    for (int64_t candidate = 0; candidate < config_.numSpeakers; ++candidate)
        if (!speakers_.contains(candidate))
            return candidate;
    return std::nullopt;
}

std::shared_ptr<DiarizerSpeaker> DiarizerTimeline::addSpeaker(std::optional<std::string> name, std::optional<int64_t> slot)
{
    Lock lock(lock_);
    const auto chosen = chooseSlotUnlocked(slot);
    if (!chosen)
        return nullptr;
    // An occupied slot, possible only when the caller named it, keeps its speaker object and
    // segments and just gets the new name.
    auto& speaker = speakers_[*chosen];
    if (speaker)
        speaker->setName(std::move(name));
    else
        speaker = std::make_shared<DiarizerSpeaker>(*chosen, std::move(name));
    return speaker;
}

std::shared_ptr<DiarizerSpeaker> DiarizerTimeline::insertSpeaker(std::shared_ptr<DiarizerSpeaker> speaker,
    std::optional<int64_t> slot, bool inheritingOpenSegment)
{
    Lock lock(lock_);
    const auto chosen = chooseSlotUnlocked(slot);
    if (!chosen || !speaker)
        return nullptr;
    auto& scratch = scratches_[static_cast<size_t>(*chosen)];
    const auto previous = speakers_.find(*chosen);
    if (!inheritingOpenSegment) {
        // Forgets the slot's open run, so that speech begun before the insertion isn't credited to
        // the new speaker.
        scratch = SegmentScratch{};
    } else if (scratch.speaking && previous != speakers_.end() && previous->second != speaker) {
        const int64_t openStart = scratch.startFrame;
        // The open run may already have a segment in the old speaker. The last one starting at or
        // after the run's segment start is moved over, so that earlier segments stay with the old
        // speaker.
        const auto moved = previous->second->popLastWhere([openStart](const DiarizerSegment& segment) { return segment.startFrame >= openStart; });
        if (moved)
            speaker->append(*moved);
    }
    speaker->setIndex(*chosen);
    speakers_[*chosen] = speaker;
    return speaker;
}

std::shared_ptr<DiarizerSpeaker> DiarizerTimeline::removeSpeaker(int64_t slot, bool resettingScratch)
{
    Lock lock(lock_);
    if (!config_.storeSegments || slot < 0 || slot >= config_.numSpeakers)
        return nullptr;
    // If the scratch is kept instead, an open run goes on, and its next segment makes emitUnlocked
    // create a new speaker in this slot.
    if (resettingScratch)
        scratches_[static_cast<size_t>(slot)] = SegmentScratch{};
    const auto found = speakers_.find(slot);
    if (found == speakers_.end())
        return nullptr;
    // This copy keeps the object alive once erase drops the map's reference.
    auto speaker = found->second;
    speakers_.erase(found);
    return speaker;
}

float DiarizerTimeline::finalizedPrediction(int64_t speaker, int64_t frame) const
{
    Lock lock(lock_);
    // Trimming removes the oldest rows, so stored rows end at the cursor. With the cursor at 100
    // and 30 frames stored, the first is 70; frame 75 of speaker 1 out of 4 is then at 5 * 4 + 1 =
    // 21.
    const int64_t firstStored = finalizedCursorFrame_ - framesIn(finalized_.size());
    if (speaker < 0 || speaker >= config_.numSpeakers || frame < firstStored || frame >= finalizedCursorFrame_)
        return notStored;
    return finalized_[static_cast<size_t>((frame - firstStored) * config_.numSpeakers + speaker)];
}

float DiarizerTimeline::tentativePrediction(int64_t speaker, int64_t frame) const
{
    Lock lock(lock_);
    // Tentative rows begin at the cursor, so an already finalized frame gives a negative row and
    // is rejected.
    const int64_t row = frame - finalizedCursorFrame_;
    if (speaker < 0 || speaker >= config_.numSpeakers || row < 0 || row >= framesIn(tentative_.size()))
        return notStored;
    return tentative_[static_cast<size_t>(row * config_.numSpeakers + speaker)];
}

} // namespace zerrant
