#pragma once

#include <string>
#include <string_view>
#include <vector>

// Inline pronunciation overrides: IPA tokens written between vertical bars.
namespace zerrant::MagpieIpaOverride {

struct Segment {
    enum class Kind {
        text, // plain text to encode normally
        ipa   // tokens mapped straight to ids
    };
    Kind kind = Kind::text;
    std::string text;
    std::vector<std::string> tokens;

    static Segment plain(std::string text) { return {Kind::text, std::move(text), {}}; }
    static Segment ipa(std::vector<std::string> tokens) { return {Kind::ipa, {}, std::move(tokens)}; }
    friend bool operator==(const Segment&, const Segment&) = default;
};

// Never fails. An unmatched bar and what follows it stay plain text.
std::vector<Segment> parse(std::string_view text);

} // namespace zerrant::MagpieIpaOverride
