/*
 * Keeps one process-wide table of connection overrides and renders it as curl settings. The
 * setters change the table under a mutex; snapshot copies it out under the same mutex, so a
 * request works from its own copy and later changes do not reach it.
 */
#include "Platform/Net/ConnectionOverrides.h"

#include <algorithm>
#include <mutex>

namespace platform::ConnectionOverrides {

namespace {

struct Route {
    std::string host;
    int port;
    std::string targetHost;
    int targetPort;
};

struct State {
    std::mutex mutex;
    std::vector<Route> routes;
    std::vector<std::string> certificates;
    bool loopbackOnly = false;
};

State& state()
{
    static State shared;
    return shared;
}

std::string bracketed(const std::string& host)
{
    // Colons separate the fields of a connectTo entry, so an IPv6 host such as ::1 becomes [::1];
    // names and IPv4 addresses pass unchanged.
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

} // namespace

void routeHost(const std::string& host, int port, const std::string& targetHost, int targetPort)
{
    // Must come before the lock: removeRoute takes the same mutex, which is not recursive.
    removeRoute(host, port);
    std::lock_guard lock(state().mutex);
    state().routes.push_back({host, port, targetHost, targetPort});
}

void removeRoute(const std::string& host, int port)
{
    std::lock_guard lock(state().mutex);
    std::erase_if(state().routes, [&](const Route& route) { return route.host == host && route.port == port; });
}

void trustCertificate(const std::string& pem)
{
    std::lock_guard lock(state().mutex);
    state().certificates.push_back(pem);
}

void untrustCertificate(const std::string& pem)
{
    std::lock_guard lock(state().mutex);
    auto& certificates = state().certificates;
    // Drops one copy only, so a certificate trusted twice stays trusted until it is untrusted
    // twice.
    if (auto it = std::find(certificates.begin(), certificates.end(), pem); it != certificates.end())
        certificates.erase(it);
}

void setLoopbackOnly(bool on)
{
    std::lock_guard lock(state().mutex);
    state().loopbackOnly = on;
}

void reset()
{
    std::lock_guard lock(state().mutex);
    state().routes.clear();
    state().certificates.clear();
    state().loopbackOnly = false;
}

Snapshot snapshot()
{
    std::lock_guard lock(state().mutex);
    Snapshot result;
    // Routes go in ahead of the loopback entries; after the catch-all they would never be reached.
    for (const auto& route : state().routes)
        result.connectTo.push_back(bracketed(route.host) + ":" + std::to_string(route.port) + ":" + bracketed(route.targetHost) + ":"
            + std::to_string(route.targetPort));
    if (state().loopbackOnly) {
        // Loopback names connect to themselves (curl stops at the first entry
        // that names a target); everything else goes to a closed loopback
        // port, so no name is ever looked up.
        for (const char* name : {"localhost", "127.0.0.1", "[::1]"})
            result.connectTo.push_back(std::string(name) + "::" + name + ":");
        result.connectTo.push_back("::127.0.0.1:1");
    }
    for (const auto& pem : state().certificates) {
        result.extraCertificates += pem;
        // Keeps the next certificate's first line from running on from this one's last.
        if (!pem.empty() && pem.back() != '\n')
            result.extraCertificates += '\n';
    }
    result.loopbackOnly = state().loopbackOnly;
    return result;
}

} // namespace platform::ConnectionOverrides
