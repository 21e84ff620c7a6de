#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vondrel {

// Tells observers about reads and writes of the properties of one object.
// A read inside withObservationTracking() registers the property as a
// dependency of that scope; a write runs inside a mutation bracket whose
// start and end reach the observers of that property. Thread-safe;
// callbacks run on the writing thread, with no lock held.
class ObservationRegistrar {
public:
    using Callback = std::function<void(std::string_view property)>;

    // Ends an observation when destroyed or cancelled.
    class Observation {
    public:
        Observation() = default;
        Observation(Observation&&) noexcept = default;
        Observation& operator=(Observation&& other) noexcept;
        Observation(const Observation&) = delete;
        Observation& operator=(const Observation&) = delete;
        ~Observation();
        void cancel();

    private:
        friend class ObservationRegistrar;
        struct Link;
        explicit Observation(std::shared_ptr<Link> link);
        std::shared_ptr<Link> link_;
    };

    ObservationRegistrar();
    ~ObservationRegistrar();
    ObservationRegistrar(const ObservationRegistrar&) = delete;
    ObservationRegistrar& operator=(const ObservationRegistrar&) = delete;

    // A read of `property`.
    void access(std::string_view property) const;
    // The mutation bracket of a write; the end runs even when `change` throws.
    void withMutation(std::string_view property, const std::function<void()>& change);
    void willSet(std::string_view property);
    void didSet(std::string_view property);

    // Observes every write of `property` until the returned handle goes.
    [[nodiscard]] Observation observe(std::string property, Callback willChange, Callback didChange = {});

    // Shared with the observations and tracking scopes that outlive a write.
    struct State;

private:
    std::shared_ptr<State> state_;
};

// Runs `apply`, noting every property it reads; `onChange` then runs once,
// at the start of the first write to any of them, and the scope ends.
void withObservationTracking(const std::function<void()>& apply, std::function<void()> onChange);

} // namespace vondrel
