/*
 * Turns a question into prompt text with citable sources. retrieve embeds the query, searches the
 * vector store, fetches the matching chunks and passes them, best first, to assemble, which groups
 * them by recording. The order of the input decides both the tags and which chunks survive the
 * limit.
 */
#include "VondrelCore/Retrieval/RAGAssembler.h"

#include "Platform/Text/DateText.h"
#include "VondrelCore/Retrieval/ChunkStore.h"
#include "VondrelCore/Retrieval/EmbeddingService.h"
#include "VondrelCore/Retrieval/VectorStore.h"

#include <algorithm>
#include <unordered_set>

namespace vondrel::RAGAssembler {

RAGContext retrieve(std::string_view query, const EmbeddingService& embeddingService, VectorStore& vectorStore,
    ChunkStore& chunkStore, int64_t topK, size_t maxChunksPerSource)
{
    const std::vector<float> vector = embeddingService.embed(query);
    const auto hits = vectorStore.search(vector, topK);
    std::unordered_set<platform::Uuid> ids;
    for (const auto& hit : hits)
        ids.insert(hit.entry.chunkID);
    // The chunk store returns chunks in no defined order, so they are indexed by id and then
    // walked in hit order to restore the ranking.
    std::unordered_map<platform::Uuid, TranscriptChunk> byID;
    for (auto& chunk : chunkStore.chunks(ids))
        byID.emplace(chunk.id, std::move(chunk));
    std::vector<TranscriptChunk> ranked;
    for (const auto& hit : hits)
        if (const auto found = byID.find(hit.entry.chunkID); found != byID.end())
            ranked.push_back(found->second);
    return assemble(ranked, maxChunksPerSource);
}

RAGContext assemble(const std::vector<TranscriptChunk>& chunks, size_t maxChunksPerSource)
{
    RAGContext context;
    if (chunks.empty())
        return context;
    std::vector<platform::Uuid> order;
    // The pointers refer into the caller's vector, which stays unchanged throughout. With chunks
    // A1, B1, A2, A3 and a limit of 2, the result is A1, A2, B1, with A as [src-0] and B as
    // [src-1].
    std::unordered_map<platform::Uuid, std::vector<const TranscriptChunk*>> groups;
    for (const TranscriptChunk& chunk : chunks) {
        auto& group = groups[chunk.recordingID];
        if (group.empty())
            order.push_back(chunk.recordingID);
        group.push_back(&chunk);
    }

    std::vector<std::string> lines{"Context from your meetings:", ""};
    for (size_t i = 0; i < order.size(); ++i) {
        const auto& group = groups[order[i]];
        const TranscriptChunk& best = *group.front();
        RAGSource source{order[i], best.recordingTitle, best.recordingDate, "[src-" + std::to_string(i) + "]"};
        const size_t kept = std::min(group.size(), maxChunksPerSource);
        // With a limit of 0 a recording adds no lines or chunks but still enters sourceMap.
        if (kept > 0) {
            lines.push_back(source.tag + " " + source.title + " \u2014 "
                + platform::formatDate(source.date, "MMM d, yyyy", "en_US_POSIX"));
            for (size_t j = 0; j < kept; ++j) {
                context.chunks.push_back(*group[j]);
                lines.push_back(group[j]->text);
            }
            lines.emplace_back();
        }
        context.sourceMap.emplace(order[i], std::move(source));
    }
    // Removes the blank line left after the last recording, or the one under the heading when
    // nothing was kept, so the prompt does not end in a separator.
    if (lines.back().empty())
        lines.pop_back();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            context.formattedPrompt += '\n';
        context.formattedPrompt += lines[i];
    }
    return context;
}

} // namespace vondrel::RAGAssembler
