#pragma once

#include "VondrelMac/Import/BatchImport.h"

#include <memory>

namespace vondrel {

// Importing several audio files in one go.
struct BatchImportState {
    bool isBatchProcessing = false;
    bool showBatchProgress = false;
    // The queue and its run; made with the state.
    std::unique_ptr<BatchImport> importer;
};

} // namespace vondrel
