#include "Platform/Hub/HubRepo.h"

#include <array>

namespace platform {

namespace {
constexpr std::array<std::string_view, 3> kRawValues{"model", "dataset", "space"};
}

std::string_view rawValue(HubRepoType type)
{
    return kRawValues[static_cast<size_t>(type)];
}

std::optional<HubRepoType> hubRepoTypeFromRawValue(std::string_view raw)
{
    for (size_t i = 0; i < kRawValues.size(); ++i)
        if (kRawValues[i] == raw)
            return static_cast<HubRepoType>(i);
    return std::nullopt;
}

std::string HubRepo::description() const
{
    return std::string(rawValue(type)) + " " + id;
}

} // namespace platform
