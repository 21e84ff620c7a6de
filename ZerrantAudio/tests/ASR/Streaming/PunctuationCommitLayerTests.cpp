/*
 * Drives the punctuation commit layer through updates, forced commits, resets and timeouts, and
 * checks the split between committed text and ghost text. Layer builds the object under test on a
 * manual clock and hooks its callback to Reported, which stores the updates under a lock. Timeout
 * tests follow a fixed order: send text, wait until the timer sleeps on the clock, then advance
 * the clock. Commits made by the timer come from outside the test's own calls, so tests wait for
 * them through awaitCount instead of reading at once.
 */
#include "ZerrantAudio/ASR/Streaming/PunctuationCommitLayer.h"

#include "Platform/Concurrency/ManualClock.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zerrant {
namespace {

using namespace std::chrono_literals;

// The default set for Layer; a test row that expects a commit needs one of these three characters
// followed by the end of the text or a separate character.
const std::set<std::string> sentenceMarks{".", "?", "!"};

// The updates the callback received, in order; a test can wait for the next.
class Reported {
public:
    // The returned callback holds a pointer to this object, so the object must outlive the layer
    // it is given to and must not be moved.
    PunctuationCommitLayer::UpdateCallback callback()
    {
        return [this](const CommitLayerUpdate& update) {
            std::lock_guard lock(mutex_);
            updates_.push_back(update);
            changed_.notify_all();
        };
    }
    // The count starts at 1 and the update returned is the one at that position, not the latest.
    // There is no time limit: if the update never comes, the test hangs here.
    CommitLayerUpdate awaitCount(size_t count)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return updates_.size() >= count; });
        return updates_[count - 1];
    }
    // Returns a copy made under the lock, so the caller can read it while a timer may still be
    // adding updates.
    std::vector<CommitLayerUpdate> all() const
    {
        std::lock_guard lock(mutex_);
        return updates_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<CommitLayerUpdate> updates_;
};

// The order of the members matters. The clock is created before the layer that takes it, and on
// destruction the layer goes first, while the clock and the list its callback writes to still
// exist.
struct Layer {
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    Reported reported;
    std::unique_ptr<PunctuationCommitLayer> layer;

    explicit Layer(bool commitOnTimeout = true, double timeout = 2.0, std::set<std::string> marks = sentenceMarks)
        : layer(std::make_unique<PunctuationCommitLayer>(std::move(marks), commitOnTimeout, timeout, clock))
    {
        layer->setUpdateCallback(reported.callback());
    }
};

TEST(PunctuationCommitLayer, UpdatesCommitThroughTheLastMarkAndItsWhiteSpace)
{
    using Reason = std::optional<CommitReason>;
    const struct {
        const char* name;
        std::vector<std::string> updates; // all but the last set the scene
        std::string committed;
        std::string ghost;
        std::string total;
        Reason reason;
        bool timer;
    } cases[] = {
        {"a sentence and two words", {"Hello there. How are"}, "Hello there. ", "How are", "Hello there. How are",
            CommitReason::punctuation("."), false},
        {"a mark at the very end gets a space", {"Is it done?"}, "Is it done? ", "", "Is it done? ",
            CommitReason::punctuation("?"), false},
        {"only the last mark counts", {"A. B. C"}, "A. B. ", "C", "A. B. C", CommitReason::punctuation("."), false},
        {"spaces and a line break stay the separator", {"Stop!  \nGo on"}, "Stop!  \n", "Go on", "Stop!  \nGo on",
            CommitReason::punctuation("!"), false},
        {"no-break and ideographic spaces are white space", {"Yes.\u00a0\u3000next"}, "Yes.\u00a0\u3000", "next",
            "Yes.\u00a0\u3000next", CommitReason::punctuation("."), false},
        {"text without a mark replaces the ghost", {"first words", "other words"}, "", "other words", "other words",
            std::nullopt, true},
        {"an empty text empties the ghost", {"some words", ""}, "", "", "", std::nullopt, true},
        {"committed text and a new ghost touch", {"Done.", "and then"}, "Done. ", "and then", "Done. and then",
            std::nullopt, true},
        {"a mark is compared as a whole character", {"e\u0301. next", "x.\u0301 y"}, "e\u0301. ", "x.\u0301 y",
            "e\u0301. x.\u0301 y", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layer layer;
        CommitLayerUpdate last;
        for (const auto& text : c.updates)
            last = layer.layer->update(text);
        EXPECT_EQ(last.committedText, c.committed);
        EXPECT_EQ(last.ghostText, c.ghost);
        EXPECT_EQ(last.totalText, c.total);
        EXPECT_EQ(last.lastCommitReason, c.reason);
        EXPECT_EQ(layer.layer->hasPendingDebounce(), c.timer);
        // What update() returns and what the callback receives must be the same, with exactly one
        // report per update, whether or not anything was committed.
        EXPECT_EQ(layer.reported.all().back(), last);
        EXPECT_EQ(layer.reported.all().size(), c.updates.size());
    }
}

TEST(PunctuationCommitLayer, CommitsAppendTheGhostAfterASpaceAndAlwaysReport)
{
    // Steps are updates; "<commit>" forces a commit before the last step.
    const struct {
        // Row one, traced: "alone" is forced into the committed text, "x" becomes the ghost, and
        // the final commit joins them with one space as "alone x". After "Done.\n" no space is
        // added, because the line break already separates the two. With no steps at all, the
        // commit still has to report an update.
        const char* name;
        std::vector<std::string> steps;
        bool endOfUtterance;
        std::string committed;
    } cases[] = {
        {"committed text ending in a letter", {"alone", "<commit>", "x"}, false, "alone x"},
        {"committed text ending in white space", {"Done.\n", "next"}, true, "Done.\nnext"},
        {"nothing committed yet", {"alone"}, true, "alone"},
        {"no ghost text", {"Done."}, false, "Done. "},
        {"nothing at all", {}, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layer layer;
        for (const auto& step : c.steps) {
            if (step == "<commit>")
                layer.layer->forceCommit();
            else
                layer.layer->update(step);
        }
        // The two commits are expected to give the same text and to differ only in the reason they
        // report.
        const auto update = c.endOfUtterance ? layer.layer->commitEndOfUtterance() : layer.layer->forceCommit();
        EXPECT_EQ(update.committedText, c.committed);
        EXPECT_EQ(update.ghostText, "");
        EXPECT_EQ(update.totalText, c.committed);
        EXPECT_EQ(update.lastCommitReason, c.endOfUtterance ? CommitReason::endOfUtterance() : CommitReason::manualCommit());
        EXPECT_EQ(layer.reported.all().back(), update);
        EXPECT_FALSE(layer.layer->hasPendingDebounce());
    }
}

TEST(PunctuationCommitLayer, ResetReportsAnEmptyUpdateWithoutAReason)
{
    Layer layer;
    layer.layer->update("One. two");
    layer.layer->reset();
    // The last report must come from reset() itself; the one before it, from the update, still
    // carried "One. " and a reason.
    const auto update = layer.reported.all().back();
    EXPECT_EQ(update.committedText, "");
    EXPECT_EQ(update.ghostText, "");
    EXPECT_EQ(update.totalText, "");
    EXPECT_FALSE(update.lastCommitReason);
    EXPECT_EQ(layer.layer->committedText(), "");
}

TEST(PunctuationCommitLayer, TheGhostIsCommittedExactlyAtTheTimeout)
{
    Layer layer;
    layer.layer->update("Start. still talking");
    // The first update commits "Start. " and so starts no timer. This one has no mark, replaces
    // the ghost, and starts the 2 s timer that the test measures.
    layer.layer->update("still talking here");
    // Without this wait the clock could be advanced before the timer has begun to sleep, and its
    // deadline would then be counted from a later time.
    ASSERT_TRUE(layer.clock->waitForSleepers(1));
    layer.clock->advance(1999ms);
    EXPECT_EQ(layer.layer->ghostText(), "still talking here");
    // At 1999 ms the timer must still be asleep; the next millisecond completes the 2000 ms.
    EXPECT_EQ(layer.clock->sleepers(), 1);
    layer.clock->advance(1ms);
    // Two reports came from the updates, so the third is the timer's. Waiting is needed because
    // advancing the clock only wakes the timer and does not show that its commit is done.
    const auto update = layer.reported.awaitCount(3);
    EXPECT_EQ(update.committedText, "Start. still talking here");
    EXPECT_EQ(update.ghostText, "");
    EXPECT_EQ(update.totalText, "Start. still talking here");
    EXPECT_EQ(update.lastCommitReason, CommitReason::debounceTimeout());
    EXPECT_EQ(layer.layer->ghostText(), "");
}

TEST(PunctuationCommitLayer, AnythingWithinTheQuietPeriodPreventsTheTimeoutCommit)
{
    const struct {
        const char* name;
        std::function<void(PunctuationCommitLayer&)> act;
        std::string committed;
    } cases[] = {
        {"an update without a mark", [](PunctuationCommitLayer& layer) { layer.update("words again"); }, ""},
        {"an update with a mark", [](PunctuationCommitLayer& layer) { layer.update("words. again"); }, "words. "},
        {"a forced commit", [](PunctuationCommitLayer& layer) { layer.forceCommit(); }, "words"},
        {"an end of utterance", [](PunctuationCommitLayer& layer) { layer.commitEndOfUtterance(); }, "words"},
        {"a reset", [](PunctuationCommitLayer& layer) { layer.reset(); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layer layer;
        layer.layer->update("words");
        ASSERT_TRUE(layer.clock->waitForSleepers(1));
        // The first timer is due at 2000 ms. The action comes at 1500 ms and the clock ends at
        // 2500 ms, so an uncancelled timer would fire. The timer started by "words again" is due
        // at 3500 ms and stays asleep.
        layer.clock->advance(1500ms);
        c.act(*layer.layer);
        // Counted after the action, since the action reports an update of its own; any later
        // growth could come only from a timer.
        const auto before = layer.reported.all().size();
        // Past the first timeout; a new timer of the update without a mark
        // sleeps on to its own deadline.
        layer.clock->advance(1000ms);
        EXPECT_EQ(layer.layer->committedText(), c.committed);
        EXPECT_EQ(layer.reported.all().size(), before);
    }
}

TEST(PunctuationCommitLayer, ATimerThatWokeButLostTheRaceCommitsNothing)
{
    Layer layer;
    std::mutex gate;
    std::condition_variable opened;
    bool entered = false;
    bool release = false;
    size_t calls = 0;
    // The callback of the update below holds the layer's lock while the
    // timer wakes and queues for it.
    layer.layer->setUpdateCallback([&](const CommitLayerUpdate&) {
        // Waiting on the condition below gives up the gate but not the layer's lock, so the test
        // can set release while the layer stays busy.
        std::unique_lock lock(gate);
        // Call 1 is the update "first" and passes straight through. Call 2, from "second.", is the
        // one held open.
        if (++calls != 2)
            return;
        entered = true;
        opened.notify_all();
        opened.wait(lock, [&] { return release; });
    });
    layer.layer->update("first");
    ASSERT_TRUE(layer.clock->waitForSleepers(1));
    // Needs a thread of its own, because update() does not return until the callback is released.
    std::thread updater([&] { layer.layer->update("second."); });
    {
        std::unique_lock lock(gate);
        opened.wait(lock, [&] { return entered; });
    }
    // Well past the 2 s timeout, so the timer wakes while the second update is still in progress
    // and has to wait its turn.
    layer.clock->advance(5s);
    {
        std::lock_guard lock(gate);
        release = true;
        opened.notify_all();
    }
    updater.join();
    EXPECT_EQ(layer.layer->committedText(), "second. ");
    // A third call would mean that the timer had committed on top of the update it lost to.
    EXPECT_EQ(calls, 2u);
}

TEST(PunctuationCommitLayer, TimeoutsThatCannotCommitStartNoTimer)
{
    const struct {
        const char* name;
        bool commitOnTimeout;
        double timeout;
        bool commits;
    } cases[] = {
        {"commitOnTimeout off", false, 2.0, false},
        {"infinite", true, std::numeric_limits<double>::infinity(), false},
        {"negative counts as 0", true, -3.0, true},
        {"NaN counts as 0", true, std::numeric_limits<double>::quiet_NaN(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layer layer(c.commitOnTimeout, c.timeout);
        layer.layer->update("words");
        // A timeout of 0 is due at once, so these rows commit without the clock being moved:
        // report 1 is the update, report 2 the timer. The other rows must leave the ghost alone
        // even after 1000 hours.
        if (c.commits) {
            EXPECT_EQ(layer.layer->debounceTimeout(), 0.0);
            EXPECT_EQ(layer.reported.awaitCount(2).lastCommitReason, CommitReason::debounceTimeout());
        } else {
            EXPECT_FALSE(layer.layer->hasPendingDebounce());
            layer.clock->advance(std::chrono::hours(1000));
            EXPECT_EQ(layer.layer->ghostText(), "words");
        }
    }
}

TEST(PunctuationCommitLayer, DestroyingTheLayerStopsItsPendingTimer)
{
    Layer layer;
    layer.layer->update("pending");
    ASSERT_TRUE(layer.clock->waitForSleepers(1));
    // This resets the unique_ptr and destroys the layer; it is not the layer's own reset(). The
    // sleeper must be gone as soon as the destructor returns, and the pending text must not be
    // reported as a commit.
    layer.layer.reset();
    EXPECT_EQ(layer.clock->sleepers(), 0);
    EXPECT_EQ(layer.reported.all().size(), 1u);
}

TEST(PunctuationCommitLayer, AGrowingTranscriptFedByItsUncommittedTailIsCommittedOnce)
{
    const std::string transcript = "We met at noon. The plan changed! Did it work? Mostly it did";
    Layer layer;
    std::string committed;
    // Lengths run 1, 4, 7 and so on up to 58, while the transcript has 60 characters; the update
    // after the loop supplies the final two.
    for (size_t length = 1; length <= transcript.size(); length += 3) {
        const std::string sofar = transcript.substr(0, std::min(length, transcript.size()));
        // The client passes what follows the committed text, white space
        // after a mark included in what was committed.
        const std::string tail = sofar.size() > committed.size() ? sofar.substr(committed.size()) : "";
        // At length 46 the text ends in "?" and the layer adds a space, so 47 characters are
        // committed, one more than were heard. The size test above keeps substr from starting past
        // the end in such a state. The added space is the one the transcript has next, so the
        // offsets still match.
        committed = layer.layer->update(tail).committedText;
    }
    const auto last = transcript.substr(committed.size());
    layer.layer->update(last);
    const auto final = layer.layer->commitEndOfUtterance();
    EXPECT_EQ(final.committedText, transcript);
    EXPECT_EQ(final.lastCommitReason, CommitReason::endOfUtterance());
}

} // namespace
} // namespace zerrant
