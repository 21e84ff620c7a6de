#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Uuid.h"
#include "VondrelCore/Records/TranscriptTurn.h"

#include <string>
#include <vector>

namespace vondrel {

// A recording queued for retrieval indexing during the back-fill of older
// meetings. No identity and no equality.
struct IndexJob {
    // The recording's id.
    platform::Uuid id;
    std::string title;
    platform::Date date;
    std::vector<TranscriptTurn> turns;
};

} // namespace vondrel
