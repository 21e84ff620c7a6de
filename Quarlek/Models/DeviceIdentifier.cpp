/*
 * Reads the firmware's product name from sysfs, strips the surrounding white space and keeps the
 * first result for the life of the process.
 */
#include "Quarlek/Models/DeviceIdentifier.h"

#include <fstream>
#include <iterator>

namespace quarlek {

std::string machineProductName(const std::filesystem::path& sysfsRoot)
{
    std::ifstream file(sysfsRoot / "class/dmi/id/product_name");
    if (!file)
        return {};
    std::string name((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto first = name.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    // The npos check above guarantees a non-blank character, so last is never before first.
    const auto last = name.find_last_not_of(" \t\r\n");
    return name.substr(first, last - first + 1);
}

const std::string& currentDeviceIdentifier()
{
    static const std::string identifier = machineProductName();
    return identifier;
}

} // namespace quarlek
