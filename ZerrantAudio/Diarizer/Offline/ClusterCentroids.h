#pragma once

#include "ZerrantAudio/Diarizer/Offline/SegmentationOutput.h"
#include "ZerrantAudio/Diarizer/Offline/TimedEmbedding.h"
#include "ZerrantAudio/Diarizer/Offline/VBxOutput.h"

#include <cstdint>
#include <vector>

namespace zerrant {

// From clustering to what reconstruction needs: which embeddings may be
// clustered, one centroid per speaker cluster (a centroid's position is its
// cluster number from then on), every embedding's nearest centroid, and the
// chunk-by-speaker assignment matrix. Pure functions; none fails. Vectors
// of one call share the first one's length; a vector of another length adds
// nothing to a sum.

// Indices of the embeddings whose embedding256 is non-empty and finite; all
// indices when none is, so clustering never gets nothing.
std::vector<size_t> finiteEmbeddingIndices(const std::vector<TimedEmbedding>& embeddings);

// Re-clustered VBx centroids as they are; otherwise the responsibility-
// weighted means of the clusters whose weight in pi exceeds 1e-7 (a zero
// vector for a cluster with no responsibility); the per-label means of the
// warm-start labels when gamma or pi is empty or no cluster has weight.
std::vector<std::vector<double>> computeCentroids(const std::vector<std::vector<double>>& embeddings,
    const VBxOutput& vbxOutput, const std::vector<int64_t>& ahcLabels);

// One mean per distinct label, in increasing label order; none when the
// label count differs from the vector count.
std::vector<std::vector<double>> centroidsFromLabels(
    const std::vector<std::vector<double>>& embeddings, const std::vector<int64_t>& labels);

// The mean of all vectors as the one centroid; none for no vectors.
std::vector<std::vector<double>> meanCentroid(const std::vector<std::vector<double>>& embeddings);

// The centroid of highest cosine similarity for every vector (ties to the
// lowest index; a vector whose every score is NaN gets 0); all zeros when
// there are no centroids.
std::vector<int64_t> assignToNearestCentroid(
    const std::vector<std::vector<double>>& embeddings, const std::vector<std::vector<double>>& centroids);

// numChunks rows of numSpeakers entries, −2 where no embedding gave a
// cluster; embedding i writes labels[i] at (chunkIndex, speakerIndex) when
// both are inside the matrix and the label is in 0 … clusterCount − 1, a
// later embedding overwriting an earlier one.
std::vector<std::vector<int64_t>> buildChunkAssignments(const SegmentationOutput& segmentation,
    const std::vector<TimedEmbedding>& embeddings, const std::vector<int64_t>& labels, int64_t clusterCount);

} // namespace zerrant
