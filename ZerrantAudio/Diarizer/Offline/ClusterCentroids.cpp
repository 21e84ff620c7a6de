/*
 * Turns embeddings and their clustering into centroids, and centroids back into labels. Centroids
 * come from soft responsibilities where these are present and from hard labels otherwise; vectors
 * whose length does not fit a sum are not added to it. Assignment compares directions, not
 * lengths, and the labels finally go into a table of chunks by speakers. The functions keep no
 * state, so the caller must keep embeddings and labels in the same order between them.
 */
#include "ZerrantAudio/Diarizer/Offline/ClusterCentroids.h"

#include "Platform/DSP/Blas.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>

namespace zerrant {

namespace {

// A cluster must have more than this weight in pi to get a centroid.
constexpr double minimumClusterWeight = 1e-7;

// All exponent bits set: infinite or NaN.
bool isFinite(float value)
{
    return (std::bit_cast<uint32_t>(value) & 0x7f800000U) != 0x7f800000U;
}

// sum += weight × vector, when the lengths agree.
void addScaled(std::vector<double>& sum, double weight, const std::vector<double>& vector)
{
    if (vector.size() == sum.size())
        platform::blas::axpy(weight, vector, sum);
}

std::vector<double> unitLength(const std::vector<double>& vector)
{
    const double sumOfSquares = platform::blas::dot(vector, vector);
    // Written as a negation so that a NaN sum also returns the vector unchanged, like a zero
    // vector, which has no direction to scale. (3, 4) has sum 25 and becomes (0.6, 0.8).
    if (vector.empty() || !(sumOfSquares > 0))
        return vector;
    const double norm = std::sqrt(sumOfSquares);
    std::vector<double> result(vector.size());
    std::transform(vector.begin(), vector.end(), result.begin(), [norm](double v) { return v / norm; });
    return result;
}

} // namespace

std::vector<size_t> finiteEmbeddingIndices(const std::vector<TimedEmbedding>& embeddings)
{
    std::vector<size_t> indices;
    for (size_t i = 0; i < embeddings.size(); ++i) {
        const auto& values = embeddings[i].embedding256;
        if (!values.empty() && std::all_of(values.begin(), values.end(), isFinite))
            indices.push_back(i);
    }
    // With no finite embedding the full list comes back, so the result is empty only for empty
    // input, and a caller cannot assume that the listed embeddings are finite.
    if (indices.empty())
        for (size_t i = 0; i < embeddings.size(); ++i)
            indices.push_back(i);
    return indices;
}

std::vector<std::vector<double>> computeCentroids(const std::vector<std::vector<double>>& embeddings,
    const VBxOutput& vbxOutput, const std::vector<int64_t>& ahcLabels)
{
    if (embeddings.empty())
        return {};
    // Adjusted centroids take precedence and are returned as they are, even when gamma and pi are
    // filled.
    if (vbxOutput.wasAdjusted && !vbxOutput.centroids.empty())
        return vbxOutput.centroids;
    if (vbxOutput.gamma.empty() || vbxOutput.pi.empty())
        return centroidsFromLabels(embeddings, ahcLabels);

    // Dropped clusters close the gaps: for pi = {0.6, 0, 0.4} the result holds clusters 0 and 2,
    // and centroid 1 is cluster 2.
    std::vector<size_t> kept;
    for (size_t k = 0; k < vbxOutput.pi.size(); ++k)
        if (vbxOutput.pi[k] > minimumClusterWeight)
            kept.push_back(k);
    if (kept.empty())
        return centroidsFromLabels(embeddings, ahcLabels);

    const size_t d = embeddings.front().size();
    const size_t rows = std::min(embeddings.size(), vbxOutput.gamma.size());
    std::vector<std::vector<double>> centroids;
    for (size_t k : kept) {
        std::vector<double> sum(d, 0.0);
        double weight = 0;
        for (size_t j = 0; j < rows; ++j) {
            const auto& responsibilities = vbxOutput.gamma[j];
            const double responsibility = k < responsibilities.size() ? responsibilities[k] : 0.0;
            // The length is checked here although addScaled checks it too, because the weight must
            // count only vectors that were added. A NaN responsibility fails the comparison and is
            // left out.
            if (responsibility > 0 && embeddings[j].size() == d) {
                addScaled(sum, responsibility, embeddings[j]);
                weight += responsibility;
            }
        }
        // Responsibilities need not add up to 1: values 2 and 6 with 0.6 and 0.2 give 2.4 / 0.8 =
        // 3. A cluster without any weight keeps its zero vector, so the result still has one entry
        // per kept cluster.
        if (weight > 0)
            for (double& value : sum)
                value /= weight;
        centroids.push_back(std::move(sum));
    }
    return centroids;
}

std::vector<std::vector<double>> centroidsFromLabels(
    const std::vector<std::vector<double>>& embeddings, const std::vector<int64_t>& labels)
{
    if (embeddings.empty() || labels.size() != embeddings.size())
        return {};
    struct Sum {
        std::vector<double> values;
        double count = 0;
    };
    // The map is ordered, so centroids come out by rising label, not by first appearance, and gaps
    // vanish: labels 5, 2, 5 give centroid 0 for label 2 and centroid 1 for label 5.
    std::map<int64_t, Sum> sums;
    for (size_t i = 0; i < embeddings.size(); ++i) {
        Sum& sum = sums[labels[i]];
        if (sum.values.empty())
            sum.values.assign(embeddings[i].size(), 0.0);
        addScaled(sum.values, 1.0, embeddings[i]);
        sum.count += 1;
    }
    std::vector<std::vector<double>> centroids;
    for (auto& [label, sum] : sums) {
        for (double& value : sum.values)
            value /= sum.count;
        centroids.push_back(std::move(sum.values));
    }
    return centroids;
}

std::vector<std::vector<double>> meanCentroid(const std::vector<std::vector<double>>& embeddings)
{
    // The length is taken from the first embedding and the sum is divided by their number, so
    // there must be at least one.
    if (embeddings.empty())
        return {};
    std::vector<double> sum(embeddings.front().size(), 0.0);
    for (const auto& embedding : embeddings)
        addScaled(sum, 1.0, embedding);
    platform::blas::scale(1.0 / static_cast<double>(embeddings.size()), sum);
    return {sum};
}

std::vector<int64_t> assignToNearestCentroid(
    const std::vector<std::vector<double>>& embeddings, const std::vector<std::vector<double>>& centroids)
{
    if (embeddings.empty())
        return {};
    std::vector<int64_t> result(embeddings.size(), 0);
    // Without centroids, each embedding gets label 0.
    if (centroids.empty())
        return result;
    std::vector<std::vector<double>> units;
    units.reserve(centroids.size());
    for (const auto& centroid : centroids)
        units.push_back(unitLength(centroid));
    for (size_t i = 0; i < embeddings.size(); ++i) {
        // Scaling both sides makes the score the cosine. For (3, 4) against (10, 0) and (0, 1) the
        // scores are 0.6 and 0.8, so centroid 1 wins; raw products of 30 and 4 would have chosen
        // centroid 0.
        const std::vector<double> vector = unitLength(embeddings[i]);
        double best = -std::numeric_limits<double>::infinity();
        for (size_t c = 0; c < units.size(); ++c) {
            const bool comparable = !vector.empty() && units[c].size() == vector.size();
            // A centroid of another length scores 0, like a perpendicular one, and so ranks above
            // those with a negative cosine.
            const double score = comparable ? platform::blas::dot(vector, units[c]) : 0.0;
            // Strictly greater, so the lowest index wins a tie. A NaN score never wins; if there
            // is no other, the label stays 0.
            if (score > best) {
                best = score;
                result[i] = static_cast<int64_t>(c);
            }
        }
    }
    return result;
}

std::vector<std::vector<int64_t>> buildChunkAssignments(const SegmentationOutput& segmentation,
    const std::vector<TimedEmbedding>& embeddings, const std::vector<int64_t>& labels, int64_t clusterCount)
{
    // −2 marks a chunk and speaker without a label. Negative counts are raised to 0 first, since
    // cast to size_t they would become huge sizes.
    std::vector<std::vector<int64_t>> matrix(static_cast<size_t>(std::max<int64_t>(segmentation.numChunks, 0)),
        std::vector<int64_t>(static_cast<size_t>(std::max<int64_t>(segmentation.numSpeakers, 0)), -2));
    const size_t count = std::min(embeddings.size(), labels.size());
    for (size_t i = 0; i < count; ++i) {
        const int64_t chunk = embeddings[i].chunkIndex;
        const int64_t speaker = embeddings[i].speakerIndex;
        const int64_t label = labels[i];
        if (chunk < 0 || chunk >= static_cast<int64_t>(matrix.size()))
            continue;
        auto& row = matrix[static_cast<size_t>(chunk)];
        if (speaker < 0 || speaker >= static_cast<int64_t>(row.size()) || label < 0 || label >= clusterCount)
            continue;
        // If two embeddings name the same chunk and speaker, the later one stays. With 2 chunks, 3
        // speakers and 5 clusters, label 4 for chunk 1, speaker 0 gives row 1 as {4, −2, −2}.
        row[static_cast<size_t>(speaker)] = label;
    }
    return matrix;
}

} // namespace zerrant
