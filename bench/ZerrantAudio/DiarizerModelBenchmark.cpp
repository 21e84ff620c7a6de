// The offline diarizer's real-size models (made by make_diarizer_models.py)
// loaded through the model runtime, its safety check included, and each kind
// of prediction a diarization run makes timed on its own: the floor no run
// can go below. Prints per-prediction times (the embedding also with a
// window's speaker masks in one prediction, when the model takes them so)
// and the floor for recordings of 10 and 60 minutes.
//
//   /usr/bin/python3 bench/ZerrantAudio/make_diarizer_models.py /tmp/diarizer-models
//   build/bench/ZerrantAudio/zerrant_diarizer_model_benchmark /tmp/diarizer-models [embeddings per window]

#include "Platform/DSP/Blas.h"
#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/MultiArray.h"
#include "bench/Support/TimedModelLoad.h"
#include "bench/Support/Timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace platform;
namespace fs = std::filesystem;

namespace {

using bench::Clock;

constexpr int64_t windowSamples = 160000;
constexpr int64_t segmentationFrames = 589;
constexpr int64_t maxBatch = 32;

MultiArray noise(std::vector<int64_t> shape, float scale, uint32_t seed)
{
    MultiArray array(std::move(shape), MultiArrayDataType::float32);
    std::mt19937 random(seed);
    std::normal_distribution<float> normal(0, scale);
    auto* values = static_cast<float*>(array.dataPointer());
    for (int64_t i = 0; i < array.count(); ++i)
        values[i] = normal(random);
    return array;
}

CompiledModel load(const fs::path& repository, const char* name) { return bench::loadTimed(repository, name, 22); }

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <models directory> [embeddings per window]\n", argv[0]);
        return 2;
    }
    const fs::path repository = fs::path(argv[1]) / "speaker-diarization";
    const double embeddingsPerWindow = argc > 2 ? std::atof(argv[2]) : 2.0;
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // loading and each timing take a while
    std::printf("BLAS: %s\n", blas::libraryDescription().c_str());

    try {
        std::printf("Loading through the model runtime:\n");
        const CompiledModel segmentation = load(repository, "Segmentation.mlmodelc");
        const CompiledModel fbank = load(repository, "FBank.mlmodelc");
        const CompiledModel embedding = load(repository, "Embedding.mlmodelc");
        const CompiledModel plda = load(repository, "PldaRho.mlmodelc");

        const MultiArray oneWindow = noise({1, 1, windowSamples}, 0.1f, 1);
        const MultiArray fullBatch = noise({maxBatch, 1, windowSamples}, 0.1f, 2);
        const MultiArray features = *fbank.prediction(DictionaryFeatureProvider{{"audio", oneWindow}}).multiArray("fbank_features");
        MultiArray weights({1, segmentationFrames}, MultiArrayDataType::float32);
        weights.fill(1);
        const MultiArray embeddings = noise({maxBatch, 256}, 1.0f, 3);

        std::printf("Seconds per prediction (median of 5):\n");
        const double segmentationOne = bench::timeCalls(5, [&] { segmentation.prediction(DictionaryFeatureProvider{{"audio", oneWindow}}); }).median;
        const double segmentationBatch = bench::timeCalls(5, [&] { segmentation.prediction(DictionaryFeatureProvider{{"audio", fullBatch}}); }).median;
        const double fbankOne = bench::timeCalls(5, [&] { fbank.prediction(DictionaryFeatureProvider{{"audio", oneWindow}}); }).median;
        const double fbankBatch = bench::timeCalls(5, [&] { fbank.prediction(DictionaryFeatureProvider{{"audio", fullBatch}}); }).median;
        const double embeddingOne = bench::timeCalls(5, [&] {
            embedding.prediction(DictionaryFeatureProvider{{"fbank_features", features}, {"weights", weights}});
        }).median;
        const double pldaBatch = bench::timeCalls(5, [&] { plda.prediction(DictionaryFeatureProvider{{"embeddings", embeddings}}); }).median;
        std::printf("  segmentation, 1 window      %8.4f  (%.4f per window)\n", segmentationOne, segmentationOne);
        std::printf("  segmentation, 32 windows    %8.4f  (%.4f per window)\n", segmentationBatch, segmentationBatch / maxBatch);
        std::printf("  filterbank, 1 window        %8.4f\n", fbankOne);
        std::printf("  filterbank, 32 windows      %8.4f  (%.4f per window)\n", fbankBatch, fbankBatch / maxBatch);
        std::printf("  embedding, 1 speaker mask   %8.4f\n", embeddingOne);
        std::printf("  PLDA projection, 32 rows    %8.4f\n", pldaBatch);
        // A window's masks as the rows of one prediction over its features,
        // when the model takes them so; each row against its own prediction.
        const auto& weightsInput = *embedding.modelDescription().input("weights")->multiArrayConstraint;
        std::vector<double> together{embeddingOne}; // [n - 1]: n masks in one prediction
        for (int64_t n = 2; n <= maxBatch && weightsInput.allows({n, segmentationFrames}); ++n) {
            MultiArray masks({n, segmentationFrames}, MultiArrayDataType::float32);
            std::mt19937 random(static_cast<uint32_t>(n));
            std::uniform_real_distribution<float> uniform(0, 1);
            for (int64_t i = 0; i < masks.count(); ++i)
                masks.data<float>()[i] = uniform(random);
            const auto inputs = DictionaryFeatureProvider{{"fbank_features", features}, {"weights", masks}};
            const auto rows = embedding.prediction(inputs).multiArray("embedding")->toVector<float>();
            double worst = 0;
            for (int64_t r = 0; r < n; ++r) {
                MultiArray one({1, segmentationFrames}, MultiArrayDataType::float32);
                std::copy_n(masks.data<float>() + r * segmentationFrames, segmentationFrames, one.data<float>());
                const auto alone = embedding.prediction(DictionaryFeatureProvider{{"fbank_features", features}, {"weights", one}})
                                       .multiArray("embedding")->toVector<float>();
                for (size_t j = 0; j < alone.size(); ++j)
                    worst = std::max(worst, std::abs(double(rows[r * alone.size() + j]) - alone[j])
                            / std::max({std::abs(double(alone[j])), std::abs(double(rows[r * alone.size() + j])), 1e-6}));
            }
            together.push_back(bench::timeCalls(5, [&] { embedding.prediction(inputs); }).median);
            std::printf("  embedding, %2lld masks at once  %8.4f  (%.4f per mask; largest relative difference to one at a time %.1e)\n",
                static_cast<long long>(n), together.back(), together.back() / n, worst);
        }

        // Windows of 10 s every 2 s; every window's filterbank in batches of
        // 32; `embeddingsPerWindow` embeddings per window, projected 32 at a time.
        const double perWindowSegmentation = std::min(segmentationOne, segmentationBatch / maxBatch);
        const double perWindowFbank = std::min(fbankOne, fbankBatch / maxBatch);
        // A window's masks go in predictions of up to together.size() rows;
        // a fractional count mixes the two neighbouring whole ones.
        const auto windowEmbedding = [&](double masks) {
            const auto limit = static_cast<double>(together.size());
            const double full = std::floor(masks / limit);
            const double rest = masks - full * limit;
            const auto cost = [&](double n) {
                if (n <= 0)
                    return 0.0;
                const auto lower = static_cast<size_t>(std::floor(n));
                const double share = n - std::floor(n);
                const double low = lower == 0 ? 0.0 : together[lower - 1];
                return share == 0 ? low : low + share * (together[lower] - low);
            };
            return full * together.back() + cost(rest);
        };
        std::printf("Floor with %.1f embeddings per window (predictions only), %zu masks per prediction at most:\n",
            embeddingsPerWindow, together.size());
        for (double minutes : {10.0, 60.0}) {
            const double windows = std::ceil((minutes * 60 - 10) / 2) + 1;
            const double floor = windows * (perWindowSegmentation + perWindowFbank + windowEmbedding(embeddingsPerWindow))
                + std::ceil(windows * embeddingsPerWindow / maxBatch) * pldaBatch;
            std::printf("  %2.0f min: %5.0f windows, %7.1f s, real-time factor %6.1f (audio seconds per second)\n",
                minutes, windows, floor, minutes * 60 / floor);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
