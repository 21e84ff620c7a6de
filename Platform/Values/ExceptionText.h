#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace platform {

// The text of a stored error: its what() when it is a std::exception,
// `unknown` when it is anything else, empty when there is none.
std::string exceptionText(const std::exception_ptr& error, std::string_view unknown = "unknown error");

} // namespace platform
