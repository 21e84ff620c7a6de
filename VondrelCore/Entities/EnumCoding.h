#pragma once

#include "VondrelCore/Entities/RecordingStatus.h"
#include "VondrelCore/Persistence/ValueCoding.h"
#include "VondrelCore/Records/RecordingSource.h"

#include <string>

namespace vondrel {

// The enumerations of the entities are stored as their raw strings. A
// string that names no case (a store written by something else) reads as
// the most cautious case rather than failing the read.
template <>
struct ValueCoding<RecordingSource> {
    static PropertyValue encode(RecordingSource source) { return std::string(rawValue(source)); }
    static RecordingSource decode(const PropertyValue& coded)
    {
        const auto* raw = std::get_if<std::string>(&coded);
        return (raw ? platform::fromRawValue<RecordingSource>(*raw) : std::nullopt).value_or(RecordingSource::upload);
    }
};

template <>
struct ValueCoding<RecordingStatus> {
    static PropertyValue encode(RecordingStatus status) { return std::string(rawValue(status)); }
    static RecordingStatus decode(const PropertyValue& coded)
    {
        const auto* raw = std::get_if<std::string>(&coded);
        return (raw ? platform::fromRawValue<RecordingStatus>(*raw) : std::nullopt).value_or(RecordingStatus::incomplete);
    }
};

} // namespace vondrel
