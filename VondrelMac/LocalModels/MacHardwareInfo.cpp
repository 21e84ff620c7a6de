/*
 * Reads memory size, processor name, machine type and free disk space from the running Linux
 * system and condenses them into one MacHardwareInfo value. detect() collects the raw readings and
 * fromSystem() turns them into fields, while the parsers work only on the text they are given and
 * share no state. A reading that fails shows up as 0, an empty string or nothing.
 */
#include "VondrelMac/LocalModels/MacHardwareInfo.h"

#include "Platform/Files/Folders.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <sys/statvfs.h>
#include <sys/utsname.h>

namespace vondrel {

namespace fs = std::filesystem;

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The value of the first "key: value" line with that key.
std::optional<std::string_view> field(std::string_view text, std::string_view key)
{
    // The result is a view into `text`, valid only while the caller's buffer lives. "MemTotal:
    // 16303428 kB" with the key "MemTotal" yields "16303428 kB"; lines without a colon are passed
    // over.
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos && trimmed(line.substr(0, colon)) == key)
            return trimmed(line.substr(colon + 1));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return std::nullopt;
}

std::string fileText(const char* path)
{
    // Files under /proc report a size of 0, so the text is read to its end instead of by size. A
    // file that cannot be opened yields an empty string.
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

int64_t MacHardwareInfo::memoryGB(std::string_view meminfo)
{
    const auto value = field(meminfo, "MemTotal");
    uint64_t kilobytes = 0;
    // from_chars stops at the blank before "kB", so the unit does not disturb the number.
    if (!value || std::from_chars(value->data(), value->data() + value->size(), kilobytes).ec != std::errc())
        return 0;
    const uint64_t perGiB = bytesPerGiB / 1024;
    // Rounds up: 16303428 kB gives 17352003 / 1048576 = 16, and an exact 16777216 kB also stays
    // 16.
    return int64_t((kilobytes + perGiB - 1) / perGiB);
}

std::optional<std::string> MacHardwareInfo::modelName(std::string_view cpuinfo)
{
    const auto value = field(cpuinfo, "model name");
    if (!value || value->empty())
        return std::nullopt;
    return std::string(*value);
}

MacHardwareInfo MacHardwareInfo::fromSystem(std::string_view meminfo, std::string_view cpuinfo, const std::string& machine,
    std::optional<uint64_t> freeDiskBytes)
{
    MacHardwareInfo info;
    info.chipName = modelName(cpuinfo).value_or(machine);
    info.totalRAMGB = memoryGB(meminfo);
    info.availableDiskGB = int64_t(freeDiskBytes.value_or(0) / bytesPerGiB);
    info.neuralEngineCores = info.chipName.find("Ultra") != std::string::npos ? 32 : 16;
    return info;
}

std::optional<uint64_t> MacHardwareInfo::freeDiskBytes(const fs::path& path)
{
    // A folder that does not exist yet will live on its parent's file system.
    fs::path existing = path;
    std::error_code ec;
    // Stops at the root, which is its own parent, and at a relative path with no parent left.
    while (!existing.empty() && !fs::exists(existing, ec) && existing.has_parent_path() && existing != existing.parent_path())
        existing = existing.parent_path();
    struct statvfs stats { };
    if (::statvfs(existing.c_str(), &stats) != 0)
        return std::nullopt;
    return uint64_t(stats.f_bavail) * uint64_t(stats.f_frsize);
}

std::string MacHardwareInfo::machine()
{
    struct utsname name { };
    return ::uname(&name) == 0 ? std::string(name.machine) : std::string();
}

MacHardwareInfo MacHardwareInfo::detect()
{
    return fromSystem(fileText("/proc/meminfo"), fileText("/proc/cpuinfo"), machine(), freeDiskBytes(platform::homeDirectory()));
}

} // namespace vondrel
