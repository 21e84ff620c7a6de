#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// An error with a kind from an enumeration and the text to show.
template <typename KindType>
class KindedError : public std::runtime_error {
public:
    using Kind = KindType;

    KindedError(Kind kind, const std::string& message)
        : std::runtime_error(message)
        , kind_(kind)
    {
    }
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

} // namespace platform
