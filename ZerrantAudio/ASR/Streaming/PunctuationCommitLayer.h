#pragma once

#include "ZerrantAudio/ASR/Streaming/CommitLayerUpdate.h"

#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/Task.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zerrant {

// Steadies a live transcript for display: text up to the last punctuation
// mark is committed (appended to the committed text, never changed again);
// the rest is ghost text, replaced by each update, and committed whole at the
// end of an utterance, on request, or after `debounceTimeout` seconds without
// updates when `commitOnTimeout` is set.
//
// update(text) takes the whole uncommitted tail: the earlier ghost text and
// what came after it. The layer does not compare it with what it committed,
// so a client following a growing transcript passes only the part after
// what it has already had committed.
//
// Thread-safe; operations run one at a time. The update callback runs under
// the layer's lock, in operation order (the timeout's commit included), and
// must not call the layer. Destroying the layer stops its timer.
class PunctuationCommitLayer {
public:
    using UpdateCallback = std::function<void(const CommitLayerUpdate&)>;

    // Marks are user-perceived characters (grapheme clusters). A negative or
    // NaN timeout counts as 0; an infinite one never commits.
    PunctuationCommitLayer(std::set<std::string> punctuationMarks, bool commitOnTimeout, double debounceTimeout,
        std::shared_ptr<platform::Clock> clock = platform::Clock::system());
    ~PunctuationCommitLayer();
    PunctuationCommitLayer(const PunctuationCommitLayer&) = delete;
    PunctuationCommitLayer& operator=(const PunctuationCommitLayer&) = delete;

    double debounceTimeout() const { return debounceTimeout_; }
    const std::set<std::string>& punctuationMarks() const { return punctuationMarks_; }
    bool commitOnTimeout() const { return commitOnTimeout_; }
    std::string committedText() const;
    std::string ghostText() const;
    std::chrono::system_clock::time_point lastUpdateTime() const;
    // Whether a quiet-period timer is waiting.
    bool hasPendingDebounce() const;
    uint64_t debounceGeneration() const;

    // Commits through the last mark and the white space after it (one space
    // when none follows), the rest becoming the ghost text; without a mark
    // the text replaces the ghost text and the quiet period starts again.
    CommitLayerUpdate update(const std::string& text);
    // Commit the ghost text (after a space unless the committed text ends in
    // white space); reported even when there was none.
    CommitLayerUpdate commitEndOfUtterance();
    CommitLayerUpdate forceCommit();
    // Empties both texts and reports an empty update.
    void reset();
    void setUpdateCallback(UpdateCallback callback);

private:
    // All under the lock.
    CommitLayerUpdate commitWith(CommitReason reason);
    void appendGhostToCommitted();
    CommitLayerUpdate report(std::optional<CommitReason> reason);
    void cancelDebounce();
    void scheduleDebounce();
    void commitGhost(CommitReason reason);
    // Outside the lock: waits for timers cancelled meanwhile.
    void joinRetiredTimers();

    const double debounceTimeout_;
    const std::set<std::string> punctuationMarks_;
    const bool commitOnTimeout_;
    const std::shared_ptr<platform::Clock> clock_;

    mutable std::mutex mutex_;
    std::string committedText_;
    std::string ghostText_;
    std::chrono::system_clock::time_point lastUpdateTime_;
    std::optional<platform::Task> debounceTask_;
    uint64_t debounceGeneration_ = 0;
    UpdateCallback updateCallback_;
    std::vector<platform::Task> retiredTimers_;
};

} // namespace zerrant
