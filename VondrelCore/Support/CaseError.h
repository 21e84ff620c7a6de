#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace vondrel {

// The shape shared by the error enumerations: a case, and a message for the
// cases that carry one. They define no texts of their own, so what() is the
// message, or the case name for a case without one; description() is the form
// logs write ("inferenceFailed(\"…\")"). `Derived` provides
// `static std::string_view caseName(Kind)`.
template <typename Derived, typename KindType>
class CaseError : public std::runtime_error {
public:
    using Kind = KindType;

    Kind kind() const { return kind_; }
    const std::string& message() const { return message_; }

    std::string description() const
    {
        std::string text(Derived::caseName(kind_));
        if (!message_.empty())
            text += "(\"" + message_ + "\")";
        return text;
    }

    // Same case and same message.
    friend bool operator==(const Derived& a, const Derived& b)
    {
        return a.kind() == b.kind() && a.message() == b.message();
    }

protected:
    explicit CaseError(Kind kind, std::string message = {})
        : std::runtime_error(message.empty() ? std::string(Derived::caseName(kind)) : message)
        , kind_(kind)
        , message_(std::move(message))
    {
    }

private:
    Kind kind_;
    std::string message_;
};

} // namespace vondrel
