/*
 * Converts a device family's model lists to and from JSON, leaving out the disabled list.
 */
#include "Quarlek/Models/ModelSupport.h"

#include "Platform/Values/JsonFields.h"

namespace quarlek {
namespace {

using platform::jsonField;

constexpr platform::JsonFields kModelSupportFields{
    jsonField("default", &ModelSupport::defaultModel),
    jsonField("supported", &ModelSupport::supported),
};

} // namespace

void to_json(platform::Json& json, const ModelSupport& support) { kModelSupportFields.encode(json, support); }
void from_json(const platform::Json& json, ModelSupport& support)
{
    kModelSupportFields.decode(json, support);
    // The target may already hold a list from earlier use; ModelSupportConfig computes a fresh one
    // from all its entries.
    support.disabled.clear();
}

} // namespace quarlek
