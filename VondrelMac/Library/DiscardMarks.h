#pragma once

#include "Platform/Values/Uuid.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace vondrel {

// The mark a discard leaves beside a recording's audio before its capture
// stops: "<audio file>.discarded", holding the recording's id. It outlives
// a quit or a crash that cuts the discard short, so that the next start
// removes the audio and its entry instead of processing them; it goes once
// a saved library no longer lists the recording and the audio is gone.
namespace DiscardMarks {

std::filesystem::path markFor(const std::filesystem::path& audio);
// Written and flushed at once; throws platform::FileError.
void mark(const std::filesystem::path& audio, const platform::Uuid& id);
// A failure is ignored: the mark is looked at again at the next start.
void clear(const std::filesystem::path& audio);
bool isMarked(const std::filesystem::path& audio);

struct Mark {
    std::filesystem::path audio;
    // None when the mark cannot be read.
    std::optional<platform::Uuid> id;
};
// The marks directly in `folder`; none when it cannot be read.
std::vector<Mark> found(const std::filesystem::path& folder);

} // namespace DiscardMarks

} // namespace vondrel
