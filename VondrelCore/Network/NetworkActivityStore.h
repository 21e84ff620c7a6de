#pragma once

namespace vondrel {

// The network activity log. This build has the object the request
// interceptor logs into; the log itself (entries, hash chain, persistent
// store, export) arrives with the network-log subsystem.
class NetworkActivityStore {
public:
    NetworkActivityStore() = default;
};

} // namespace vondrel
