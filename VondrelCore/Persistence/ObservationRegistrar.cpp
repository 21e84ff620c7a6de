#include "VondrelCore/Persistence/ObservationRegistrar.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace vondrel {

struct ObservationRegistrar::State {
    struct Observer {
        uint64_t id;
        std::string property;
        Callback willChange;
        Callback didChange;
    };
    std::mutex mutex;
    std::vector<Observer> observers;
    uint64_t nextID = 1;

    uint64_t add(std::string property, Callback willChange, Callback didChange)
    {
        std::lock_guard lock(mutex);
        const uint64_t id = nextID++;
        observers.push_back({id, std::move(property), std::move(willChange), std::move(didChange)});
        return id;
    }

    void remove(uint64_t id)
    {
        std::lock_guard lock(mutex);
        std::erase_if(observers, [id](const Observer& o) { return o.id == id; });
    }

    std::vector<Callback> callbacks(std::string_view property, bool starting)
    {
        std::lock_guard lock(mutex);
        std::vector<Callback> found;
        for (const auto& observer : observers) {
            const auto& callback = starting ? observer.willChange : observer.didChange;
            if (observer.property == property && callback)
                found.push_back(callback);
        }
        return found;
    }
};

struct ObservationRegistrar::Observation::Link {
    std::weak_ptr<State> state;
    uint64_t id;
};

namespace {

struct TrackedAccess {
    std::weak_ptr<ObservationRegistrar::State> state;
    std::string property;
};

// The accesses of the tracking scope running on this thread, if any.
thread_local std::vector<TrackedAccess>* tTrackedAccesses = nullptr;

} // namespace

ObservationRegistrar::Observation::Observation(std::shared_ptr<Link> link)
    : link_(std::move(link))
{
}

ObservationRegistrar::Observation& ObservationRegistrar::Observation::operator=(Observation&& other) noexcept
{
    if (this != &other) {
        cancel();
        link_ = std::move(other.link_);
    }
    return *this;
}

ObservationRegistrar::Observation::~Observation() { cancel(); }

void ObservationRegistrar::Observation::cancel()
{
    if (!link_)
        return;
    if (auto state = link_->state.lock())
        state->remove(link_->id);
    link_.reset();
}

ObservationRegistrar::ObservationRegistrar()
    : state_(std::make_shared<State>())
{
}

ObservationRegistrar::~ObservationRegistrar() = default;

void ObservationRegistrar::access(std::string_view property) const
{
    if (tTrackedAccesses)
        tTrackedAccesses->push_back({state_, std::string(property)});
}

void ObservationRegistrar::willSet(std::string_view property)
{
    for (const auto& callback : state_->callbacks(property, true))
        callback(property);
}

void ObservationRegistrar::didSet(std::string_view property)
{
    for (const auto& callback : state_->callbacks(property, false))
        callback(property);
}

void ObservationRegistrar::withMutation(std::string_view property, const std::function<void()>& change)
{
    willSet(property);
    struct End {
        ObservationRegistrar& registrar;
        std::string_view property;
        ~End() { registrar.didSet(property); }
    } end{*this, property};
    change();
}

ObservationRegistrar::Observation ObservationRegistrar::observe(std::string property, Callback willChange,
    Callback didChange)
{
    const uint64_t id = state_->add(std::move(property), std::move(willChange), std::move(didChange));
    return Observation(std::make_shared<Observation::Link>(Observation::Link{state_, id}));
}

void withObservationTracking(const std::function<void()>& apply, std::function<void()> onChange)
{
    std::vector<TrackedAccess> accesses;
    auto* outer = std::exchange(tTrackedAccesses, &accesses);
    try {
        apply();
    } catch (...) {
        tTrackedAccesses = outer;
        throw;
    }
    tTrackedAccesses = outer;
    // An enclosing scope depends on what this one read, too.
    if (outer)
        outer->insert(outer->end(), accesses.begin(), accesses.end());

    // One registration per accessed property; the first write fires the
    // change once and removes them all.
    struct Shared {
        std::atomic<bool> fired{false};
        std::function<void()> onChange;
        std::mutex mutex;
        std::vector<std::pair<std::weak_ptr<ObservationRegistrar::State>, uint64_t>> registrations;
    };
    auto shared = std::make_shared<Shared>();
    shared->onChange = std::move(onChange);
    std::weak_ptr<Shared> weakShared = shared;
    auto fire = [weakShared](std::string_view) {
        auto held = weakShared.lock();
        if (!held || held->fired.exchange(true))
            return;
        std::vector<std::pair<std::weak_ptr<ObservationRegistrar::State>, uint64_t>> registrations;
        {
            std::lock_guard lock(held->mutex);
            registrations.swap(held->registrations);
        }
        for (auto& [state, id] : registrations)
            if (auto alive = state.lock())
                alive->remove(id);
        if (held->onChange)
            held->onChange();
    };
    std::lock_guard lock(shared->mutex);
    for (auto& access : accesses) {
        auto state = access.state.lock();
        if (!state)
            continue;
        // The registrations keep the shared part alive until one fires.
        const uint64_t id = state->add(access.property, [fire, shared](std::string_view p) { fire(p); }, {});
        shared->registrations.emplace_back(state, id);
    }
}

} // namespace vondrel
