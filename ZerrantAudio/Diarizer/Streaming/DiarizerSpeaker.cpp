/*
 * Keeps one speaker's name and its two segment lists behind a single mutex. Segments arrive in
 * either list, and finalizeSegments() moves the tentative ones over to the finalized ones. The
 * list getters hand out copies, so a reader's result does not change when another thread adds or
 * removes segments. The index is atomic and can be set without the mutex. The mutex is not
 * recursive, so code that already holds it uses the helpers that take no lock.
 */
#include "ZerrantAudio/Diarizer/Streaming/DiarizerSpeaker.h"

namespace zerrant {

namespace {

using Lock = std::lock_guard<std::mutex>;

// Adds up the lengths segment by segment, so frames shared by overlapping segments count more than
// once.
float durationOf(const std::vector<DiarizerSegment>& segments)
{
    float total = 0;
    for (const auto& segment : segments)
        total += segment.duration();
    return total;
}

int64_t framesOf(const std::vector<DiarizerSegment>& segments)
{
    int64_t total = 0;
    for (const auto& segment : segments)
        total += segment.frameCount();
    return total;
}

// Takes the lock as already held by the caller. The element is moved out first because pop_back
// destroys it.
std::optional<DiarizerSegment> popBack(std::vector<DiarizerSegment>& segments)
{
    if (segments.empty())
        return std::nullopt;
    DiarizerSegment last = std::move(segments.back());
    segments.pop_back();
    return last;
}

} // namespace

DiarizerSpeaker::DiarizerSpeaker(int64_t index, std::optional<std::string> name, platform::Uuid id)
    : id_(id)
    , name_(std::move(name))
    , index_(index)
{
}

DiarizerSpeaker::DiarizerSpeaker(const Snapshot& snapshot)
    : id_(platform::Uuid::random())
    , name_(snapshot.name)
    , index_(snapshot.index)
    , finalized_(snapshot.finalizedSegments)
    , tentative_(snapshot.tentativeSegments)
{
}

std::optional<std::string> DiarizerSpeaker::name() const
{
    Lock lock(lock_);
    return name_;
}

void DiarizerSpeaker::setName(std::optional<std::string> name)
{
    Lock lock(lock_);
    name_ = std::move(name);
}

// Reads the name directly, since calling name() here would lock the mutex a second time.
std::string DiarizerSpeaker::displayName() const
{
    Lock lock(lock_);
    return name_ ? *name_ : "Speaker " + std::to_string(index_.load());
}

std::vector<DiarizerSegment> DiarizerSpeaker::finalizedSegments() const
{
    Lock lock(lock_);
    return finalized_;
}

std::vector<DiarizerSegment> DiarizerSpeaker::tentativeSegments() const
{
    Lock lock(lock_);
    return tentative_;
}

void DiarizerSpeaker::setFinalizedSegments(std::vector<DiarizerSegment> segments)
{
    Lock lock(lock_);
    finalized_ = std::move(segments);
}

void DiarizerSpeaker::setTentativeSegments(std::vector<DiarizerSegment> segments)
{
    Lock lock(lock_);
    tentative_ = std::move(segments);
}

// The callback runs with the lock held and must not call this speaker's locking members, which
// would lock the same mutex again. If it throws, the lock is released but changes already made to
// the list stay.
void DiarizerSpeaker::modifyFinalizedSegments(const std::function<void(std::vector<DiarizerSegment>&)>& change)
{
    Lock lock(lock_);
    change(finalized_);
}

void DiarizerSpeaker::modifyTentativeSegments(const std::function<void(std::vector<DiarizerSegment>&)>& change)
{
    Lock lock(lock_);
    change(tentative_);
}

bool DiarizerSpeaker::hasSegments() const
{
    Lock lock(lock_);
    return !finalized_.empty() || !tentative_.empty();
}

int64_t DiarizerSpeaker::segmentCount() const
{
    Lock lock(lock_);
    return static_cast<int64_t>(finalized_.size() + tentative_.size());
}

int64_t DiarizerSpeaker::finalizedSegmentCount() const
{
    Lock lock(lock_);
    return static_cast<int64_t>(finalized_.size());
}

int64_t DiarizerSpeaker::tentativeSegmentCount() const
{
    Lock lock(lock_);
    return static_cast<int64_t>(tentative_.size());
}

// The caller must hold lock_. An empty speaker gives nothing.
std::optional<DiarizerSegment> DiarizerSpeaker::lastSegmentUnlocked() const
{
    if (!tentative_.empty())
        return tentative_.back();
    if (!finalized_.empty())
        return finalized_.back();
    return std::nullopt;
}

std::optional<DiarizerSegment> DiarizerSpeaker::lastSegment() const
{
    Lock lock(lock_);
    return lastSegmentUnlocked();
}

float DiarizerSpeaker::speechDuration() const
{
    Lock lock(lock_);
    // Both sums are taken under one lock. Adding the results of the two public getters instead
    // could miss or double count segments if finalizeSegments() ran between them.
    return durationOf(finalized_) + durationOf(tentative_);
}

float DiarizerSpeaker::finalizedSpeechDuration() const
{
    Lock lock(lock_);
    return durationOf(finalized_);
}

float DiarizerSpeaker::tentativeSpeechDuration() const
{
    Lock lock(lock_);
    return durationOf(tentative_);
}

int64_t DiarizerSpeaker::speechFrameCount() const
{
    Lock lock(lock_);
    return framesOf(finalized_) + framesOf(tentative_);
}

int64_t DiarizerSpeaker::finalizedFrameCount() const
{
    Lock lock(lock_);
    return framesOf(finalized_);
}

int64_t DiarizerSpeaker::tentativeFrameCount() const
{
    Lock lock(lock_);
    return framesOf(tentative_);
}

void DiarizerSpeaker::finalizeSegments()
{
    Lock lock(lock_);
    // Copying comes before clearing, so the tentative segments are still in place if the insert
    // runs out of memory.
    finalized_.insert(finalized_.end(), tentative_.begin(), tentative_.end());
    tentative_.clear();
}

void DiarizerSpeaker::clearSegments()
{
    Lock lock(lock_);
    finalized_.clear();
    tentative_.clear();
}

// The id stays as it is, unlike in the constructor that takes a snapshot, so the speaker keeps its
// identity while its contents are replaced.
void DiarizerSpeaker::restore(const Snapshot& snapshot, bool keepingName)
{
    Lock lock(lock_);
    // Stored under the lock so that a concurrent snapshot() cannot pair the new index with the old
    // segments.
    index_.store(snapshot.index);
    finalized_ = snapshot.finalizedSegments;
    tentative_ = snapshot.tentativeSegments;
    if (!keepingName)
        name_ = snapshot.name;
}

DiarizerSpeaker::Snapshot DiarizerSpeaker::snapshot() const
{
    Lock lock(lock_);
    return Snapshot{name_, index_.load(), finalized_, tentative_};
}

void DiarizerSpeaker::clearTentativeSegments(bool keepingCapacity)
{
    Lock lock(lock_);
    // clear() keeps the allocation for the next tentative segments; swapping with an empty vector
    // gives the memory up.
    if (keepingCapacity)
        tentative_.clear();
    else
        std::vector<DiarizerSegment>().swap(tentative_);
}

void DiarizerSpeaker::appendTentative(DiarizerSegment segment)
{
    Lock lock(lock_);
    tentative_.push_back(std::move(segment));
}

void DiarizerSpeaker::appendFinalized(DiarizerSegment segment)
{
    Lock lock(lock_);
    finalized_.push_back(std::move(segment));
}

void DiarizerSpeaker::append(DiarizerSegment segment)
{
    Lock lock(lock_);
    (segment.isFinalized ? finalized_ : tentative_).push_back(std::move(segment));
}

std::optional<DiarizerSegment> DiarizerSpeaker::popLastTentative()
{
    Lock lock(lock_);
    return popBack(tentative_);
}

std::optional<DiarizerSegment> DiarizerSpeaker::popLastFinalized()
{
    Lock lock(lock_);
    return popBack(finalized_);
}

std::optional<DiarizerSegment> DiarizerSpeaker::popLast(bool finalized)
{
    Lock lock(lock_);
    // Looks only in the chosen list: with no tentative segments, popLast(false) gives nothing,
    // while popLast() goes on to the finalized ones.
    return popBack(finalized ? finalized_ : tentative_);
}

std::optional<DiarizerSegment> DiarizerSpeaker::popLast()
{
    Lock lock(lock_);
    return popBack(tentative_.empty() ? finalized_ : tentative_);
}

std::optional<DiarizerSegment> DiarizerSpeaker::popLastWhere(const std::function<bool(const DiarizerSegment&)>& predicate)
{
    Lock lock(lock_);
    // The predicate gets a copy and runs under the lock, so it must not call back into this
    // speaker's locking members.
    const auto last = lastSegmentUnlocked();
    if (!last || !predicate(*last))
        return std::nullopt;
    // Chooses the list by the same rule as lastSegmentUnlocked(). With the lock held throughout,
    // the segment removed is the one the predicate accepted.
    return popBack(tentative_.empty() ? finalized_ : tentative_);
}

} // namespace zerrant
