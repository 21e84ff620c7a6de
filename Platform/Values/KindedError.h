#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace platform {

// The shape of the error enumerations: a kind, a message for the kinds that
// carry one, and what(), the text shown to the user. `Derived` is the error
// class. Where it names its kinds, as `static constexpr RawValueTable<Kind, N>
// kindNames`, a kind without a message shows its name, and description()
// gives the form logs write.
template <typename Derived, typename KindType>
class KindedError : public std::runtime_error {
public:
    using Kind = KindType;

    Kind kind() const { return kind_; }
    // Empty for a kind that carries no message.
    const std::string& message() const { return message_; }

    // The kind's name, then the message in quotes when there is one:
    // `inferenceFailed("Diarization timed out")`.
    std::string description() const
    {
        std::string text(Derived::kindNames.rawValue(kind_));
        if (!message_.empty())
            text += "(\"" + message_ + "\")";
        return text;
    }

    // Same kind and same message.
    friend bool operator==(const Derived& a, const Derived& b)
    {
        return a.kind() == b.kind() && a.message() == b.message();
    }

protected:
    // what() is the message or, when there is none, the kind's name.
    explicit KindedError(Kind kind, std::string message = {})
        : std::runtime_error(message.empty() ? std::string(Derived::kindNames.rawValue(kind)) : message)
        , kind_(kind)
        , message_(std::move(message))
    {
    }

    // what() is `text`, a sentence of its own made for the kind.
    KindedError(Kind kind, std::string message, const std::string& text)
        : std::runtime_error(text)
        , kind_(kind)
        , message_(std::move(message))
    {
    }

private:
    Kind kind_;
    std::string message_;
};

} // namespace platform
