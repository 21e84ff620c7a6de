/*
 * Holds one model's state as a plain value: a kind plus a progress number, built through factory
 * functions so that kind and number fit together.
 */
#pragma once

namespace vondrel {

// The state of one local model: `downloading` carries its progress (0 to 1).
struct ModelDownloadState {
    enum class Kind {
        downloading,
        notDownloaded,
        downloaded,
        loading,
        active
    };
    Kind kind = Kind::notDownloaded;
    // Stays 0 in every state the factories build except downloading, so equality of the others
    // rests on the kind alone.
    double progress = 0;

    static ModelDownloadState downloading(double progress) { return {Kind::downloading, progress}; }
    static ModelDownloadState notDownloaded() { return {Kind::notDownloaded, 0}; }
    static ModelDownloadState downloaded() { return {Kind::downloaded, 0}; }
    static ModelDownloadState loading() { return {Kind::loading, 0}; }
    static ModelDownloadState active() { return {Kind::active, 0}; }

    bool operator==(const ModelDownloadState&) const = default;
};

} // namespace vondrel
