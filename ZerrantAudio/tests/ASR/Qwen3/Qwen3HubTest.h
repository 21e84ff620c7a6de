#pragma once

#include "Platform/Testing/RecordedLog.h"

#include "../LoopbackHubTest.h"

namespace zerrant::testsupport {

// The loopback hub and fresh home of the Qwen3 download tests, every log line kept.
class Qwen3HubTest : public LoopbackHubTest {
protected:
    platform::testsupport::RecordedLog logs;
};

} // namespace zerrant::testsupport
