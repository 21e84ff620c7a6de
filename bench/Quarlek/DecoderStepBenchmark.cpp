// Times what one decoded token costs besides the model's prediction: the
// logits filters and the sampler over 51 865 scores, and the copy of one
// step's keys and values into the cache with the mask updates, at the cache
// width of a base-sized model. Also counts the heap allocations of a step,
// which should be none once the sampler's scratch exists.

#include "Quarlek/LogitsFilters/SuppressBlankFilter.h"
#include "Quarlek/LogitsFilters/SuppressTokensFilter.h"
#include "Quarlek/LogitsFilters/TimestampRulesFilter.h"
#include "Quarlek/TextDecoder/TextDecoding.h"
#include "Quarlek/TokenSampler/GreedyTokenSampler.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <random>

namespace {

std::atomic<long> allocations{0};

} // namespace

void* operator new(std::size_t size)
{
    ++allocations;
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

using namespace quarlek;
using platform::MultiArray;
using Type = platform::MultiArrayDataType;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int64_t kVocabulary = 51865;
constexpr int64_t kEmbedDim = 3072; // 6 layers × 512
constexpr int64_t kPositions = 224;

// Microseconds per call, the median of 9 rounds, and heap allocations per call.
void report(const char* name, int calls, const std::function<void()>& call)
{
    call();
    std::vector<double> rounds;
    long allocated = 0;
    for (int r = 0; r < 9; ++r) {
        const long before = allocations;
        const auto start = Clock::now();
        for (int i = 0; i < calls; ++i)
            call();
        rounds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls);
        allocated += allocations - before;
    }
    std::sort(rounds.begin(), rounds.end());
    std::printf("%-44s %9.1f us  %6.2f allocations\n", name, rounds[4], double(allocated) / (9.0 * calls));
}

} // namespace

int main()
{
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 2.0f);
    std::vector<float> scores(kVocabulary);
    for (auto& score : scores)
        score = noise(random);
    auto logits = MultiArray::fromValues({1, 1, kVocabulary}, scores);
    const SpecialTokens special;

    std::vector<int64_t> tokens{special.startOfTranscriptToken, special.englishToken, special.transcribeToken,
        special.timeTokenBegin, 400, 401, special.timeTokenBegin + 50, 402};
    tokens.reserve(kPositions + 2);
    std::vector<float> logProbs(tokens.size(), 0.0f);
    logProbs.reserve(kPositions + 2);
    std::vector<int64_t> suppressed;
    for (int64_t t = 1; t < 90; ++t)
        suppressed.push_back(t * 13);
    const SuppressBlankFilter blank(special, 4);
    const SuppressTokensFilter suppress(suppressed);
    const TimestampRulesFilter timestamps(special, 4, std::nullopt, true);

    // The filters need fresh scores each time; the copy is timed on its own.
    auto refill = [&] { std::copy(scores.begin(), scores.end(), logits.data<float>()); };
    report("refill the logits (included below)", 200, refill);
    report("filters (blank, 89 suppressed, timestamps)", 200, [&] {
        refill();
        blank.filterLogits(logits, tokens);
        suppress.filterLogits(logits, tokens);
        timestamps.filterLogits(logits, tokens);
    });
    GreedyTokenSampler greedy(0.0f, special.endToken, {});
    report("greedy sample", 200, [&] {
        auto result = greedy.update(std::move(tokens), logits, std::move(logProbs));
        result.tokens.pop_back();
        result.logProbs.pop_back();
        tokens = std::move(result.tokens);
        logProbs = std::move(result.logProbs);
    });
    DecodingOptions options;
    options.topK = 5;
    GreedyTokenSampler topK(0.6f, special.endToken, options, [&] { return 0.5f; });
    report("top-5 sample at temperature 0.6", 200, [&] { topK.sample(logits); });

    MultiArray keyCache({1, kEmbedDim, 1, kPositions}, Type::float16);
    MultiArray valueCache({1, kEmbedDim, 1, kPositions}, Type::float16);
    MultiArray keySlice({1, kEmbedDim, 1, 1}, Type::float16);
    MultiArray valueSlice({1, kEmbedDim, 1, 1}, Type::float16);
    MultiArray paddingMask({1, kPositions}, Type::float16);
    MultiArray updateMask({1, kPositions}, Type::int32);
    int64_t position = 0;
    report("cache copy and masks (E = 3072)", 2000, [&] {
        TextDecoding::updateKVCache(keyCache, keySlice, valueCache, valueSlice, position);
        paddingMask.setValue(position + 1, 0);
        updateMask.setValue(position, 0);
        updateMask.setValue(position + 1, 1);
        position = (position + 1) % (kPositions - 1);
    });
    return 0;
}
