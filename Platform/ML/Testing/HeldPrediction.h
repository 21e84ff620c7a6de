#pragma once

namespace platform::testsupport {

// Holds the next model prediction of the process on its own thread, once
// it has run, until release(): a test then acts while a request is known to
// be under way. It takes the process's prediction observer for its life, so
// one lives at a time and nothing else sets an observer meanwhile.
class HeldPrediction {
public:
    HeldPrediction();
    // Releases a held prediction and removes the observer.
    ~HeldPrediction();
    HeldPrediction(const HeldPrediction&) = delete;
    HeldPrediction& operator=(const HeldPrediction&) = delete;

    // Blocks until a prediction is held.
    void waitUntilHeld();
    // Lets it go on; later predictions are not held.
    void release();
};

} // namespace platform::testsupport
