#pragma once

#include "Platform/Hub/Testing/LoopbackHub.h"

#include <string>

namespace quarlek::testsupport {

inline const std::string kModelRepo = "veskarlabs/quarlek-coreml";

// The loopback Hub on the real host name, for any repositories the test fills.
class LoopbackModelHub : public platform::testsupport::LoopbackHub {
public:
    LoopbackModelHub();

    // A model folder of kModelRepo: the three stages in the runtime's layout.
    void addModel(const std::string& folder);
};

} // namespace quarlek::testsupport
