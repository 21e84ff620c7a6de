/*
 * Turns embeddings and their cluster numbers into one JSON array on disk. exportEmbeddings pairs
 * the two lists by position through ExportPayload::from, and the JSON conversion of each payload
 * goes through one field table that serves encoding and decoding alike. The text is complete
 * before the file is touched, and the log line follows the write.
 */
#include "ZerrantAudio/Diarizer/Offline/ExportPayload.h"

#include "ZerrantAudio/Diarizer/Offline/TimedEmbedding.h"
#include "ZerrantAudio/Logging/AppLogger.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Values/JsonFields.h"

namespace zerrant {

namespace {

using platform::jsonField;

// A member without an entry here would be missing from the written JSON and left unread when
// decoding.
constexpr platform::JsonFields kExportFields{
    jsonField("chunkIndex", &ExportPayload::chunkIndex),
    jsonField("speakerIndex", &ExportPayload::speakerIndex),
    jsonField("startFrame", &ExportPayload::startFrame),
    jsonField("endFrame", &ExportPayload::endFrame),
    jsonField("startTime", &ExportPayload::startTime),
    jsonField("endTime", &ExportPayload::endTime),
    jsonField("embedding256", &ExportPayload::embedding256),
    jsonField("rho128", &ExportPayload::rho128),
    jsonField("cluster", &ExportPayload::cluster),
};

} // namespace

ExportPayload ExportPayload::from(const TimedEmbedding& embedding, int64_t cluster)
{
    // The values are matched by position, so their order must follow the member declarations of
    // ExportPayload.
    return {embedding.chunkIndex, embedding.speakerIndex, embedding.startFrame, embedding.endFrame, embedding.startTime,
        embedding.endTime, embedding.embedding256, embedding.rho128, cluster};
}

void to_json(platform::Json& json, const ExportPayload& payload)
{
    kExportFields.encode(json, payload);
}

void from_json(const platform::Json& json, ExportPayload& payload)
{
    kExportFields.decode(json, payload);
}

void exportEmbeddings(const std::vector<TimedEmbedding>& embeddings, const std::vector<int64_t>& clusters,
    const std::filesystem::path& path, const AppLogger& logger)
{
    auto payloads = platform::Json::array();
    // With three embeddings and two clusters, the third payload gets -1; surplus clusters are
    // ignored.
    for (size_t i = 0; i < embeddings.size(); ++i)
        payloads.push_back(ExportPayload::from(embeddings[i], i < clusters.size() ? clusters[i] : -1));
    // writeJson refuses non-finite numbers, so nothing is written for them.
    platform::writeFileAtomically(path, platform::writeJson(payloads));
    logger.info("Exported " + std::to_string(embeddings.size()) + " embeddings to " + path.string());
}

} // namespace zerrant
