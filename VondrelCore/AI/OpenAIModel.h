#pragma once

#include "Platform/Values/Json.h"
#include "Platform/Values/RawValueTable.h"

#include <optional>
#include <string_view>

namespace vondrel {

enum class OpenAIModel {
    gpt4o,
    gpt4oMini
};

namespace OpenAIModels {
// The API's model identifiers.
inline constexpr platform::RawValueTable<OpenAIModel, 2> rawValues{"OpenAIModel", {{
                                                                                      {OpenAIModel::gpt4o, "gpt-4o"},
                                                                                      {OpenAIModel::gpt4oMini, "gpt-4o-mini"},
                                                                                  }}};
inline constexpr auto allCases = rawValues.allCases();
} // namespace OpenAIModels

// The API's model identifier ("gpt-4o", "gpt-4o-mini").
inline std::string_view rawValue(OpenAIModel model) { return OpenAIModels::rawValues.rawValue(model); }
inline std::optional<OpenAIModel> openAIModelFromRawValue(std::string_view raw)
{
    return OpenAIModels::rawValues.fromRawValue(raw);
}

// Coded as the raw value.
inline void to_json(platform::Json& json, OpenAIModel model) { json = std::string(rawValue(model)); }
inline void from_json(const platform::Json& json, OpenAIModel& model) { model = OpenAIModels::rawValues.decode(json); }

} // namespace vondrel
