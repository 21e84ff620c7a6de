#pragma once

// Every model prediction of a run as a span of steady-clock time, for the
// benchmarks' "share outside predictions". Stages may predict at once on
// their own threads, so the time the models cover is the union of the
// spans, not their sum.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace bench {

class PredictionSpans {
public:
    using Clock = std::chrono::steady_clock;

    struct Totals {
        double summed = 0;
        double covered = 0;
        size_t count = 0;
    };

    // One process-wide list: the prediction observer is a plain function.
    static PredictionSpans& shared()
    {
        static PredictionSpans spans;
        return spans;
    }
    // The shape platform::setPredictionObserver takes.
    static void record(Clock::time_point start, Clock::time_point end) { shared().add(start, end); }

    void add(Clock::time_point start, Clock::time_point end)
    {
        std::lock_guard lock(mutex_);
        spans_.emplace_back(start, end);
    }

    using Span = std::pair<Clock::time_point, Clock::time_point>;

    // The spans so far; starts afresh.
    std::vector<Span> take()
    {
        std::vector<Span> spans;
        std::lock_guard lock(mutex_);
        spans.swap(spans_);
        return spans;
    }

    // The spans cut to [from, to], summed and as the wall time they cover.
    static Totals totals(std::vector<Span> spans, Clock::time_point from = Clock::time_point::min(),
        Clock::time_point to = Clock::time_point::max())
    {
        for (auto& span : spans) {
            span.first = std::max(span.first, from);
            span.second = std::min(span.second, to);
        }
        std::erase_if(spans, [](const Span& span) { return span.second <= span.first; });
        std::sort(spans.begin(), spans.end());
        Totals totals;
        totals.count = spans.size();
        std::optional<Span> run;
        const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
        for (const auto& span : spans) {
            totals.summed += seconds(span.second - span.first);
            if (run && span.first <= run->second) {
                run->second = std::max(run->second, span.second);
                continue;
            }
            if (run)
                totals.covered += seconds(run->second - run->first);
            run = span;
        }
        if (run)
            totals.covered += seconds(run->second - run->first);
        return totals;
    }

    // The spans so far as totals; starts afresh.
    Totals takeTotals() { return totals(take()); }

private:
    std::mutex mutex_;
    std::vector<Span> spans_;
};

} // namespace bench
