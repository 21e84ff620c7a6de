#pragma once

#include <stdexcept>
#include <string>

namespace vondrel {

// A store that cannot be used as asked: made by another schema version, an
// object of another store or entity, a write to a store that allows none.
class ModelStoreError : public std::runtime_error {
public:
    explicit ModelStoreError(const std::string& message)
        : std::runtime_error(message)
    {
    }
};

} // namespace vondrel
