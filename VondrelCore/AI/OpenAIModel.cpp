/*
 * Converts models to and from their API identifiers, with one table behind the string and the JSON
 * functions.
 */
#include "VondrelCore/AI/OpenAIModel.h"

#include "VondrelCore/Records/RawValueTable.h"

namespace vondrel {

namespace {
// The header's rawValueTable lists the same pairs, so a new model needs a row in both tables.
constexpr RawValueTable<OpenAIModel, 2> kModels{"OpenAIModel", {{
    {OpenAIModel::gpt4o, "gpt-4o"},
    {OpenAIModel::gpt4oMini, "gpt-4o-mini"},
}}};
}

std::string_view rawValue(OpenAIModel model)
{
    return kModels.rawValue(model);
}

std::optional<OpenAIModel> openAIModelFromRawValue(std::string_view raw)
{
    return kModels.fromRawValue(raw);
}

void to_json(platform::Json& json, OpenAIModel model)
{
    json = std::string(rawValue(model));
}

void from_json(const platform::Json& json, OpenAIModel& model)
{
    model = kModels.decode(json);
}

} // namespace vondrel
