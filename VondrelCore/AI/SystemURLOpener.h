#pragma once

#include "VondrelCore/AI/URLOpening.h"

namespace vondrel {

// Opens URLs through the desktop's default handlers (a mailto: URL goes to
// the default mail client). The work happens on the GUI thread, whichever
// thread calls.
class SystemURLOpener : public URLOpening {
public:
    // False when no application took the URL. Throws std::runtime_error when
    // no GUI application runs, and CancellationError when the calling task is
    // cancelled while it waits for the GUI thread.
    bool open(const std::string& url) override;
};

} // namespace vondrel
