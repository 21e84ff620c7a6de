#pragma once

#include <optional>
#include <string>

namespace vondrel {

// A model's guess at the name behind an anonymous speaker label.
struct NameGuess {
    // As the model wrote it.
    std::string speakerLabel;
    // Trimmed; absent when the model gave none.
    std::optional<std::string> suggestedName;

    bool operator==(const NameGuess&) const = default;
};

} // namespace vondrel
