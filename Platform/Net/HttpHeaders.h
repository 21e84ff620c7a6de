#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct HttpHeader {
    std::string name;
    std::string value;

    bool operator==(const HttpHeader&) const = default;
};

// Header fields in the order they were added; names compare without regard
// to letter case, as HTTP requires.
class HttpHeaders {
public:
    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<HttpHeader> headers);

    // Adds a field, keeping any earlier one of the same name.
    void add(std::string name, std::string value);
    // Replaces every field of that name with one field.
    void set(std::string name, std::string value);
    void remove(std::string_view name);

    // The first value of that name.
    std::optional<std::string> value(std::string_view name) const;
    std::vector<std::string> values(std::string_view name) const;
    bool contains(std::string_view name) const;

    size_t size() const { return fields_.size(); }
    bool empty() const { return fields_.empty(); }
    auto begin() const { return fields_.begin(); }
    auto end() const { return fields_.end(); }

    bool operator==(const HttpHeaders&) const = default;

private:
    std::vector<HttpHeader> fields_;
};

bool equalsIgnoringCase(std::string_view a, std::string_view b);

// Why a header field may not be sent, or nullopt when it may: a name must be
// an HTTP token, and a value must not hold CR, LF or NUL (they would let the
// value start a header of its own).
std::optional<std::string> headerFieldProblem(std::string_view name, std::string_view value);

} // namespace platform
