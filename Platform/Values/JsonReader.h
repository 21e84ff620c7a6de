#pragma once

#include "Platform/Values/Json.h"
#include "Platform/Values/Uuid.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace platform {

// One value of a JSON document read in a single pass, front to back, with no
// tree built: large documents decode straight into their records. Each value
// is read once, in document order, by exactly one of the calls below; a value
// the caller does not want is skipped, which still checks that it is valid
// JSON. Anything that is not valid JSON, or not what was asked for, throws
// JsonError (with a short reason only: callers that owe their users an exact
// account read the document again through parseJson).
class JsonReader {
public:
    // Spare bytes the parser needs after the text (it reads ahead in blocks).
    static constexpr std::size_t padding = 64;

    // Reads `text` as one JSON document whose root is an object or an array:
    // `read(JsonReader&)` gets the root and reads it; anything after it fails.
    // The text gains `padding` spare capacity first when it lacks it (a copy:
    // read files with readFile(path, JsonReader::padding)).
    template <typename Read>
    static void readDocument(std::string& text, Read&& read)
    {
        readDocument(text, &read, [](void* context, JsonReader& root) { (*static_cast<std::remove_reference_t<Read>*>(context))(root); });
    }

    // Takes a null; false (and nothing taken) for any other value.
    bool isNull();
    std::string string();
    // The value and everything in it as a tree, for the few values decoded
    // through their from_json. Numbers as parseJson gives them.
    Json tree();
    void skip();

    // f(JsonReader& element) for each element; throws unless an array.
    template <typename F>
    void forEachElement(F&& f)
    {
        elements(&f, [](void* context, JsonReader& element) { (*static_cast<std::remove_reference_t<F>*>(context))(element); });
    }

    // f(std::string_view key, JsonReader& value) for each member, keys
    // unescaped and in document order (a repeated key comes again); throws
    // unless an object.
    template <typename F>
    void forEachMember(F&& f)
    {
        members(&f, [](void* context, std::string_view key, JsonReader& value) {
            (*static_cast<std::remove_reference_t<F>*>(context))(key, value);
        });
    }

private:
    struct Document;
    JsonReader(void* value, const Document* document)
        : value_(value)
        , document_(document)
    {
    }

    static void readDocument(std::string& text, void* context, void (*read)(void*, JsonReader&));
    void elements(void* context, void (*visit)(void*, JsonReader&));
    void members(void* context, void (*visit)(void*, std::string_view, JsonReader&));

    void* value_;
    const Document* document_;
};

// One value as T, read as decodeValue reads it from a tree: strings, UUIDs
// and lists directly, records through a `readJson(JsonReader&, T&)` found
// beside them, anything else (numbers, dates, enumerations) through a tree of
// the value and decodeValue, so that every rule stays the tree's own.
template <typename T>
T readValue(JsonReader& reader)
{
    if constexpr (std::is_same_v<T, std::string>) {
        return reader.string();
    } else if constexpr (std::is_same_v<T, Uuid>) {
        const auto id = Uuid::fromString(reader.string());
        if (!id)
            throw JsonError("Invalid UUID string.");
        return *id;
    } else if constexpr (detail::IsVector<T>::value) {
        T values;
        reader.forEachElement([&](JsonReader& element) { values.push_back(readValue<typename T::value_type>(element)); });
        return values;
    } else if constexpr (requires(T & value) { readJson(reader, value); }) {
        T value;
        readJson(reader, value);
        return value;
    } else {
        return decodeValue<T>(reader.tree());
    }
}

} // namespace platform
