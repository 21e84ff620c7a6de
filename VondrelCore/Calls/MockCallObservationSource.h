#pragma once

#include "VondrelCore/Calls/CallObservationSource.h"

namespace vondrel {

// Reports what its owner hands to simulate(), on the owner's thread. Driven
// from one thread: it has no lock.
class MockCallObservationSource final : public CallObservationSource {
public:
    Handler setObservation;
    bool didStart = false;
    bool didStop = false;

    void setObservationHandler(Handler handler) override { setObservation = std::move(handler); }
    void start() override { didStart = true; }
    void stop() override { didStop = true; }
    // Nothing without a handler.
    void simulate(std::optional<CallObservation> observation)
    {
        if (setObservation)
            setObservation(std::move(observation));
    }
};

} // namespace vondrel
