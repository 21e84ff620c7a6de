#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

namespace platform::testsupport {

// How far the process's resident memory peaked above what it held when the
// measure began: for tests that bound what one operation takes. Resetting
// the peak (clear_refs) is the kernel's, so it holds for the whole process.
class PeakMemory {
public:
    PeakMemory()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        start_ = statusKiB("VmRSS");
    }

    int64_t growthKiB() const { return statusKiB("VmHWM") - start_; }

private:
    static int64_t statusKiB(std::string_view field)
    {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
                return std::stoll(line.substr(field.size() + 1));
        return 0;
    }

    int64_t start_ = 0;
};

} // namespace platform::testsupport
