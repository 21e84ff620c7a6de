#pragma once

#include "Platform/ML/CompiledModel.h"
#include "bench/Support/Timing.h"

#include <cstdio>
#include <filesystem>

namespace bench {

// Loads `folder / name` through the runtime, its safety check included, and
// prints how long that took, the name padded to `nameWidth`.
inline platform::CompiledModel loadTimed(const std::filesystem::path& folder, const char* name, int nameWidth)
{
    const auto start = Clock::now();
    platform::CompiledModel model = platform::CompiledModel::load(folder / name);
    std::printf("  %-*s loaded and checked in %.2f s\n", nameWidth, name, secondsSince(start));
    return model;
}

} // namespace bench
