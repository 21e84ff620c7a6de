#pragma once

#include "VondrelCore/Records/TranscriptTurn.h"

#include <vector>

namespace vondrel {

// Whether a transcript holds speech: some turn's text is not empty once
// trimmed, stripped of every "[BLANK_AUDIO]" marker and trimmed again.
bool hasUsableText(const std::vector<TranscriptTurn>& turns);

} // namespace vondrel
