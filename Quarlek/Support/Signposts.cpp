/*
 * Writes the begin and end of timed intervals as debug lines that share an id, so the two can be
 * paired in the log. Beginning returns a state with the id and start time; ending reads it for the
 * elapsed time and marks it closed. The scoped form ties this pair to a C++ scope.
 */
#include "Quarlek/Support/Signposts.h"

#include "Quarlek/Support/LogSubsystem.h"

#include <atomic>

namespace quarlek {

Signposter::Signposter(std::string_view category)
    : logger_(signpostSubsystem, category)
{
}

bool Signposter::isEnabled() const { return platform::Logger::isEnabled(platform::LogLevel::debug); }

const Signposter& Signposter::audioEncoding()
{
    static const Signposter instance("AudioEncoding");
    return instance;
}

const Signposter& Signposter::featureExtractor()
{
    static const Signposter instance("FeatureExtractor");
    return instance;
}

const Signposter& Signposter::transcribeTask()
{
    static const Signposter instance("TranscribeTask");
    return instance;
}

SignpostIntervalState beginSignpostInterval(std::string_view name, const Signposter& signposter)
{
    // Ids are unique across all signposters. Id and start time are set even while debug logging is
    // off, so an end logged after it is switched on still has a true duration.
    static std::atomic<uint64_t> nextId{1};
    SignpostIntervalState state{nextId.fetch_add(1), true, std::chrono::steady_clock::now()};
    if (signposter.isEnabled())
        signposter.logger().debug(name, " begin #", state.id);
    return state;
}

void endSignpostInterval(std::string_view name, SignpostIntervalState& state, const Signposter& signposter)
{
    // While logging is off the state is left untouched, so the interval stays open.
    if (!signposter.isEnabled())
        return;
    if (!state.isOpen) {
        signposter.logger().debug(name, " end #", state.id, " [Error] Interval already ended");
        return;
    }
    state.isOpen = false;
    const double milliseconds
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - state.begin).count();
    signposter.logger().debug(name, " end #", state.id, " (", milliseconds, " ms)");
}

// Only a view of the name and a reference to the signposter are kept, so both must outlive the
// interval.
ScopedSignpostInterval::ScopedSignpostInterval(std::string_view name, const Signposter& signposter)
    : name_(name)
    , signposter_(signposter)
    , state_(beginSignpostInterval(name, signposter))
{
}

ScopedSignpostInterval::~ScopedSignpostInterval() { end(); }

void ScopedSignpostInterval::end()
{
    // Makes the destructor do nothing after an explicit end(), which would otherwise log the
    // "already ended" error.
    if (ended_)
        return;
    ended_ = true;
    endSignpostInterval(name_, state_, signposter_);
}

} // namespace quarlek
