/*
 * Converts a device entry to and from JSON through a single field table, so writing and reading
 * share the same keys and a field added there takes part in both.
 */
#include "Quarlek/Models/DeviceSupport.h"

#include "Platform/Values/JsonFields.h"

namespace quarlek {
namespace {

using platform::jsonField;

constexpr platform::JsonFields kDeviceSupportFields{
    jsonField("chips", &DeviceSupport::chips),
    jsonField("identifiers", &DeviceSupport::identifiers),
    jsonField("models", &DeviceSupport::models),
};

} // namespace

void to_json(platform::Json& json, const DeviceSupport& support) { kDeviceSupportFields.encode(json, support); }
void from_json(const platform::Json& json, DeviceSupport& support) { kDeviceSupportFields.decode(json, support); }

} // namespace quarlek
