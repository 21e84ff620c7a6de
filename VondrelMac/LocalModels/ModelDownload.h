#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace vondrel {

// One model's transfer as the download manager publishes it.
struct ModelDownload {
    // `failed` carries its message, and whether no server could be reached.
    struct State {
        enum class Kind {
            failed,
            downloading,
            paused,
            completed
        };
        Kind kind = Kind::downloading;
        std::string message;
        bool networkFailure = false;

        static State failed(std::string message) { return {Kind::failed, std::move(message)}; }
        static State networkFailed(std::string message) { return {Kind::failed, std::move(message), true}; }
        static State downloading() { return {Kind::downloading, {}}; }
        static State paused() { return {Kind::paused, {}}; }
        static State completed() { return {Kind::completed, {}}; }

        bool operator==(const State&) const = default;
    };

    std::string modelID;
    std::string url;
    // The model's folder.
    std::filesystem::path destinationDir;
    // 0 to 1.
    double progress = 0;
    // Bytes so far, those kept from an interrupted transfer included.
    int64_t bytesReceived = 0;
    // 0 until known.
    int64_t totalBytes = 0;
    // The last speed sample; 0 until the first.
    double bytesPerSecond = 0;
    State state;

    bool operator==(const ModelDownload&) const = default;
};

} // namespace vondrel
