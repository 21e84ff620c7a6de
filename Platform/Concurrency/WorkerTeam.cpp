#include "Platform/Concurrency/WorkerTeam.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace platform {

namespace {

// About 30-60 µs of pauses: longer than a phase of a decoder step or the gap
// between two steps, short enough that a sleeping team costs nothing.
constexpr int kSpins = 2000;
// The most members a job can have.
constexpr int kMostMembers = 255;

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Waits until `word` no longer holds `seen`, spinning first. `sleepers`
// counts the threads that may be asleep on it, so that a change only pays
// for a wake-up when someone sleeps (both sides use sequentially consistent
// operations: either the changer sees the sleeper, or the sleeper the change).
void waitForChange(const std::atomic<uint32_t>& word, uint32_t seen, std::atomic<int>& sleepers)
{
    for (int i = 0; i < kSpins; ++i) {
        if (word.load(std::memory_order_acquire) != seen)
            return;
        relax();
    }
    sleepers.fetch_add(1);
    while (word.load() == seen)
        word.wait(seen);
    sleepers.fetch_sub(1);
}

void announce(std::atomic<uint32_t>& word, uint32_t value, std::atomic<int>& sleepers)
{
    word.store(value);
    if (sleepers.load() > 0)
        word.notify_all();
}

// Who takes part in the current job, in one word so that joining is one
// compare-and-swap: the threads in (low byte, the caller included), the most
// it takes (next byte), and whether the caller has closed it.
constexpr uint32_t kInMask = 0xff;
constexpr uint32_t kClosed = 1u << 16;
constexpr uint32_t entryOf(int in, int most) { return static_cast<uint32_t>(in) | static_cast<uint32_t>(most) << 8; }

thread_local bool insideJob = false;

struct alignas(64) PhaseCounters {
    std::atomic<int64_t> claimed{0};
    std::atomic<int64_t> done{0};
};

} // namespace

struct WorkerTeam::State {
    mutable std::mutex running; // held by the caller whose job the team runs
    std::vector<std::thread> threads;
    std::atomic<int> threadCount{0};
    std::atomic<bool> stopping{false};
    std::atomic<uint32_t> jobs{0}; // changes when a job is published
    std::atomic<int> idleSleepers{0};

    // The current job: written by its caller before it opens `entry`, read
    // by a thread only once it has joined, so never while they change.
    std::atomic<uint32_t> entry{kClosed};
    const Work* work = nullptr;
    std::span<const int64_t> items;
    std::vector<PhaseCounters> counters;
    std::atomic<uint32_t> phase{0}; // the phase whose items are being claimed
    std::atomic<int> phaseSleepers{0};
    std::atomic<uint32_t> left{0}; // threads of the job that have left it
    std::atomic<int> leftSleepers{0};

    void serve()
    {
        insideJob = true;
        uint32_t seen = 0;
        for (;;) {
            waitForChange(jobs, seen, idleSleepers);
            seen = jobs.load();
            if (stopping.load())
                return;
            const int slot = join();
            if (slot < 0)
                continue;
            take(slot);
            // The caller waits for this before the job's memory goes.
            left.fetch_add(1);
            if (leftSleepers.load() > 0)
                left.notify_all();
        }
    }

    // A slot in the open job, or -1 when it is closed or full.
    int join()
    {
        uint32_t current = entry.load();
        for (;;) {
            const int in = static_cast<int>(current & kInMask), most = static_cast<int>(current >> 8 & 0xff);
            if ((current & kClosed) || in >= most)
                return -1;
            if (entry.compare_exchange_weak(current, current + 1))
                return in;
        }
    }

    // Claims and does items phase by phase until the job's last phase is out of items.
    void take(int slot) noexcept
    {
        const auto phases = static_cast<uint32_t>(items.size());
        for (uint32_t p = 0; p < phases; ++p) {
            for (uint32_t now = phase.load(std::memory_order_acquire); now < p; now = phase.load(std::memory_order_acquire))
                waitForChange(phase, now, phaseSleepers);
            PhaseCounters& counter = counters[p];
            const int64_t count = items[p];
            for (int64_t item = counter.claimed.fetch_add(1); item < count; item = counter.claimed.fetch_add(1)) {
                (*work)(static_cast<int>(p), item, slot);
                if (counter.done.fetch_add(1, std::memory_order_acq_rel) == count - 1)
                    announce(phase, p + 1, phaseSleepers);
            }
        }
    }
};

WorkerTeam::WorkerTeam()
    : state_(std::make_unique<State>())
{
}

WorkerTeam::~WorkerTeam()
{
    std::lock_guard lock(state_->running);
    state_->stopping.store(true);
    announce(state_->jobs, state_->jobs.load() + 1, state_->idleSleepers);
    for (auto& thread : state_->threads)
        thread.join();
}

int WorkerTeam::size() const { return 1 + state_->threadCount.load(); }

void WorkerTeam::run(int members, std::span<const int64_t> itemsPerPhase, const Work& work)
{
    for (const int64_t count : itemsPerPhase)
        if (count < 1)
            throw std::invalid_argument("A phase of a team's job needs an item, not " + std::to_string(count));
    State& s = *state_;
    members = std::min(members, kMostMembers);
    std::unique_lock lock(s.running, std::defer_lock);
    if (members <= 1 || insideJob || !lock.try_lock()) {
        for (size_t p = 0; p < itemsPerPhase.size(); ++p)
            for (int64_t item = 0; item < itemsPerPhase[p]; ++item)
                work(static_cast<int>(p), item, 0);
        return;
    }
    while (static_cast<int>(s.threads.size()) < members - 1) {
        s.threads.emplace_back([&s] { s.serve(); });
        s.threadCount.store(static_cast<int>(s.threads.size()));
    }
    s.work = &work;
    s.items = itemsPerPhase;
    s.counters = std::vector<PhaseCounters>(itemsPerPhase.size());
    s.phase.store(0);
    s.left.store(0);
    s.entry.store(entryOf(1, members)); // opens the job, the caller in it
    announce(s.jobs, s.jobs.load() + 1, s.idleSleepers);

    insideJob = true;
    s.take(0);
    insideJob = false;
    const auto phases = static_cast<uint32_t>(itemsPerPhase.size());
    for (uint32_t now = s.phase.load(); now < phases; now = s.phase.load())
        waitForChange(s.phase, now, s.phaseSleepers);
    // Closed: a thread that wakes from now on stays out; those in leave.
    const uint32_t joined = (s.entry.fetch_or(kClosed) & kInMask) - 1;
    for (uint32_t now = s.left.load(); now < joined; now = s.left.load())
        waitForChange(s.left, now, s.leftSleepers);
}

WorkerTeam& WorkerTeam::shared()
{
    // Never destroyed: threads of static objects must not be joined while
    // the process exits under them.
    static auto* team = new WorkerTeam;
    return *team;
}

} // namespace platform
