/*
 * Builds the user's text for each kind of server failure and hands it to the base class with the
 * kind and the raw detail.
 */
#include "VondrelMac/LocalModels/ServerError.h"

namespace vondrel {

namespace {
std::string describe(ServerError::Kind kind, const std::string& detail)
{
    switch (kind) {
    case ServerError::Kind::inferenceError:
        return "Inference error: " + detail;
    case ServerError::Kind::noBinary:
    case ServerError::Kind::noDigest:
        // A given detail replaces the whole sentence here, while inferenceError and downloadFailed
        // put theirs after a fixed prefix.
        return detail.empty() ? "The local inference engine, llama-server, is not installed." : detail;
    case ServerError::Kind::downloadFailed:
        return "Couldn't download the inference engine: " + detail;
    case ServerError::Kind::binaryNotFound:
        return "Could not find llama-server in downloaded archive.";
    case ServerError::Kind::checksumMismatch:
        return "Downloaded binary failed integrity check. The file may have been tampered with.";
    case ServerError::Kind::startupTimeout:
        return "Server failed to start within timeout. The model may be too large for your RAM.";
    case ServerError::Kind::notRunning:
        // Shares the final return, which also gives a text for a kind the switch does not list.
        break;
    }
    return "Local inference server is not running.";
}
} // namespace

ServerError::ServerError(Kind kind, const std::string& detail)
    : KindedError(kind, detail, describe(kind, detail))
{
}

} // namespace vondrel
