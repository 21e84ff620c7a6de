/*
 * Keeps header fields in a plain list and searches it from the front, so order and repeated names
 * survive. Every lookup and removal compares names through equalsIgnoringCase().
 * headerFieldProblem() is a separate check: add() and set() store what they are given without
 * calling it.
 */
#include "Platform/Net/HttpHeaders.h"

#include <algorithm>

namespace platform {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // Folds only ASCII letters and ignores the locale, so other bytes must match exactly.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    // The size test comes first because std::equal reads as many characters from `b` as `a` has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

HttpHeaders::HttpHeaders(std::initializer_list<HttpHeader> headers)
    : fields_(headers)
{
}

void HttpHeaders::add(std::string name, std::string value)
{
    fields_.push_back({std::move(name), std::move(value)});
}

void HttpHeaders::set(std::string name, std::string value)
{
    // Must run before add(), which takes `name` over by move. The new field goes to the end of the
    // list, not to the old one's place.
    remove(name);
    add(std::move(name), std::move(value));
}

void HttpHeaders::remove(std::string_view name)
{
    std::erase_if(fields_, [&](const HttpHeader& field) { return equalsIgnoringCase(field.name, name); });
}

std::optional<std::string> HttpHeaders::value(std::string_view name) const
{
    for (const auto& field : fields_)
        if (equalsIgnoringCase(field.name, name))
            return field.value;
    return std::nullopt;
}

std::vector<std::string> HttpHeaders::values(std::string_view name) const
{
    std::vector<std::string> found;
    for (const auto& field : fields_)
        if (equalsIgnoringCase(field.name, name))
            found.push_back(field.value);
    return found;
}

bool HttpHeaders::contains(std::string_view name) const
{
    // A field with an empty value still counts as present.
    return value(name).has_value();
}

std::optional<std::string> headerFieldProblem(std::string_view name, std::string_view value)
{
    static constexpr std::string_view tokenSymbols = "!#$%&'*+-.^_`|~";
    if (name.empty())
        return "A header field has an empty name.";
    for (char c : name) {
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // "X-Id" passes, while "X Id" and "X:Id" are rejected for the space and the colon.
        if (!alphanumeric && tokenSymbols.find(c) == std::string_view::npos)
            return "The header field name \"" + std::string(name) + "\" holds a character that is not allowed.";
    }
    // The explicit length 3 keeps the NUL in the set; without it the literal would end before that
    // character.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        return "The value of the header field \"" + std::string(name) + "\" holds a line break.";
    return std::nullopt;
}

} // namespace platform
