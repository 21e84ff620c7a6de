#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace quarlek {

// Gives the machine's hardware model identifier, which chooses the entry of
// the model-support table. Injectable so tests and callers can name a device.
using DeviceIdentifierProvider = std::function<std::string()>;

// The machine's product name as the firmware reports it (the DMI product
// name under `sysfsRoot`), trimmed; empty where there is none, which
// matches no entry, so the table's default entry applies.
std::string machineProductName(const std::filesystem::path& sysfsRoot = "/sys");

// Reads machineProductName once per process.
const std::string& currentDeviceIdentifier();

} // namespace quarlek
