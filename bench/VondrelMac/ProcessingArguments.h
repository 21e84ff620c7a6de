#pragma once

// The processing benchmark's command line, and the run that compares
// several lengths, each in a process of its own.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace processing_benchmark {

struct Arguments {
    std::filesystem::path models;
    std::vector<double> lengths{60};
    double minutes = 60;
    bool floors = true;
    bool limits = true;
    int voices = 3;
    bool checkpoint = true;
    // A public checkpoint as downloaded, in place of the random weights.
    std::optional<std::filesystem::path> recogniserFolder;
    bool diarizerCheckpoint = true;
    int64_t tokens = 64;
    bool log = false;
};

std::optional<Arguments> parse(int argc, char** argv);

// The line a run ends its memory figures with, for the run that compares lengths.
inline constexpr const char* kPeakLine = "Peak resident bytes: ";

// Each length in a process of its own, so that no run's peak is raised by
// what an earlier one left behind (allocator arenas, loaded models): their
// output as it comes, then the peaks side by side and the scaling goals.
int compareLengths(char** argv, const Arguments& arguments);

} // namespace processing_benchmark
