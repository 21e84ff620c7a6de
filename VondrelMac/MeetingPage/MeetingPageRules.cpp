#include "VondrelMac/MeetingPage/MeetingPageRules.h"

namespace vondrel {

// ---- The live recording view and the page's live card ------------------------

// (end of the live rules)

// ---- The page: title, details and speakers -----------------------------------

// (end of the page rules)

// ---- The notes section ---------------------------------------------------------

// (end of the notes rules)

// ---- The transcript panel and the player ----------------------------------------

// (end of the panel rules)

} // namespace vondrel
