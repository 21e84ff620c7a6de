/*
 * Rethrows the stored error and catches it at once to read its type; the null test comes first
 * because std::rethrow_exception requires a non-null pointer.
 */
#include "Platform/Values/ExceptionText.h"

namespace platform {

std::string exceptionText(const std::exception_ptr& error, std::string_view unknown)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return thrown.what();
    } catch (...) {
        return std::string(unknown);
    }
}

} // namespace platform
