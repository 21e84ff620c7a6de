#pragma once

#include <optional>
#include <string>

namespace vondrel {

// The entry that starts the program when the user logs in, which "Launch at
// login" turns on and off.
class LoginItem {
public:
    virtual ~LoginItem() = default;

    // Brings the entry in line with `enabled`. Why that failed, or nothing.
    virtual std::optional<std::string> apply(bool enabled) const = 0;
    // Whether an entry is there to start the program at log-in, current or
    // not: what "Launch at login" says after any attempt to change it.
    virtual bool isPresent() const = 0;
    // An entry the desktop's own start-up settings turned off: the user's
    // choice there, which a start follows rather than undoes.
    virtual bool isTurnedOffByDesktop() const { return false; }
};

} // namespace vondrel
