#pragma once

#include "VondrelCore/Calls/CallObservation.h"

#include <functional>
#include <optional>

namespace vondrel {

// Reports phone calls. The handler gets the latest state of a call, or none
// when there is no call, and may be called from any thread.
class CallObservationSource {
public:
    using Handler = std::function<void(std::optional<CallObservation>)>;

    virtual ~CallObservationSource() = default;

    // Replaces the handler.
    virtual void setObservationHandler(Handler handler) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

// Reports nothing, ever.
class NoOpCallObservationSource final : public CallObservationSource {
public:
    void setObservationHandler(Handler) override {}
    void start() override {}
    void stop() override {}
};

} // namespace vondrel
