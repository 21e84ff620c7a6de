/*
 * Collects facts about the machine and the process from /proc, /etc/os-release and sysconf and
 * words them for the log. fileField is the common reader of the text files: summary uses it for
 * system and processor, statusKilobytes for the memory figures. What cannot be found turns into a
 * fallback text or an empty optional, not an error.
 */
#include "ZerrantAudio/Shared/SystemInfo.h"

#include "Platform/Concurrency/CancellationError.h"

#include <atomic>
#include <cstdio>
#include <fstream>

#include <unistd.h>

namespace zerrant::SystemInfo {

namespace {

// The default blanks include the double quote, so NAME="Debian" in os-release yields the bare
// name. Text made of blanks alone gives an empty string.
std::string trimmed(std::string text, std::string_view blanks = " \t\"")
{
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::string_view architecture()
{
#if defined(__aarch64__)
    return "arm64";
#elif defined(__x86_64__)
    return "x86_64";
#else
    return "unknown";
#endif
}

// The field reads like "123456 kB": stoull stops at the space, and 123456 * 1024 gives 126418944
// bytes. A value without leading digits makes stoull throw, which ends as none.
std::optional<uint64_t> statusKilobytes(std::string_view key)
{
    const auto value = fileField("/proc/self/status", key, ':');
    if (!value)
        return std::nullopt;
    try {
        return static_cast<uint64_t>(std::stoull(*value)) * 1024;
    } catch (const platform::CancellationError&) {
        throw;
    } catch (...) {
        return std::nullopt;
    }
}

// Drops the zeros that say nothing: "1.50" becomes "1.5" and "2.00" becomes "2". The search for
// the point protects whole numbers, since "100" must keep its zeros.
std::string trimmedNumber(double value, int fractionDigits)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.*f", fractionDigits, value);
    std::string text = buffer;
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    return text;
}

} // namespace

std::optional<std::string> fileField(std::string_view path, std::string_view key, char separator)
{
    // A file that cannot be opened fails the first getline, so the result is none, as for an
    // absent key.
    std::ifstream file{std::string(path)};
    std::string line;
    while (std::getline(file, line)) {
        const auto at = line.find(separator);
        if (at == std::string::npos)
            continue;
        // The whole key must match, so "NAME" does not find PRETTY_NAME. The first matching line
        // wins, and the line is split at its first separator, so the value may contain more of
        // them.
        if (trimmed(line.substr(0, at), " \t") == key)
            return trimmed(line.substr(at + 1));
    }
    return std::nullopt;
}

std::string memoryText(uint64_t bytes)
{
    if (bytes < 1024)
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    static constexpr const char* units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes) / 1024;
    size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    // Kilobytes are shown whole, megabytes with one decimal, larger units with two: 1536 bytes is
    // 1.5 and prints as "2 KB", 1572864 bytes as "1.5 MB".
    const int digits = unit == 0 ? 0 : (unit == 1 ? 1 : 2);
    return trimmedNumber(value, digits) + " " + units[unit];
}

std::string summary()
{
    const auto system = fileField("/etc/os-release", "NAME", '=').value_or("Linux");
    const auto version = fileField("/etc/os-release", "VERSION_ID", '=');
    std::string text = system;
    if (version)
        text += " " + *version;
    text += ", arch=";
    text += architecture();
    text += ", chip=" + fileField("/proc/cpuinfo", "model name", ':').value_or("UnknownChip");
    text += ", cores=" + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + "/"
        + std::to_string(sysconf(_SC_NPROCESSORS_CONF));
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf gives -1 for a value it cannot tell; the product is then replaced by 0 and prints as
    // "0 bytes".
    const uint64_t memory = pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) : 0;
    text += ", mem=" + memoryText(memory);
    text += ", rosetta=false";
    return text;
}

std::optional<uint64_t> residentMemoryBytes() { return statusKilobytes("VmRSS"); }
std::optional<uint64_t> peakResidentMemoryBytes() { return statusKilobytes("VmHWM"); }

void logHostEnvironmentOnce(const AppLogger& logger)
{
    static std::atomic<bool> didLog{false};
    // exchange sets the flag and reads the old value in one step, so of several threads arriving
    // together just one builds the summary.
    if (didLog.exchange(true))
        return;
    logger.info("Host environment: " + summary());
}

} // namespace zerrant::SystemInfo
