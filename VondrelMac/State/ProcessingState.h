#pragma once

#include "Platform/Values/Uuid.h"

#include <memory>
#include <optional>
#include <string>

namespace vondrel {

class QuarlekEngine;
class ZerrantDiarizer;

// Transcription and the steps after it, and the engines they run on.
struct ProcessingState {
    std::optional<platform::Uuid> transcribingRecordingID;
    std::optional<std::string> transcriptionStatus;
    std::optional<std::string> modelDownloadStatus;
    std::optional<platform::Uuid> renamingRecordingID;

    std::shared_ptr<QuarlekEngine> whisper;
    bool whisperLoaded = false;
    std::shared_ptr<ZerrantDiarizer> zerrantDiarizer;
};

} // namespace vondrel
