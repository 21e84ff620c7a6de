/*
 * Splits a growing transcript into text that is fixed and text that may still change, and reports
 * the result after each operation. update() either commits through the last mark or stores the
 * ghost text and arms a timer; the timer and the explicit commits move the ghost text over through
 * appendGhostToCommitted() and then report(). The texts, the timer and its generation are shared
 * under one mutex. Cancelled timers are set aside under that mutex and joined after it is
 * released, since a timer may need it to finish.
 */
#include "ZerrantAudio/ASR/Streaming/PunctuationCommitLayer.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Text/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zerrant {

namespace {

// Beyond this a sleep no longer fits the clock's duration: never.
constexpr double longestTimeout = 9.0e9;

// Infinity passes through unchanged; scheduleDebounce() then starts no timer for it.
double usableTimeout(double seconds)
{
    if (std::isnan(seconds) || seconds < 0)
        return 0;
    return seconds;
}

bool isWhiteSpaceCharacter(const std::string& character)
{
    const auto points = platform::codePoints(character);
    // The test for emptiness is needed because all_of is true for an empty range. A cluster counts
    // when all its code points are white space, as in CR LF, but not a space carrying a combining
    // accent.
    return !points.empty() && std::all_of(points.begin(), points.end(), [](char32_t c) { return platform::isWhiteSpace(c); });
}

bool endsInWhiteSpace(const std::string& text)
{
    const auto characters = platform::characters(text);
    return !characters.empty() && isWhiteSpaceCharacter(characters.back());
}

std::string joined(const std::vector<std::string>& characters, size_t from, size_t to)
{
    std::string text;
    for (size_t i = from; i < to; ++i)
        text += characters[i];
    return text;
}

} // namespace

// clock_ is declared before lastUpdateTime_ and so is initialised first; the first timestamp
// relies on that order.
PunctuationCommitLayer::PunctuationCommitLayer(std::set<std::string> punctuationMarks, bool commitOnTimeout,
    double debounceTimeout, std::shared_ptr<platform::Clock> clock)
    : debounceTimeout_(usableTimeout(debounceTimeout))
    , punctuationMarks_(std::move(punctuationMarks))
    , commitOnTimeout_(commitOnTimeout)
    , clock_(clock ? std::move(clock) : platform::Clock::system())
    , lastUpdateTime_(clock_->wallNow())
{
}

PunctuationCommitLayer::~PunctuationCommitLayer()
{
    {
        std::lock_guard lock(mutex_);
        cancelDebounce();
    }
    // The timer's function holds `this`, so it has to end before the members are destroyed.
    joinRetiredTimers();
}

std::string PunctuationCommitLayer::committedText() const
{
    std::lock_guard lock(mutex_);
    return committedText_;
}

std::string PunctuationCommitLayer::ghostText() const
{
    std::lock_guard lock(mutex_);
    return ghostText_;
}

std::chrono::system_clock::time_point PunctuationCommitLayer::lastUpdateTime() const
{
    std::lock_guard lock(mutex_);
    return lastUpdateTime_;
}

bool PunctuationCommitLayer::hasPendingDebounce() const
{
    std::lock_guard lock(mutex_);
    // A timer that has run to its end stays stored until the next cancel, so its presence alone
    // does not mean that one is waiting.
    return debounceTask_ && !debounceTask_->isFinished();
}

uint64_t PunctuationCommitLayer::debounceGeneration() const
{
    std::lock_guard lock(mutex_);
    return debounceGeneration_;
}

void PunctuationCommitLayer::setUpdateCallback(UpdateCallback callback)
{
    std::lock_guard lock(mutex_);
    updateCallback_ = std::move(callback);
}

CommitLayerUpdate PunctuationCommitLayer::update(const std::string& text)
{
    CommitLayerUpdate result;
    {
        std::lock_guard lock(mutex_);
        cancelDebounce();
        lastUpdateTime_ = clock_->wallNow();
        const auto characters = platform::characters(text);
        std::optional<size_t> mark;
        // Counts down with the decrement inside the test, so the unsigned index stops after 0 and
        // an empty text is never indexed.
        for (size_t i = characters.size(); i-- > 0;) {
            if (punctuationMarks_.contains(characters[i])) {
                mark = i;
                break;
            }
        }
        if (mark) {
            // With "." as a mark, "Yes.  And" has its mark at 3 and rest at 6: "Yes.  " is
            // committed and "And" becomes the ghost text. "Yes.And" commits "Yes. " with the added
            // space.
            size_t rest = *mark + 1;
            while (rest < characters.size() && isWhiteSpaceCharacter(characters[rest]))
                ++rest;
            std::string separator = joined(characters, *mark + 1, rest);
            if (separator.empty())
                separator = " ";
            committedText_ += joined(characters, 0, *mark + 1) + separator;
            ghostText_ = joined(characters, rest, characters.size());
            result = report(CommitReason::punctuation(characters[*mark]));
        } else {
            ghostText_ = text;
            scheduleDebounce();
            result = report(std::nullopt);
        }
    }
    joinRetiredTimers();
    return result;
}

CommitLayerUpdate PunctuationCommitLayer::commitEndOfUtterance()
{
    CommitLayerUpdate result;
    {
        std::lock_guard lock(mutex_);
        result = commitWith(CommitReason::endOfUtterance());
    }
    joinRetiredTimers();
    return result;
}

CommitLayerUpdate PunctuationCommitLayer::forceCommit()
{
    CommitLayerUpdate result;
    {
        std::lock_guard lock(mutex_);
        result = commitWith(CommitReason::manualCommit());
    }
    joinRetiredTimers();
    return result;
}

void PunctuationCommitLayer::reset()
{
    {
        std::lock_guard lock(mutex_);
        cancelDebounce();
        committedText_.clear();
        ghostText_.clear();
        lastUpdateTime_ = clock_->wallNow();
        report(std::nullopt);
    }
    joinRetiredTimers();
}

CommitLayerUpdate PunctuationCommitLayer::commitWith(CommitReason reason)
{
    cancelDebounce();
    lastUpdateTime_ = clock_->wallNow();
    appendGhostToCommitted();
    return report(std::move(reason));
}

void PunctuationCommitLayer::appendGhostToCommitted()
{
    if (ghostText_.empty())
        return;
    // Committed "Yes" and ghost "no" give "Yes no", while "Yes. " and "And" give "Yes. And"
    // without a second space.
    if (!committedText_.empty() && !endsInWhiteSpace(committedText_))
        committedText_ += ' ';
    committedText_ += ghostText_;
    ghostText_.clear();
}

CommitLayerUpdate PunctuationCommitLayer::report(std::optional<CommitReason> reason)
{
    CommitLayerUpdate update;
    update.committedText = committedText_;
    update.ghostText = ghostText_;
    update.totalText = committedText_ + ghostText_;
    update.lastCommitReason = std::move(reason);
    update.timestamp = clock_->wallNow();
    // The texts have already changed here, so an exception from the callback does not undo the
    // commit.
    if (updateCallback_)
        updateCallback_(update);
    return update;
}

void PunctuationCommitLayer::cancelDebounce()
{
    if (debounceTask_) {
        debounceTask_->cancel();
        // Joined once the lock is released: the timer may be waiting for it.
        retiredTimers_.push_back(std::move(*debounceTask_));
        debounceTask_.reset();
    }
    // Moved on even when no timer is stored, so a timer that is past its sleep but still waiting
    // for the lock finds its number outdated.
    ++debounceGeneration_;
}

void PunctuationCommitLayer::scheduleDebounce()
{
    // update() has cancelled already, so an update without a mark moves the generation on by two.
    // A timer armed at 7 that gets the lock after the next such update sees 9 and commits nothing.
    cancelDebounce();
    const uint64_t generation = debounceGeneration_;
    // A timer that could never commit is not started.
    if (!commitOnTimeout_ || debounceTimeout_ >= longestTimeout)
        return;
    // Computed before the task starts, so a slow start does not lengthen the quiet period. The
    // limit tested above keeps the conversion to the clock's duration in range.
    const auto deadline = clock_->now()
        + std::chrono::duration_cast<platform::Clock::Duration>(std::chrono::duration<double>(debounceTimeout_));
    debounceTask_.emplace(
        [this, generation, deadline] {
            try {
                clock_->sleepUntil(deadline);
            } catch (const platform::CancellationError&) {
                return;
            }
            // The cancellation may arrive after the sleep has ended, when it no longer throws
            // there.
            if (platform::isCancelled())
                return;
            std::lock_guard lock(mutex_);
            // A later update, commit or reset has moved the generation on.
            if (debounceGeneration_ == generation)
                commitGhost(CommitReason::debounceTimeout());
        },
        "CommitDebounce");
}

// Runs on the timer itself, so unlike commitWith() it neither cancels the timer nor touches
// lastUpdateTime_, and it reports nothing when there is no ghost text.
void PunctuationCommitLayer::commitGhost(CommitReason reason)
{
    if (ghostText_.empty())
        return;
    appendGhostToCommitted();
    report(std::move(reason));
}

void PunctuationCommitLayer::joinRetiredTimers()
{
    std::vector<platform::Task> retired;
    {
        std::lock_guard lock(mutex_);
        // Taking the whole list under the lock gives each timer to one caller, so no two threads
        // join the same one.
        retired.swap(retiredTimers_);
    }
    for (auto& timer : retired)
        timer.join();
}

} // namespace zerrant
