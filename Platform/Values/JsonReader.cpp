#include "Platform/Values/JsonReader.h"

#include "Platform/Values/Utf8.h"

#include <simdjson.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace ondemand = simdjson::ondemand;

static_assert(JsonReader::padding >= simdjson::SIMDJSON_PADDING);

struct JsonReader::Document {
    // Where the text ends: strings are scanned up to their closing quote, which
    // the parser has already found before the end.
    const char* end;
};

namespace {

[[noreturn]] void fail(simdjson::error_code error)
{
    throw JsonError(std::string("The data is not valid JSON: ") + simdjson::error_message(error));
}

[[noreturn]] void fail(const char* reason)
{
    throw JsonError(std::string("The data is not valid JSON: ") + reason);
}

template <typename T>
T checked(simdjson::simdjson_result<T>&& result)
{
    T value;
    if (const auto error = std::move(result).get(value))
        fail(error);
    return value;
}

ondemand::value& valueOf(void* value) { return *static_cast<ondemand::value*>(value); }

// The four hexadecimal digits after "\u" at `p`.
unsigned codeUnit(const char* p)
{
    unsigned unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexDigitValue(p[i]);
        if (digit < 0)
            fail("a \\u escape needs four hexadecimal digits");
        unit = unit * 16 + static_cast<unsigned>(digit);
    }
    return unit;
}

// Appends the escape at `p` (a backslash) to `out`; returns what follows it.
// Surrogates must come as a high and low pair.
const char* unescapeOne(const char* p, std::string& out)
{
    switch (p[1]) {
    case '"': out += '"'; return p + 2;
    case '\\': out += '\\'; return p + 2;
    case '/': out += '/'; return p + 2;
    case 'b': out += '\b'; return p + 2;
    case 'f': out += '\f'; return p + 2;
    case 'n': out += '\n'; return p + 2;
    case 'r': out += '\r'; return p + 2;
    case 't': out += '\t'; return p + 2;
    case 'u': break;
    default: fail("an unknown escape in a string");
    }
    unsigned codePoint = codeUnit(p + 2);
    p += 6;
    if (codePoint >= 0xDC00 && codePoint <= 0xDFFF)
        fail("a low surrogate without a high one");
    if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
        if (p[0] != '\\' || p[1] != 'u')
            fail("a high surrogate without a low one");
        const unsigned low = codeUnit(p + 2);
        if (low < 0xDC00 || low > 0xDFFF)
            fail("a high surrogate without a low one");
        codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
        p += 6;
    }
    appendUtf8(out, codePoint);
    return p;
}

// The string whose text starts at `p` (after its opening quote), unescaped
// into `out`; or, when it holds no escape, as it stands in the text.
std::string_view stringAt(const char* p, const char* end, std::string& out)
{
    const char* quote = static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(end - p)));
    const char* escape = quote ? static_cast<const char*>(std::memchr(p, '\\', static_cast<size_t>(quote - p))) : nullptr;
    if (!quote)
        fail("an unterminated string");
    if (!escape)
        return {p, static_cast<size_t>(quote - p)};
    out.clear();
    while (escape) {
        out.append(p, escape);
        p = unescapeOne(escape, out);
        // The quote found before may have been an escaped one.
        quote = static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(end - p)));
        if (!quote)
            fail("an unterminated string");
        escape = static_cast<const char*>(std::memchr(p, '\\', static_cast<size_t>(quote - p)));
    }
    out.append(p, quote);
    return out;
}

// The double a decimal token stands for, as parseJson reads it: correctly
// rounded, a result too small for a double as zero (or the nearest
// subnormal), one too large refused. The parser's own conversion turns long
// mantissas (20 digits and more) into other numbers, so the token is read
// again here.
double decimalValue(std::string_view token)
{
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' || token.back() == '\r'))
        token.remove_suffix(1);
    double result = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), result);
    if (end != token.data() + token.size())
        fail("a number that is not one");
    if (error == std::errc())
        return result;
    if (error != std::errc::result_out_of_range)
        fail("a number that is not one");
    // Beyond a double's range: strtod says, as it does for parseJson, whether
    // it is zero or infinite. The token ends before a structural character or
    // a space, where strtod stops too.
    static const locale_t plain = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    result = strtod_l(token.data(), nullptr, plain);
    if (!std::isfinite(result))
        fail("a number too large for a double");
    return result;
}

Json numberTree(ondemand::value& value)
{
    const std::string_view token = value.raw_json_token();
    const ondemand::number number = checked(value.get_number());
    switch (number.get_number_type()) {
    case ondemand::number_type::signed_integer: {
        // As parseJson: whole numbers from zero up are unsigned.
        const int64_t integer = number.get_int64();
        return integer >= 0 ? Json(static_cast<uint64_t>(integer)) : Json(integer);
    }
    case ondemand::number_type::unsigned_integer: return Json(number.get_uint64());
    case ondemand::number_type::floating_point_number: return Json(decimalValue(token));
    }
    fail("a number of unknown kind");
}

} // namespace

void JsonReader::readDocument(std::string& text, void* context, void (*read)(void*, JsonReader&))
{
    if (text.capacity() < text.size() + padding)
        text.reserve(text.size() + padding);
    ondemand::parser parser;
    ondemand::document document
        = checked(parser.iterate(simdjson::padded_string_view(text.data(), text.size(), text.capacity())));
    ondemand::value root = checked(document.get_value());
    const Document shared{text.data() + text.size()};
    JsonReader reader(&root, &shared);
    read(context, reader);
    // Past the root there must be nothing left to read.
    const char* rest = nullptr;
    if (document.current_location().get(rest) != simdjson::OUT_OF_BOUNDS)
        fail(simdjson::TRAILING_CONTENT);
}

bool JsonReader::isNull() { return checked(valueOf(value_).is_null()); }

std::string JsonReader::string()
{
    const ondemand::raw_json_string raw = checked(valueOf(value_).get_raw_json_string());
    std::string text;
    const std::string_view view = stringAt(raw.raw(), document_->end, text);
    if (view.data() != text.data())
        text.assign(view);
    return text;
}

Json JsonReader::tree()
{
    ondemand::value& value = valueOf(value_);
    switch (checked(value.type())) {
    case ondemand::json_type::null:
        if (!isNull())
            fail("an invalid literal");
        return nullptr;
    case ondemand::json_type::boolean: return checked(value.get_bool());
    case ondemand::json_type::number: return numberTree(value);
    case ondemand::json_type::string: return string();
    case ondemand::json_type::array: {
        Json array = Json::array();
        forEachElement([&](JsonReader& element) { array.push_back(element.tree()); });
        return array;
    }
    case ondemand::json_type::object: {
        Json object = Json::object();
        // As parseJson: a repeated key keeps its first place and its last value.
        forEachMember([&](std::string_view key, JsonReader& member) { object[std::string(key)] = member.tree(); });
        return object;
    }
    }
    fail("a value of unknown kind");
}

// Values skipped are rare (keys a reader does not know): checking them as a
// tree is cheap enough.
void JsonReader::skip() { tree(); }

void JsonReader::elements(void* context, void (*visit)(void*, JsonReader&))
{
    ondemand::array array = checked(valueOf(value_).get_array());
    for (auto element : array) {
        ondemand::value value = checked(std::move(element));
        JsonReader reader(&value, document_);
        visit(context, reader);
    }
}

void JsonReader::members(void* context, void (*visit)(void*, std::string_view, JsonReader&))
{
    ondemand::object object = checked(valueOf(value_).get_object());
    std::string unescapedKey;
    for (auto member : object) {
        ondemand::field field = checked(std::move(member));
        const std::string_view key = stringAt(field.key().raw(), document_->end, unescapedKey);
        JsonReader reader(&field.value(), document_);
        visit(context, key, reader);
    }
}

} // namespace platform
