#pragma once

#include "VondrelMac/AI/BackendError.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>

// What the text-generation backend tests share.
namespace vondrel::test::backend {

inline constexpr auto kWait = std::chrono::seconds(10);
inline const std::string kService = "duz.tolvane.vondrel";

// The BackendError a call throws, or nothing.
template <typename Call>
std::optional<std::pair<int, std::string>> backendError(Call call)
{
    try {
        call();
    } catch (const BackendError& error) {
        return std::pair{error.code(), std::string(error.what())};
    }
    return std::nullopt;
}

} // namespace vondrel::test::backend
