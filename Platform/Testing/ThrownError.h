#pragma once

#include <optional>
#include <utility>

namespace platform::testsupport {

// The `Error` that `call` throws; nothing when it returns. Other exceptions
// pass through, so a test sees them as failures of their own.
template <typename Error, typename Call>
std::optional<Error> thrownError(Call&& call)
{
    try {
        std::forward<Call>(call)();
    } catch (const Error& error) {
        return error;
    }
    return std::nullopt;
}

} // namespace platform::testsupport
