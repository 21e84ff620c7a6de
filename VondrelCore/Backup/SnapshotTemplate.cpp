/*
 * Converts a template record to and from JSON, with both directions driven by one constant table.
 */
#include "VondrelCore/Backup/SnapshotTemplate.h"

#include "Platform/Values/JsonFields.h"

namespace vondrel {

namespace {

using platform::jsonField;

// A member added to the struct is left out of the JSON until it gets a row here, although equality
// compares it at once.
constexpr platform::JsonFields kSnapshotTemplateFields{
    jsonField("id", &SnapshotTemplate::id),
    jsonField("name", &SnapshotTemplate::name),
    jsonField("prompt", &SnapshotTemplate::prompt),
    jsonField("structure", &SnapshotTemplate::structure),
    jsonField("isCustom", &SnapshotTemplate::isCustom),
};

} // namespace

void to_json(platform::Json& json, const SnapshotTemplate& record) { kSnapshotTemplateFields.encode(json, record); }

void from_json(const platform::Json& json, SnapshotTemplate& record) { kSnapshotTemplateFields.decode(json, record); }

} // namespace vondrel
