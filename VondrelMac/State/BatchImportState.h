#pragma once

namespace vondrel {

// Importing several audio files in one go.
struct BatchImportState {
    bool isBatchProcessing = false;
    bool showBatchProgress = false;
};

} // namespace vondrel
