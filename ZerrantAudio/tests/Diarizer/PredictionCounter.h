#pragma once

#include "Platform/ML/PredictionObserver.h"

#include <atomic>

namespace zerrant::testsupport {

// Counts the process's model predictions while it lives; one at a time.
class PredictionCounter {
public:
    PredictionCounter()
    {
        predictions() = 0;
        platform::setPredictionObserver([](auto, auto) { ++predictions(); });
    }
    ~PredictionCounter() { platform::setPredictionObserver(nullptr); }
    PredictionCounter(const PredictionCounter&) = delete;
    PredictionCounter& operator=(const PredictionCounter&) = delete;

    int count() const { return predictions().load(); }

private:
    static std::atomic<int>& predictions()
    {
        static std::atomic<int> value{0};
        return value;
    }
};

} // namespace zerrant::testsupport
