#pragma once

#include <chrono>
#include <exception>

namespace platform {

// Told when each model prediction of the process started and ended, on the
// predicting thread: how benchmarks tell the models' time from the rest.
// Off unless set; costs one atomic load per prediction when off.
using PredictionObserver = void (*)(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end);

// Null turns it off. Predictions already running may still report once.
void setPredictionObserver(PredictionObserver observer);
// The one set, or null.
PredictionObserver predictionObserver();

// Reports the span of its own life as one prediction, unless it ends by an
// exception (a failed prediction is no prediction's time).
class ObservedPrediction {
public:
    ObservedPrediction()
        : observer_(predictionObserver())
        , exceptions_(std::uncaught_exceptions())
    {
        if (observer_)
            start_ = std::chrono::steady_clock::now();
    }
    ~ObservedPrediction()
    {
        if (observer_ && std::uncaught_exceptions() == exceptions_)
            observer_(start_, std::chrono::steady_clock::now());
    }
    ObservedPrediction(const ObservedPrediction&) = delete;
    ObservedPrediction& operator=(const ObservedPrediction&) = delete;

private:
    PredictionObserver observer_;
    int exceptions_;
    std::chrono::steady_clock::time_point start_;
};

} // namespace platform
