#include "VondrelCore/Backup/SnapshotPerson.h"

#include "Platform/Values/JsonFields.h"

namespace vondrel {

namespace {

using platform::jsonField;

constexpr platform::JsonFields kSnapshotPersonFields{
    jsonField("id", &SnapshotPerson::id),
    jsonField("name", &SnapshotPerson::name),
    jsonField("email", &SnapshotPerson::email),
    jsonField("aliases", &SnapshotPerson::aliases),
    jsonField("companyID", &SnapshotPerson::companyID),
};

} // namespace

void to_json(platform::Json& json, const SnapshotPerson& record) { kSnapshotPersonFields.encode(json, record); }

void from_json(const platform::Json& json, SnapshotPerson& record) { kSnapshotPersonFields.decode(json, record); }

} // namespace vondrel
