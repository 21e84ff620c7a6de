#pragma once

#include <string>

namespace vondrel {

// The full name of the operating system's user account: the first field of
// the password database's comment (GECOS) entry; empty when there is none.
std::string systemAccountFullName();

} // namespace vondrel
