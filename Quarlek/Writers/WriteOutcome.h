#pragma once

#include <exception>
#include <string>

namespace quarlek {

// What a result writer reports: the written file's location as a file URL,
// or the error that stopped it (then `location` is empty).
struct WriteOutcome {
    std::string location;
    std::exception_ptr error;

    bool succeeded() const { return !error; }
};

} // namespace quarlek
