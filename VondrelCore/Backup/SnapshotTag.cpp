/*
 * Converts a tag record to and from JSON through a single constant table, so the keys written and
 * the keys read cannot drift apart.
 */
#include "VondrelCore/Backup/SnapshotTag.h"

#include "Platform/Values/JsonFields.h"

namespace vondrel {

namespace {

using platform::jsonField;

constexpr platform::JsonFields kSnapshotTagFields{
    jsonField("id", &SnapshotTag::id),
    jsonField("name", &SnapshotTag::name),
    jsonField("color", &SnapshotTag::color),
};

} // namespace

void to_json(platform::Json& json, const SnapshotTag& record) { kSnapshotTagFields.encode(json, record); }

void from_json(const platform::Json& json, SnapshotTag& record) { kSnapshotTagFields.decode(json, record); }

} // namespace vondrel
