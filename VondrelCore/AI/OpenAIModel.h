#pragma once

#include "Platform/Values/Json.h"

#include <optional>
#include <string_view>

namespace vondrel {

enum class OpenAIModel { gpt4o, gpt4oMini };

// The API's model identifier ("gpt-4o", "gpt-4o-mini").
std::string_view rawValue(OpenAIModel model);
std::optional<OpenAIModel> openAIModelFromRawValue(std::string_view raw);

// Coded as the raw value.
void to_json(platform::Json& json, OpenAIModel model);
void from_json(const platform::Json& json, OpenAIModel& model);

} // namespace vondrel
