#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace platform {

// A random (version 4) UUID, written upper-case and hyphenated; parsed in
// either case.
class Uuid {
public:
    // The nil UUID (all zero).
    Uuid() = default;
    explicit Uuid(const std::array<uint8_t, 16>& bytes)
        : bytes_(bytes)
    {
    }

    static Uuid random();
    static std::optional<Uuid> fromString(std::string_view text);

    std::string toString() const;
    // toString's text at the end of `out`, with no string of its own.
    void appendTo(std::string& out) const;
    const std::array<uint8_t, 16>& bytes() const { return bytes_; }
    bool isNil() const;

    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    std::array<uint8_t, 16> bytes_{};
};

void to_json(nlohmann::ordered_json& json, const Uuid& uuid);
void from_json(const nlohmann::ordered_json& json, Uuid& uuid);
void to_json(nlohmann::json& json, const Uuid& uuid);
void from_json(const nlohmann::json& json, Uuid& uuid);

} // namespace platform

template <>
struct std::hash<platform::Uuid> {
    size_t operator()(const platform::Uuid& uuid) const noexcept;
};
