#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vondrel {

// What the model screens and the recommendation need to know of this
// computer. The readers take the system's texts as input, so that any
// machine's can be tried.
struct MacHardwareInfo {
    static constexpr uint64_t bytesPerGiB = uint64_t(1) << 30;

    // The processor's "model name", else the machine type ("x86_64").
    std::string chipName;
    // Installed memory in whole gibibytes.
    int64_t totalRAMGB = 0;
    // Free space on the home folder's file system in whole gibibytes; 0
    // when it cannot be read.
    int64_t availableDiskGB = 0;
    int64_t neuralEngineCores = 16;

    bool operator==(const MacHardwareInfo&) const = default;

    // This computer; never fails.
    static MacHardwareInfo detect();

    // From the text of /proc/meminfo: MemTotal rounded up to whole GiB, since
    // it leaves out what the kernel reserves (a 16 GB machine reads 15.6).
    // 0 when the line is missing.
    static int64_t memoryGB(std::string_view meminfo);
    // From the text of /proc/cpuinfo: the first "model name"; nothing when
    // there is none (ARM kernels list none).
    static std::optional<std::string> modelName(std::string_view cpuinfo);
    // The summary from the system's texts, the machine field of uname and
    // the free bytes of the home file system (nothing when unreadable).
    static MacHardwareInfo fromSystem(std::string_view meminfo, std::string_view cpuinfo, const std::string& machine,
        std::optional<uint64_t> freeDiskBytes);

    // Bytes free for this user on the file system that holds `path` (or its
    // nearest existing parent); nothing when it cannot be read.
    static std::optional<uint64_t> freeDiskBytes(const std::filesystem::path& path);
    // The machine field of uname ("x86_64", "aarch64").
    static std::string machine();
};

} // namespace vondrel
