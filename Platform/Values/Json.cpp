/*
 * Reads JSON text into Json values, writes them back as text and converts dates in a chosen
 * encoding. For reading, parseJson lets nlohmann's SAX parser drive OrderedBuilder, which puts
 * each value straight into its place in the tree. For writing, writeJson walks the tree
 * recursively and hands numbers and strings to the appendJson functions. The current date encoding
 * is state of the thread, swapped and restored by ScopedDateEncoding; encodeDate and decodeDate do
 * not consult it but take the encoding as an argument.
 */
#include "Platform/Values/Json.h"

#include "Platform/Values/JsonText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

// Each thread has its own copy, so a thread started inside a ScopedDateEncoding begins with this
// default, not with its creator's encoding.
thread_local DateEncoding tDateEncoding = DateEncoding::secondsSinceReferenceDate;

// `depth` is the nesting level of `json` itself: its elements are indented one level deeper and
// its closing bracket returns to `depth`. The recursion goes as deep as the value is nested.
void writeValue(std::string& out, const Json& json, const JsonWriteOptions& options, int depth)
{
    auto newline = [&](int level) {
        if (options.prettyPrinted) {
            out += '\n';
            out.append(static_cast<size_t>(level) * 2, ' ');
        }
    };
    switch (json.type()) {
    case Json::value_t::null: out += "null"; break;
    case Json::value_t::boolean: out += json.get<bool>() ? "true" : "false"; break;
    case Json::value_t::number_integer: appendJsonInteger(out, json.get<int64_t>()); break;
    case Json::value_t::number_unsigned: appendJsonInteger(out, json.get<uint64_t>()); break;
    case Json::value_t::number_float: appendJsonNumber(out, json.get<double>()); break;
    case Json::value_t::string: appendJsonString(out, json.get_ref<const std::string&>(), options.escapeSlashes); break;
    case Json::value_t::array: {
        // Handled apart so that an empty array stays on one line when pretty-printing.
        if (json.empty()) {
            out += "[]";
            break;
        }
        out += '[';
        bool first = true;
        for (const auto& element : json) {
            if (!first)
                out += ',';
            first = false;
            newline(depth + 1);
            writeValue(out, element, options, depth + 1);
        }
        newline(depth);
        out += ']';
        break;
    }
    case Json::value_t::object: {
        if (json.empty()) {
            out += "{}";
            break;
        }
        // Pointers, so that sorting moves no keys or values; they hold because `json` is not
        // changed during the walk.
        std::vector<std::pair<const std::string*, const Json*>> members;
        members.reserve(json.size());
        for (auto it = json.begin(); it != json.end(); ++it)
            members.emplace_back(&it.key(), &it.value());
        // Compares bytes, not letters of a language: "Z" sorts before "a". Without sorting, the
        // members keep the object's own order.
        if (options.sortedKeys)
            std::sort(members.begin(), members.end(), [](auto& a, auto& b) { return *a.first < *b.first; });
        out += '{';
        bool first = true;
        for (const auto& [key, value] : members) {
            if (!first)
                out += ',';
            first = false;
            newline(depth + 1);
            appendJsonString(out, *key, options.escapeSlashes);
            out += options.prettyPrinted ? " : " : ":";
            writeValue(out, *value, options, depth + 1);
        }
        newline(depth);
        out += '}';
        break;
    }
    // These two kinds have no JSON text. The exception leaves `out` partly written, which
    // writeJson discards with its local string.
    case Json::value_t::binary:
    case Json::value_t::discarded: throw JsonError("Cannot encode this JSON value.");
    }
}

// A number as written, anything else by its kind ("a string", "an array").
std::string described(const Json& json)
{
    if (json.is_number())
        return json.dump();
    if (json.is_null())
        return "null";
    const std::string kind = json.type_name();
    return (json.is_array() || json.is_object() ? "an " : "a ") + kind;
}

} // namespace

DateEncoding currentDateEncoding() { return tDateEncoding; }

// The exchange saves the old encoding and sets the new one in one step, so scopes can be nested.
ScopedDateEncoding::ScopedDateEncoding(DateEncoding encoding)
    : previous_(std::exchange(tDateEncoding, encoding))
{
}

// Writes to the variable of the thread running the destructor, so a scope must end on the thread
// that began it, and nested scopes in reverse order.
ScopedDateEncoding::~ScopedDateEncoding() { tDateEncoding = previous_; }

Json encodeDate(Date date, DateEncoding encoding)
{
    switch (encoding) {
    case DateEncoding::secondsSinceReferenceDate: return secondsSinceReferenceDate(date);
    case DateEncoding::iso8601: return formatIso8601(date);
    case DateEncoding::secondsSince1970: return secondsSince1970(date);
    case DateEncoding::millisecondsSince1970: return millisecondsSince1970(date);
    }
    // Reached only by an enum value outside the four above.
    return nullptr;
}

Date decodeDate(const Json& json, DateEncoding encoding)
{
    if (encoding == DateEncoding::iso8601) {
        if (!json.is_string())
            throw JsonError("Expected an ISO 8601 date string.");
        auto date = parseIso8601(json.get_ref<const std::string&>());
        if (!date)
            throw JsonError("Invalid ISO 8601 date: " + json.get<std::string>());
        return *date;
    }
    if (!json.is_number())
        throw JsonError("Expected a date as a number.");
    const double value = json.get<double>();
    // Used for the range check alone. The conversion below starts again from `value`, so rounding
    // in this sum or quotient does not reach the date. For example, 0 in the reference encoding is
    // checked as 978307200, and 1500 milliseconds as 1.5.
    const double since1970 = encoding == DateEncoding::millisecondsSince1970 ? value / 1000.0
        : encoding == DateEncoding::secondsSinceReferenceDate
        ? value + static_cast<double>(kReferenceDateSinceUnixEpoch.count())
        : value;
    if (!isRepresentableDate(since1970))
        throw JsonError("The date " + json.dump() + " is out of range.");
    switch (encoding) {
    case DateEncoding::secondsSinceReferenceDate: return dateFromSecondsSinceReferenceDate(value);
    case DateEncoding::secondsSince1970: return dateFromSecondsSince1970(value);
    case DateEncoding::millisecondsSince1970: return dateFromMillisecondsSince1970(value);
    case DateEncoding::iso8601: break;
    }
    throw JsonError("Unknown date encoding.");
}

// Does not return, which numberValue relies on: a string there ends in "Expected a number, not a
// string."
void throwUnexpected(const Json& json, std::string_view expected)
{
    throw JsonError("Expected " + std::string(expected) + ", not " + described(json) + ".");
}

// Keeps the reason's text at the end, so when the reason came from this function too, the message
// names the keys from the outside in.
void throwInvalidValue(std::string_view key, const std::exception& reason)
{
    throw JsonError("Invalid value for key \"" + std::string(key) + "\": " + reason.what());
}

// Accepts integers as well as floats; an integer beyond 2^53 may be rounded to the nearest double.
double numberValue(const Json& json)
{
    if (!json.is_number())
        throwUnexpected(json, "a number");
    return json.get<double>();
}

std::string writeJson(const Json& json, const JsonWriteOptions& options)
{
    std::string out;
    writeValue(out, json, options, 0);
    return out;
}

namespace {

// Builds the value as nlohmann's own parser does (a repeated key keeps its
// first place and takes the last value), but finds keys of a large object
// through an index: the ordered object searches its members one by one, and
// a tokenizer's vocabulary of 50 000 keys took seconds that way.
class OrderedBuilder {
public:
    // Holds a reference, so `root` must outlive the builder.
    explicit OrderedBuilder(Json& root)
        : root_(root)
    {
    }

    // The handlers return true to tell the parser to carry on.
    bool null() { return place(nullptr); }
    bool boolean(bool value) { return place(value); }
    bool number_integer(Json::number_integer_t value) { return place(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return place(value); }
    bool number_float(Json::number_float_t value, const std::string&) { return place(value); }
    bool string(Json::string_t& value) { return place(std::move(value)); }
    bool binary(Json::binary_t& value) { return place(Json::binary(std::move(value))); }

    bool start_object(std::size_t)
    {
        Json& object = *open(Json::object());
        objects_.push_back({&object, {}});
        return true;
    }
    // Selects the member that the next value fills, adding it as null if the name is new. Up to 32
    // members are searched in turn; the 33rd key finds 32 members and an empty index, fills the
    // index with positions 0 to 31 and from then on uses it.
    bool key(Json::string_t& name)
    {
        auto& [object, index] = objects_.back();
        // Seen as its underlying vector, the object can be appended to without the ordered map's
        // own search for the key.
        auto& members = static_cast<Json::object_t::Container&>(object->get_ref<Json::object_t&>());
        constexpr std::size_t searchedAlone = 32;
        if (index.empty() && members.size() >= searchedAlone)
            for (std::size_t i = 0; i < members.size(); ++i)
                index.emplace(members[i].first, i);
        std::optional<std::size_t> found;
        if (!index.empty()) {
            if (const auto at = index.find(name); at != index.end())
                found = at->second;
        } else {
            for (std::size_t i = 0; i < members.size() && !found; ++i)
                if (members[i].first == name)
                    found = i;
        }
        if (!found) {
            found = members.size();
            // Must come before the move below, which empties `name`. Once in use, the index has to
            // learn of each new member, or a later repeat would be added twice.
            if (!index.empty())
                index.emplace(name, *found);
            members.emplace_back(std::move(name), nullptr);
        }
        // Taken after emplace_back, which may have moved the members in memory.
        member_ = &members[*found].second;
        return true;
    }
    // Both stacks drop their top, so objects_.back() is again the enclosing object, even with
    // arrays in between.
    bool end_object()
    {
        objects_.pop_back();
        stack_.pop_back();
        return true;
    }
    bool start_array(std::size_t)
    {
        open(Json::array());
        return true;
    }
    bool end_array()
    {
        stack_.pop_back();
        return true;
    }
    // Leaves the parser by exception; parseJson turns it into a JsonError. The template keeps the
    // concrete type of the error when it is thrown.
    template <typename Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error)
    {
        throw error;
    }

private:
    // Where the next value goes: the root, the member just named, or the
    // end of the open array.
    Json* slot()
    {
        if (stack_.empty())
            return &root_;
        Json& container = *stack_.back();
        if (container.is_array()) {
            // A null placeholder, which the caller overwrites at once.
            container.push_back(nullptr);
            return &container.back();
        }
        // The parser reports a key before its value, so key() has just set this.
        return member_;
    }
    // Json is built with parentheses because braces could be read as a list and wrap the value in
    // an array.
    template <typename Value>
    bool place(Value&& value)
    {
        *slot() = Json(std::forward<Value>(value));
        return true;
    }
    // Stores the empty container first and then pushes the address of the stored one, so that
    // later values land in the tree and not in the argument.
    Json* open(Json value)
    {
        Json* at = slot();
        *at = std::move(value);
        stack_.push_back(at);
        return at;
    }

    struct OpenObject {
        Json* object;
        // Name to position in the object; positions stay valid when the members are reallocated,
        // where pointers would not.
        std::unordered_map<std::string, std::size_t> index;
    };
    Json& root_;
    // The open containers, outermost first. The pointers stay valid because only the innermost
    // container grows; its parents gain no elements until it is closed.
    std::vector<Json*> stack_;
    std::vector<OpenObject> objects_;
    // One pointer is enough for all levels: a value follows its key directly, and after a nested
    // object closes, the next key sets it anew.
    Json* member_ = nullptr;
};

} // namespace

Json parseJson(std::string_view text)
{
    try {
        Json root;
        OrderedBuilder builder(root);
        // The result needs no check: the handlers return true and parse_error throws. On an error
        // the partly built root is discarded.
        Json::sax_parse(text.begin(), text.end(), &builder);
        return root;
    } catch (const nlohmann::json::exception& e) {
        throw JsonError(std::string("The data is not valid JSON: ") + e.what());
    }
}

} // namespace platform
