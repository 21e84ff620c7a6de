#pragma once

#include "ZerrantAudio/Logging/AppLogger.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Facts about the host for the logs.
namespace zerrant::SystemInfo {

// "<system> <version>, arch=x86_64, chip=<processor>, cores=<online>/<all>,
// mem=16 GB, rosetta=false"; the system from /etc/os-release, the processor
// from /proc/cpuinfo ("UnknownChip" when absent).
std::string summary();

// Memory in 1024-byte units, adaptive: "512 bytes", "3 KB", "1.5 MB", "15.57 GB".
std::string memoryText(uint64_t bytes);

// The process's resident and peak resident memory (VmRSS, VmHWM), or none.
std::optional<uint64_t> residentMemoryBytes();
std::optional<uint64_t> peakResidentMemoryBytes();

// Logs "Host environment: " + summary() at info level once per process, on the
// first caller's logger.
void logHostEnvironmentOnce(const AppLogger& logger);

// The value of a "key: value" or "KEY=value" line of a text file, or none.
std::optional<std::string> fileField(std::string_view path, std::string_view key, char separator);

} // namespace zerrant::SystemInfo
