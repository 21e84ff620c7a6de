/*
 * Checks the PLDA transform from 256-value embeddings to 128-value rho rows with a tiny model that
 * doubles its input. The fixture writes a model variant, wraps it in a transform and gathers every
 * log message, so tests can look at results, error texts and warm-up lines together. Batching,
 * refusals and cancellation go through the fixture; the cosine test builds its own transform.
 */
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizationError.h"
#include "ZerrantAudio/Diarizer/Offline/PLDATransform.h"
#include "ZerrantAudio/Testing/OfflineDiarizerTinyModels.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Log/Logging.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

using namespace zerrant;
namespace diarizerTiny = zerrant::testsupport::OfflineDiarizerTinyModels;

namespace {

// Embedding i holds i + j / 1000 at position j.
std::vector<std::vector<float>> numberedEmbeddings(size_t count, size_t length = 256)
{
    // Every row differs from the others, so a swapped or repeated row shows in the result: row 1
    // holds 1.0 at position 0 and 1.127 at position 127.
    std::vector<std::vector<float>> embeddings(count, std::vector<float>(length));
    for (size_t i = 0; i < count; ++i)
        for (size_t j = 0; j < length; ++j)
            embeddings[i][j] = static_cast<float>(i) + static_cast<float>(j) / 1000.0F;
    return embeddings;
}

std::string failureText(const std::function<void()>& body)
{
    // Returns the empty text when the body throws nothing; an exception of another type passes
    // through and fails the test.
    try {
        body();
    } catch (const OfflineDiarizationError& error) {
        return error.what();
    }
    return "";
}

class PLDA : public ::testing::Test {
protected:
    PLDATransform transform(bool missingRows = false, int64_t smallestBatch = 1)
    {
        // Each variant gets its own folder, such as "1-2" for missing rows with a smallest batch
        // of 2, so one test can hold several models side by side.
        const auto name = std::to_string(missingRows) + "-" + std::to_string(smallestBatch);
        return PLDATransform(platform::CompiledModel::load(diarizerTiny::writePldaRho(folder / name, missingRows, smallestBatch)),
            std::vector<double>(128, 1.0));
    }

    platform::testsupport::TemporaryFolder folder;
    std::vector<std::string> lines;
    // Declared after lines, so it is destroyed first and no record can reach a vector that is
    // already gone.
    platform::ScopedLogSink sink{[this](const platform::LogRecord& record) { lines.push_back(record.message); }};
};

} // namespace

TEST_F(PLDA, BatchesOfAtMostThirtyTwoKeepTheInputOrder)
{
    const auto plda = transform();
    for (const size_t count : {1u, 32u, 33u, 64u}) {
        // The model takes at most 32 rows, so 33 and 64 succeed only when split.
        const auto input = numberedEmbeddings(count);
        const auto rows = plda.transform(input);
        ASSERT_EQ(rows.size(), count);
        for (size_t i = 0; i < count; ++i) {
            ASSERT_EQ(rows[i].size(), 128u);
            // The first and last of the 128 columns are compared; row 32 of 33 is the first one to
            // come from the second batch.
            EXPECT_DOUBLE_EQ(rows[i][0], 2.0 * input[i][0]) << count << " row " << i;
            EXPECT_DOUBLE_EQ(rows[i][127], 2.0 * static_cast<double>(input[i][127])) << count << " row " << i;
        }
    }
    EXPECT_EQ(plda.psi.size(), 128u);
    EXPECT_EQ(plda.transformSingle(numberedEmbeddings(1).front()), plda.transform(numberedEmbeddings(1)).front());
}

TEST_F(PLDA, RefusalsAndWarmUp)
{
    const auto plda = transform();
    // Only the row at index 2 is short, so a check of the first row alone would miss it.
    auto badThird = numberedEmbeddings(4);
    badThird[2].pop_back();
    EXPECT_EQ(failureText([&] { plda.transform(badThird); }), "Invalid configuration: Expected 256-dim embeddings, got 255");
    EXPECT_EQ(failureText([&] { plda.transformSingle(std::vector<float>(3)); }),
        "Invalid configuration: Expected 256-dim embedding, got 3");
    EXPECT_EQ(failureText([&] { transform(true).transform(numberedEmbeddings(3)); }),
        "Processing failed: PldaRho model did not produce rho output");

    // An empty list runs nothing, not even the warm-up of a model that would fail.
    const auto refusing = transform(true, 2);
    // Drops what earlier transforms logged, so that an empty list below speaks for this call
    // alone.
    lines.clear();
    EXPECT_TRUE(refusing.transform({}).empty());
    EXPECT_TRUE(lines.empty());

    // A model refusing a single row fails its warm-up; the batch still runs.
    const auto rows = transform(false, 2).transform(numberedEmbeddings(2));
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
        [](const std::string& line) { return line.starts_with("PLDA warmup skipped due to error: "); }));
}

TEST_F(PLDA, CancellationStopsBeforeTheNextBatch)
{
    const auto plda = transform();
    platform::Task task([&] {
        // Spinning until the cancellation is seen puts it in place before transform starts, so the
        // result does not depend on which thread runs first. The 40 rows would need two batches.
        while (!platform::isCancelled())
            std::this_thread::yield();
        plda.transform(numberedEmbeddings(40));
    });
    task.cancel();
    EXPECT_THROW(task.wait(), platform::CancellationError);
}

TEST(PLDACosine, OnlyRhoLengthVectorsWithNorms)
{
    platform::testsupport::TemporaryFolder folder;
    // The cosine needs no psi, so an empty one will do here.
    const PLDATransform plda(platform::CompiledModel::load(diarizerTiny::writePldaRho(folder.path())), {});
    const std::vector<double> ones(128, 1.0);
    const std::vector<double> zeros(128, 0.0);
    std::vector<double> half(128, 0.0);
    std::fill(half.begin(), half.begin() + 64, 1.0);
    EXPECT_DOUBLE_EQ(plda.cosineSimilarity(ones, ones), 1.0);
    // A zero norm gives 0 instead of the NaN of a division by zero.
    EXPECT_DOUBLE_EQ(plda.cosineSimilarity(ones, zeros), 0.0);
    // The dot product is 64 and the norms are √128 and √64, which gives √(64/128).
    EXPECT_NEAR(plda.cosineSimilarity(ones, half), std::sqrt(0.5), 1e-12);
    // These vectors are parallel, yet a length other than 128 yields 0.
    EXPECT_DOUBLE_EQ(plda.cosineSimilarity(std::vector<double>(127, 1.0), std::vector<double>(127, 1.0)), 0.0);
}
