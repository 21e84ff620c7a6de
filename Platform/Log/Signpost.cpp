/*
 * Times an interval on the steady clock, which changes to the wall clock do not disturb; the
 * destructor calls end too, and the ended flag makes later calls return the first figure.
 */
#include "Platform/Log/Signpost.h"

namespace platform {

SignpostInterval::SignpostInterval(const Logger& logger, std::string name)
    : logger_(logger)
    , name_(std::move(name))
    , begin_(std::chrono::steady_clock::now())
{
    logger_.debug("begin ", name_);
}

SignpostInterval::~SignpostInterval()
{
    end();
}

double SignpostInterval::end()
{
    if (ended_)
        return elapsed_;
    ended_ = true;
    elapsed_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin_).count();
    logger_.debug("end ", name_, " (", elapsed_ * 1000.0, " ms)");
    return elapsed_;
}

} // namespace platform
