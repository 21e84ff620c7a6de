/*
 * Compares folders and converts them to and from JSON. One table of key and member pairs serves
 * both encoding and decoding, so the two directions share the same keys.
 */
#include "VondrelMac/Records/RecordingFolder.h"

#include "Platform/Text/CanonicalText.h"
#include "Platform/Values/JsonFields.h"

namespace vondrel {

using platform::canonicallyEqual;

namespace {

using platform::jsonField;

constexpr platform::JsonFields kRecordingFolderFields{
    jsonField("id", &RecordingFolder::id),
    jsonField("name", &RecordingFolder::name),
    jsonField("icon", &RecordingFolder::icon),
    jsonField("color", &RecordingFolder::color),
    jsonField("createdAt", &RecordingFolder::createdAt),
};

} // namespace

bool RecordingFolder::operator==(const RecordingFolder& other) const
{
    // Binding every field stops the build when one is added and not compared.
    const auto& [otherID, otherName, otherIcon, otherColor, otherCreatedAt] = other;
    // The id and the date are compared as they are, while the three texts may differ in encoding:
    // "é" as one code point equals "e" followed by a combining accent.
    return id == otherID && canonicallyEqual(name, otherName) && canonicallyEqual(icon, otherIcon)
        && canonicallyEqual(color, otherColor) && createdAt == otherCreatedAt;
}

void to_json(platform::Json& json, const RecordingFolder& folder) { kRecordingFolderFields.encode(json, folder); }

void from_json(const platform::Json& json, RecordingFolder& folder) { kRecordingFolderFields.decode(json, folder); }

} // namespace vondrel
