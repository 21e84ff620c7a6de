#pragma once

#include <stdexcept>
#include <string>

namespace vondrel {

// A failure of the text-generation backend choice: domain "Vondrel" and a
// negative code (-1 a cloud API key is missing, -2 the local model server is
// not running, -3 offline mode blocks a cloud model); what() is the text
// shown to the user.
class BackendError : public std::runtime_error {
public:
    BackendError(int code, const std::string& description)
        : std::runtime_error(description)
        , code_(code)
    {
    }
    static constexpr const char* domain = "Vondrel";
    int code() const { return code_; }

private:
    int code_;
};

} // namespace vondrel
