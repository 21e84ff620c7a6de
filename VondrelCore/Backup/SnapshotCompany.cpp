#include "VondrelCore/Backup/SnapshotCompany.h"

#include "Platform/Values/JsonFields.h"

namespace vondrel {

namespace {

using platform::jsonField;

constexpr platform::JsonFields kSnapshotCompanyFields{
    jsonField("id", &SnapshotCompany::id),
    jsonField("name", &SnapshotCompany::name),
    jsonField("domain", &SnapshotCompany::domain),
};

} // namespace

void to_json(platform::Json& json, const SnapshotCompany& record) { kSnapshotCompanyFields.encode(json, record); }

void from_json(const platform::Json& json, SnapshotCompany& record) { kSnapshotCompanyFields.decode(json, record); }

} // namespace vondrel
