#include "Platform/Values/JsonText.h"

#include <array>

namespace platform {

namespace {

// The escape of a byte, or nothing when it stands for itself.
std::string_view escapeOf(unsigned char c, bool escapeSlashes, char (&buffer)[6])
{
    switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '/': return escapeSlashes ? "\\/" : std::string_view();
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\b': return "\\b";
    case '\f': return "\\f";
    default:
        if (c >= 0x20)
            return {};
        static constexpr char kHex[] = "0123456789abcdef";
        buffer[0] = '\\';
        buffer[1] = 'u';
        buffer[2] = '0';
        buffer[3] = '0';
        buffer[4] = kHex[c >> 4];
        buffer[5] = kHex[c & 0xF];
        return {buffer, 6};
    }
}

} // namespace

// The bytes that may need an escape: control characters, quote, backslash
// and slash. One look-up per byte is what the scan of long text costs.
constexpr auto kMayEscape = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[c] = true;
    table['"'] = table['\\'] = table['/'] = true;
    return table;
}();

void appendJsonString(std::string& out, std::string_view text, bool escapeSlashes)
{
    out += '"';
    // Runs of bytes that stand for themselves go in at once.
    size_t run = 0;
    char buffer[6];
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!kMayEscape[c])
            continue;
        const std::string_view escape = escapeOf(c, escapeSlashes, buffer);
        if (escape.empty())
            continue;
        out.append(text.data() + run, i - run);
        out += escape;
        run = i + 1;
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

} // namespace platform
