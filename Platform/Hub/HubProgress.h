#pragma once

#include <cstdint>
#include <string>

namespace platform {

// How far a snapshot download has come.
struct HubProgress {
    int64_t completedFiles = 0;
    int64_t totalFiles = 0;
    int64_t completedBytes = 0; // the current file's arrived bytes included
    int64_t totalBytes = 0;     // of the files whose size is known
    double fractionCompleted = 0;
    std::string currentFile; // empty between files

    // "3 of 7 files, 12.5 MB of 40.0 MB (31%)".
    std::string description() const;
};

} // namespace platform
