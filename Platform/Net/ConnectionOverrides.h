#pragma once

#include <string>
#include <vector>

namespace platform {

// Process-wide changes to where the HTTP client connects, for tests: a real
// host name (api.anthropic.com, huggingface.co) can be sent to a loopback
// server while the code under test keeps its real URLs. The URL, the Host
// header and the name checked against the server's certificate stay the
// original ones; only the connection goes elsewhere.
namespace ConnectionOverrides {

// Connections to host:port go to targetHost:targetPort. A later route for the
// same host and port replaces the earlier one.
void routeHost(const std::string& host, int port, const std::string& targetHost, int targetPort);
void removeRoute(const std::string& host, int port);

// Certificates (PEM) trusted in addition to the system's authorities.
void trustCertificate(const std::string& pem);
void untrustCertificate(const std::string& pem);

// When on, connections go only to loopback addresses: any other host that
// has no route fails to connect without even being looked up.
void setLoopbackOnly(bool on);

// Drops every route and certificate and turns loopback-only off.
void reset();

struct Snapshot {
    std::vector<std::string> connectTo; // curl's HOST:PORT:TARGET:PORT entries, in order
    std::string extraCertificates;      // PEM, empty when none
    bool loopbackOnly = false;
};
Snapshot snapshot();

} // namespace ConnectionOverrides

} // namespace platform
