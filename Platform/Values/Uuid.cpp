/*
 * Creates, parses, writes and hashes 16-byte UUIDs. Text and bytes share one order, so toString
 * and fromString undo each other apart from letter case. The JSON functions go through the same
 * text form and turn a failed parse into a JsonError.
 */
#include "Platform/Values/Uuid.h"

#include "Platform/Values/JsonError.h"
#include "Platform/Values/SystemRandom.h"
#include "Platform/Values/Utf8.h"

#include <nlohmann/json.hpp>

#include <cstring>

namespace platform {

Uuid Uuid::random()
{
    std::array<uint8_t, 16> bytes{};
    fillWithSystemRandom(bytes);
    // The masks keep the random low bits and replace only the marked ones: A7 becomes 47 here, and
    // FF becomes BF in byte 8.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::fromString(std::string_view text)
{
    // The fixed length also keeps text[i + 1] below in range: with hyphens only at the four set
    // positions, the last pair is at 34 and 35.
    if (text.size() != 36)
        return std::nullopt;
    std::array<uint8_t, 16> bytes{};
    size_t byte = 0;
    for (size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int hi = hexDigitValue(text[i]);
        const int lo = hexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes[byte++] = static_cast<uint8_t>(hi << 4 | lo);
        i += 2;
    }
    return Uuid(bytes);
}

std::string Uuid::toString() const
{
    std::string out;
    appendTo(out);
    return out;
}

void Uuid::appendTo(std::string& out) const
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char text[36];
    size_t at = 0;
    for (size_t i = 0; i < bytes_.size(); ++i) {
        // Hyphens before these bytes give groups of 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text[at++] = '-';
        text[at++] = kDigits[bytes_[i] >> 4];
        text[at++] = kDigits[bytes_[i] & 0x0F];
    }
    out.append(text, sizeof text);
}

bool Uuid::isNil() const
{
    for (auto b : bytes_)
        if (b != 0)
            return false;
    return true;
}

namespace {
// One body for both nlohmann types, which differ in how they store objects. `uuid` is assigned
// only after a successful parse.
template <typename J>
void uuidFromJson(const J& json, Uuid& uuid)
{
    if (!json.is_string())
        throw JsonError("Expected a UUID string.");
    auto parsed = Uuid::fromString(json.template get_ref<const std::string&>());
    if (!parsed)
        throw JsonError("Invalid UUID string: " + json.template get<std::string>());
    uuid = *parsed;
}
} // namespace

void to_json(nlohmann::ordered_json& json, const Uuid& uuid) { json = uuid.toString(); }
void from_json(const nlohmann::ordered_json& json, Uuid& uuid) { uuidFromJson(json, uuid); }
void to_json(nlohmann::json& json, const Uuid& uuid) { json = uuid.toString(); }
void from_json(const nlohmann::json& json, Uuid& uuid) { uuidFromJson(json, uuid); }

} // namespace platform

size_t std::hash<platform::Uuid>::operator()(const platform::Uuid& uuid) const noexcept
{
    // Multiplying one half before the XOR keeps equal halves from cancelling to zero. The halves
    // are read in the machine's byte order, so the hash can differ between platforms.
    uint64_t a = 0, b = 0;
    std::memcpy(&a, uuid.bytes().data(), 8);
    std::memcpy(&b, uuid.bytes().data() + 8, 8);
    return static_cast<size_t>(a ^ (b * 0x9E3779B97F4A7C15ULL));
}
