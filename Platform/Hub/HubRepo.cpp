#include "Platform/Hub/HubRepo.h"

namespace platform {

std::string HubRepo::description() const
{
    return std::string(rawValue(type)) + " " + id;
}

} // namespace platform
