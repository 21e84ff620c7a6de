/*
 * Declares the selectable models and a compile-time table of their identifiers.
 */
#pragma once

#include "VondrelCore/Support/RawValues.h"

#include <optional>
#include <string_view>

namespace vondrel {

enum class OpenAIModel {
    gpt4o,
    gpt4oMini
};

// Found by the argument's type; the value passed does not affect the table.
constexpr platform::RawValueTable<OpenAIModel, 2> rawValueTable(OpenAIModel)
{
    return {"OpenAIModel", {{
        {OpenAIModel::gpt4o, "gpt-4o"},
        {OpenAIModel::gpt4oMini, "gpt-4o-mini"},
    }}};
}

namespace OpenAIModels {
// The API's model identifiers.
} // namespace OpenAIModels

} // namespace vondrel
