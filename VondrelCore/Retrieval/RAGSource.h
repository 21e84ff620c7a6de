#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Uuid.h"

#include <string>

namespace vondrel {

// A recording cited by a retrieval context, with its tag ("[src-0]", …).
struct RAGSource {
    platform::Uuid recordingID;
    // As stored in the recording's best-ranked chunk.
    std::string title;
    platform::Date date;
    std::string tag;
};

} // namespace vondrel
