#pragma once

#include <string>

namespace vondrel {

// The local inference server's lifecycle: `running` carries the model id,
// `error` a message for the interface.
struct ServerState {
    enum class Kind {
        running,
        error,
        stopped,
        starting
    };
    Kind kind = Kind::stopped;
    std::string text;

    static ServerState running(std::string modelID) { return {Kind::running, std::move(modelID)}; }
    static ServerState error(std::string message) { return {Kind::error, std::move(message)}; }
    static ServerState stopped() { return {Kind::stopped, {}}; }
    static ServerState starting() { return {Kind::starting, {}}; }

    bool operator==(const ServerState&) const = default;
};

} // namespace vondrel
