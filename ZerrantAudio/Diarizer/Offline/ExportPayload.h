#pragma once

#include "Platform/Values/JsonFwd.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace zerrant {

struct TimedEmbedding;
class AppLogger;

// One exported embedding with its cluster (-1 when clustering gave it none).
// The frame weights stay out of the export.
struct ExportPayload {
    int64_t chunkIndex = 0;
    int64_t speakerIndex = 0;
    int64_t startFrame = 0;
    int64_t endFrame = 0;
    double startTime = 0.0;
    double endTime = 0.0;
    std::vector<float> embedding256;
    std::vector<double> rho128;
    int64_t cluster = -1;

    static ExportPayload from(const TimedEmbedding& embedding, int64_t cluster);

    bool operator==(const ExportPayload&) const = default;
};

// Every key required; a missing key or another type throws platform::JsonError.
void to_json(platform::Json& json, const ExportPayload& payload);
void from_json(const platform::Json& json, ExportPayload& payload);

// Writes one compact JSON array of payloads, in embedding order, to `path`
// (replacing the file), taking embedding i's cluster from clusters[i] or -1
// past its end, and logs "Exported <n> embeddings to <path>". A non-finite
// time or value throws platform::JsonError before anything is written; a
// write failure throws std::filesystem::filesystem_error.
void exportEmbeddings(const std::vector<TimedEmbedding>& embeddings, const std::vector<int64_t>& clusters,
    const std::filesystem::path& path, const AppLogger& logger);

} // namespace zerrant
