#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Uuid.h"
#include "VondrelCore/Records/TranscriptTurn.h"

#include <string>
#include <vector>

namespace vondrel {

// A recording to index for retrieval: as the library holds it when the
// indexing is asked for. No identity and no equality.
struct IndexJob {
    // The recording's id.
    platform::Uuid id;
    std::string title;
    platform::Date date;
    std::vector<TranscriptTurn> turns;
};

} // namespace vondrel
