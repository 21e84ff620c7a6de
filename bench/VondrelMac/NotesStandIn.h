#pragma once

#include "Platform/Net/Testing/LoopbackServer.h"

#include <memory>

namespace vondrel::bench {

// The Anthropic API on its real host, answering at once: title requests ask
// for 30 tokens; everything else is notes.
std::unique_ptr<platform::LoopbackServer> anthropicStandIn();

} // namespace vondrel::bench
