#pragma once

#include <chrono>

namespace platform {

// Told when each model prediction of the process started and ended, on the
// predicting thread: how benchmarks tell the models' time from the rest.
// Off unless set; costs one atomic load per prediction when off.
using PredictionObserver = void (*)(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end);

// Null turns it off. Predictions already running may still report once.
void setPredictionObserver(PredictionObserver observer);

} // namespace platform
