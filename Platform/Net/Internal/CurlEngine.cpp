/*
 * Runs all transfers on one thread around a curl multi handle. submit() and cancel() only append
 * to lists under the mutex and wake the thread; run() swaps those lists out and alone touches the
 * waiting queue, the running map and the per-host counts, which therefore need no lock. A transfer
 * moves from submitted to waiting to running, and finish() reports its end to whoever waits on it.
 * Each round applies cancellations, starts what the limits allow, lets curl work, collects
 * results, expires idle transfers and then sleeps in curl_multi_poll().
 */
#include "Platform/Net/Internal/CurlEngine.h"

#include "Platform/Net/Internal/CurlTransfer.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::detail {

namespace {

void initialiseCurl()
{
    // curl's global setup has to be done once, before any other use of the library, hence the call
    // ahead of curl_multi_init() in the constructor.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

struct CurlEngine::State {
    CURLM* multi = nullptr;
    std::thread thread;

    // Guarded by `mutex`: requests from other threads.
    std::mutex mutex;
    bool stopping = false;
    std::vector<std::shared_ptr<CurlTransfer>> submitted;
    std::vector<std::shared_ptr<CurlTransfer>> cancelled;

    // Engine thread only.
    std::deque<std::shared_ptr<CurlTransfer>> waiting;
    std::map<CURL*, std::shared_ptr<CurlTransfer>> running;
    std::map<std::string, int> perHost;
    // Keyed by client id and host, so one client's lower limit does not count connections that
    // other clients opened to the same host.
    std::map<std::pair<uint64_t, std::string>, int> perClientHost;

    void run();
    void admit();
    bool mayStart(const CurlTransfer& transfer) const;
    void end(const std::shared_ptr<CurlTransfer>& transfer, CurlTransfer::End how, CURLcode code);
    void cancelNow(const std::shared_ptr<CurlTransfer>& transfer);
    long nextWaitMilliseconds() const;
    void expireIdle();
};

CurlEngine& CurlEngine::shared()
{
    static CurlEngine engine;
    return engine;
}

CurlEngine::CurlEngine()
    : state_(std::make_unique<State>())
{
    initialiseCurl();
    state_->multi = curl_multi_init();
    // The engine's own admission keeps below these; they are curl's backstop.
    curl_multi_setopt(state_->multi, CURLMOPT_MAX_HOST_CONNECTIONS, long(maxPerHost));
    curl_multi_setopt(state_->multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, long(maxTransfers));
    // Started last, because run() uses the multi handle at once. The thread holds a plain pointer
    // to the state, which stays valid because the destructor joins before the state is released.
    state_->thread = std::thread([state = state_.get()] { state->run(); });
}

CurlEngine::~CurlEngine()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    // Interrupts the poll so that the thread sees `stopping` now rather than when its wait runs
    // out. The multi handle may be cleaned up only after the join, since run() still removes
    // handles from it while shutting down.
    curl_multi_wakeup(state_->multi);
    state_->thread.join();
    curl_multi_cleanup(state_->multi);
}

void CurlEngine::submit(const std::shared_ptr<CurlTransfer>& transfer)
{
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping) {
            // finish() takes the transfer's mutex while the engine's is held, so the lock order is
            // engine first, then transfer.
            transfer->finish(CurlTransfer::End::cancelled, CURLE_ABORTED_BY_CALLBACK);
            return;
        }
        state_->submitted.push_back(transfer);
    }
    // A wakeup sent while the thread is not polling makes its next poll return at once, so a
    // transfer added just after the lists were swapped is not left until the timeout.
    curl_multi_wakeup(state_->multi);
}

void CurlEngine::cancel(const std::shared_ptr<CurlTransfer>& transfer)
{
    {
        std::lock_guard lock(state_->mutex);
        state_->cancelled.push_back(transfer);
    }
    curl_multi_wakeup(state_->multi);
}

void CurlEngine::State::run()
{
    while (true) {
        std::vector<std::shared_ptr<CurlTransfer>> newTransfers;
        std::vector<std::shared_ptr<CurlTransfer>> toCancel;
        {
            std::lock_guard lock(mutex);
            if (stopping)
                break;
            // Swapping keeps the lock short: callers of submit() and cancel() are not held up
            // while curl works.
            newTransfers.swap(submitted);
            toCancel.swap(cancelled);
        }
        // New transfers must join the queue before cancellations are applied. One submitted and
        // cancelled within the same round would otherwise be found nowhere, and would start
        // despite the cancellation.
        waiting.insert(waiting.end(), newTransfers.begin(), newTransfers.end());
        for (const auto& transfer : toCancel)
            cancelNow(transfer);
        admit();

        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            auto found = running.find(message->easy_handle);
            if (found == running.end())
                continue;
            // A copy of the pointer, because end() erases the map entry that `found` refers to.
            const auto transfer = found->second;
            // The result is read before end() removes the handle from the multi handle, after
            // which curl's message is no longer valid.
            end(transfer, message->data.result == CURLE_OK ? CurlTransfer::End::completed : CurlTransfer::End::failed,
                message->data.result);
        }
        expireIdle();
        // Gives the slots freed in this round to waiting transfers before the thread sleeps.
        admit();

        curl_multi_poll(multi, nullptr, 0, static_cast<int>(nextWaitMilliseconds()), nullptr);
    }

    // Shutting down: nobody may be left waiting.
    for (const auto& transfer : waiting)
        transfer->finish(CurlTransfer::End::cancelled, CURLE_ABORTED_BY_CALLBACK);
    waiting.clear();
    while (!running.empty())
        end(running.begin()->second, CurlTransfer::End::cancelled, CURLE_ABORTED_BY_CALLBACK);
    std::lock_guard lock(mutex);
    for (const auto& transfer : submitted)
        transfer->finish(CurlTransfer::End::cancelled, CURLE_ABORTED_BY_CALLBACK);
    submitted.clear();
}

bool CurlEngine::State::mayStart(const CurlTransfer& transfer) const
{
    if (running.size() >= size_t(maxTransfers))
        return false;
    auto host = perHost.find(transfer.hostKey);
    if (host != perHost.end() && host->second >= maxPerHost)
        return false;
    auto client = perClientHost.find({transfer.clientId, transfer.hostKey});
    // With a clientHostLimit of 2, a client's third transfer to a host waits even though the host
    // has only 2 of its 6 places taken.
    return client == perClientHost.end() || client->second < transfer.clientHostLimit;
}

void CurlEngine::State::admit()
{
    for (auto it = waiting.begin(); it != waiting.end() && running.size() < size_t(maxTransfers);) {
        const auto transfer = *it;
        // A transfer that may not start is passed over, not waited for: with six running to one
        // host, a seventh for it stays queued while a later one for another host starts.
        if (!mayStart(*transfer)) {
            ++it;
            continue;
        }
        it = waiting.erase(it);
        // The idle clock starts here; counting time spent in the queue could expire a transfer as
        // soon as it was admitted.
        transfer->lastActivity = std::chrono::steady_clock::now();
        if (const CURLMcode code = curl_multi_add_handle(multi, transfer->handle()); code != CURLM_OK) {
            transfer->finish(CurlTransfer::End::failed, CURLE_FAILED_INIT);
            continue;
        }
        running.emplace(transfer->handle(), transfer);
        ++perHost[transfer->hostKey];
        ++perClientHost[{transfer->clientId, transfer->hostKey}];
    }
}

void CurlEngine::State::end(const std::shared_ptr<CurlTransfer>& transfer, CurlTransfer::End how, CURLcode code)
{
    // The counts change only for a transfer that was running, which keeps them matched to the
    // increments in admit(). Entries that reach zero are erased, so the maps hold no hosts without
    // transfers.
    if (running.erase(transfer->handle()) > 0) {
        curl_multi_remove_handle(multi, transfer->handle());
        if (--perHost[transfer->hostKey] == 0)
            perHost.erase(transfer->hostKey);
        const auto key = std::make_pair(transfer->clientId, transfer->hostKey);
        if (--perClientHost[key] == 0)
            perClientHost.erase(key);
    }
    transfer->finish(how, code);
}

void CurlEngine::State::cancelNow(const std::shared_ptr<CurlTransfer>& transfer)
{
    if (auto it = std::find(waiting.begin(), waiting.end(), transfer); it != waiting.end()) {
        waiting.erase(it);
        transfer->finish(CurlTransfer::End::cancelled, CURLE_ABORTED_BY_CALLBACK);
        return;
    }
    // A transfer found neither waiting nor running has already ended, and the late cancellation is
    // ignored.
    if (running.contains(transfer->handle()))
        end(transfer, CurlTransfer::End::cancelled, CURLE_ABORTED_BY_CALLBACK);
}

void CurlEngine::State::expireIdle()
{
    const auto now = std::chrono::steady_clock::now();
    // Expired transfers are collected first because end() erases from `running`, which must not
    // happen while that map is being iterated.
    std::vector<std::shared_ptr<CurlTransfer>> expired;
    for (const auto& [handle, transfer] : running)
        if (now - transfer->lastActivity >= transfer->idleTimeout)
            expired.push_back(transfer);
    for (const auto& transfer : expired)
        end(transfer, CurlTransfer::End::idleTimeout, CURLE_OPERATION_TIMEDOUT);
}

long CurlEngine::State::nextWaitMilliseconds() const
{
    long wait = 1000;
    long curlWait = -1;
    curl_multi_timeout(multi, &curlWait);
    // curl reports -1 when it has no timer pending; the one-second ceiling then stands.
    if (curlWait >= 0)
        wait = std::min(wait, curlWait);
    const auto now = std::chrono::steady_clock::now();
    for (const auto& [handle, transfer] : running) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(transfer->lastActivity + transfer->idleTimeout - now).count();
        // The conversion drops fractions of a millisecond, so one is added: with 0.4 ms left the
        // wait is 1, not 0, which would spin until the deadline. An overdue transfer gives 0.
        wait = std::min(wait, std::max<long>(long(left) + 1, 0));
    }
    return wait;
}

} // namespace platform::detail
