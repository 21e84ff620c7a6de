#pragma once

#include "Platform/Values/Json.h"
#include "Platform/Values/RawValueTable.h"

#include <optional>
#include <string_view>

namespace quarlek {

// Transcribe in the spoken language, or translate into English.
enum class DecodingTask {
    transcribe,
    translate
};

namespace DecodingTasks {
inline constexpr platform::RawValueTable<DecodingTask, 2> names{"DecodingTask", {{
                                                                                    {DecodingTask::transcribe, "transcribe"},
                                                                                    {DecodingTask::translate, "translate"},
                                                                                }}};
inline constexpr auto allCases = names.allCases();
} // namespace DecodingTasks

// "transcribe" or "translate".
inline std::string_view description(DecodingTask task) { return DecodingTasks::names.rawValue(task); }

// An object with one key naming the case and an empty object as its value:
// {"transcribe":{}}.
void to_json(platform::Json& json, DecodingTask task);
// Throws platform::JsonError "Invalid number of keys found, expected one."
// unless exactly one known key is present; its value must be an object.
void from_json(const platform::Json& json, DecodingTask& task);

} // namespace quarlek
