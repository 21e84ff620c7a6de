/*
 * Checks how the Magpie configuration, constants, end-of-sequence id and local transformer weights
 * are read from a folder on disk. The fixture writes a tiny, complete folder before each test, and
 * the tests then overwrite, reshape or delete single files and look at the value, error or log
 * line that results. The configuration is read first and handed to the transformer loader, because
 * the shapes expected there depend on it. Errors are told apart by kind and by their first and
 * second strings, which here carry a file name and a shape message.
 */
#include "MagpieTestSupport.h"

#include "ZerrantAudio/TTS/Magpie/MagpieConstantsLoader.h"
#include "ZerrantAudio/TTS/Magpie/MagpieError.h"
#include "ZerrantAudio/TTS/Magpie/MagpieLocalTransformerLoader.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Testing/RecordedLog.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

using namespace zerrant;
namespace fs = std::filesystem;
namespace mtiny = zerrant::testsupport::MagpieTiny;
using platform::testsupport::thrownError;

namespace {

class MagpieLoaders : public ::testing::Test {
protected:
    // Runs after the members are built, so folder() already lies inside a live temporary
    // directory, and each test may damage the files without affecting the next.
    void SetUp() override { mtiny::writeConstants(folder()); }
    fs::path folder() const { return temp.path() / "constants"; }
    // Replaces the whole configuration: a key left out of the text is absent for the loader, not
    // carried over from the tiny set.
    void writeJson(const std::string& text) { platform::writeFileAtomically(folder() / "constants.json", text); }

    platform::testsupport::TemporaryFolder temp;
    platform::testsupport::RecordedLog log;
};

} // namespace

TEST_F(MagpieLoaders, ReadsTheTinyFolder)
{
    const auto bundle = MagpieConstantsLoader::load(folder());
    EXPECT_EQ(bundle.config.dModel, 16);
    EXPECT_EQ(bundle.config.audioEosId, 31);
    EXPECT_EQ(bundle.config.maxTextLength, 256) << "absent key keeps its default";
    ASSERT_EQ(bundle.speakerEmbeddings.size(), 5u);
    EXPECT_FLOAT_EQ(bundle.speakerEmbeddings[2][0], 0.3f);
    ASSERT_EQ(bundle.audioEmbeddings.size(), 2u);
    EXPECT_EQ(bundle.textEosId, 3);
    EXPECT_EQ(log.messagesOf("MagpieConstantsLoader"),
        std::vector<std::string>{"Loaded Magpie constants: 5 speakers × 4×16, 2 codebooks × 32×16, textEosId=3"});
    const auto weights = MagpieLocalTransformerLoader::load(folder(), bundle.config);
    EXPECT_EQ(weights.outProjWeights.size(), 2u);
    EXPECT_EQ(weights.ffnConv1Weight.size(), 1024u * 256u) << "a trailing unit dimension is accepted";
    EXPECT_EQ(log.messagesOf("MagpieLocalTransformerLoader").back(),
        "Loaded local transformer weights: localDim=256, ffnDim=1024, maxPositions=10, codebooks=2");
}

TEST_F(MagpieLoaders, ConfigurationFallbacksAndRefusals)
{
    // One good and one mistyped key in the same object: the bad value costs only its own key, and
    // the 4 is still taken.
    writeJson(R"({"num_codebooks": 4, "d_model": "wide"})");
    const auto config = MagpieConstantsLoader::loadConfig(folder());
    EXPECT_EQ(config.numCodebooks, 4);
    EXPECT_EQ(config.dModel, 768) << "a string falls back to the default";
    // Valid JSON whose top level is an array is refused just like text that does not parse,
    // whereas a mistyped value inside an object is tolerated.
    for (const char* bad : {"[1, 2]", "not json"}) {
        writeJson(bad);
        const auto error = thrownError<MagpieError>([&] { MagpieConstantsLoader::loadConfig(folder()); });
        ASSERT_TRUE(error) << bad;
        EXPECT_EQ(error->kind(), MagpieErrorKind::invalidConstants);
        EXPECT_TRUE(error->first().starts_with("constants.json: ")) << error->first();
    }
    fs::remove(folder() / "constants.json");
    EXPECT_EQ(MagpieConstantsLoader::loadConfig(folder()), MagpieModelConfig{});
    // Comparing the whole list also shows that the string fallback and the two refusals above
    // recorded nothing under this name.
    EXPECT_EQ(log.messagesOf("MagpieConstantsLoader"), std::vector<std::string>{"constants.json missing; falling back to built-in defaults"});
}

TEST_F(MagpieLoaders, EmbeddingCountsFollowTheConfiguration)
{
    // Four codebooks want four tables; the folder has two.
    writeJson(R"({"d_model": 16, "num_codebooks": 4, "num_codes_per_codebook": 32, "speaker_context_length": 4})");
    // Tables 0 and 1 exist, so loading stops at the third and names it.
    auto error = thrownError<MagpieError>([&] { MagpieConstantsLoader::load(folder()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->first(), "audio_embedding_2.npy");
    // A count of -3 has to behave like 0 in both loaders; converted to an unsigned size it would
    // become enormous.
    for (const char* none : {R"({"d_model": 16, "num_codebooks": 0, "num_codes_per_codebook": 32, "speaker_context_length": 4})",
             R"({"d_model": 16, "num_codebooks": -3, "num_codes_per_codebook": 32, "speaker_context_length": 4})"}) {
        writeJson(none);
        const auto bundle = MagpieConstantsLoader::load(folder());
        EXPECT_TRUE(bundle.audioEmbeddings.empty());
        EXPECT_TRUE(MagpieLocalTransformerLoader::load(folder(), bundle.config).outProjWeights.empty());
    }
    // The configuration with -3 codebooks is still in place, so no audio table can cause the
    // failure that follows.
    fs::remove(folder() / "speaker_2.npy");
    error = thrownError<MagpieError>([&] { MagpieConstantsLoader::load(folder()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), MagpieErrorKind::modelFileNotFound);
    EXPECT_EQ(error->first(), "speaker_2.npy");
}

TEST_F(MagpieLoaders, EndOfSequenceIdCases)
{
    // eos_token_id wins over text_eos_id, which steps in when the first is not a number. Unusable
    // content gives 0 without an error, unlike constants.json. The 99999999999 exceeds int32_t and
    // must also give 0; cut to 32 bits it would pass as 1215752191.
    const struct {
        const char* json;
        int32_t id;
    } rows[] = {
        {R"({"eos_token_id": 9, "text_eos_id": 3})", 9},
        {R"({"eos_token_id": "x", "text_eos_id": 3})", 3},
        {R"({})", 0},
        {R"([5])", 0},
        {R"({"eos_token_id": 99999999999})", 0},
        {"garbage", 0},
    };
    for (const auto& row : rows) {
        platform::writeFileAtomically(folder() / "tokenizer_metadata.json", std::string(row.json));
        EXPECT_EQ(MagpieConstantsLoader::loadTextEosId(folder()), row.id) << row.json;
    }
    fs::remove(folder() / "tokenizer_metadata.json");
    EXPECT_EQ(MagpieConstantsLoader::loadTextEosId(folder()), 0);
}

TEST_F(MagpieLoaders, LocalTransformerShapes)
{
    const auto lt = folder() / "local_transformer";
    MagpieModelConfig config = MagpieConstantsLoader::loadConfig(folder());
    // Both orders hold 262144 values, so only a comparison of the dimensions, not of the element
    // count, can notice the swap.
    mtiny::writeNpy(lt / "ffn_conv1_weight.npy", {256, 1024}, std::vector<float>(256 * 1024));
    auto error = thrownError<MagpieError>([&] { MagpieLocalTransformerLoader::load(folder(), config); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->second(), "expected shape [1024, 256] or [1024, 256, 1], got [256, 1024]");
    // The good shape goes back first, so that the next refusal can come only from the changed
    // dModel.
    mtiny::writeNpy(lt / "ffn_conv1_weight.npy", {1024, 256}, std::vector<float>(256 * 1024));
    config.dModel = 512;
    error = thrownError<MagpieError>([&] { MagpieLocalTransformerLoader::load(folder(), config); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->second(), "expected shape [256, 512], got [256, 16]");
    config.dModel = 16;
    // With two codebooks, index 1 is the last bias, so the check has to run through to the end of
    // the list.
    fs::remove(lt / "out_proj_1_bias.npy");
    error = thrownError<MagpieError>([&] { MagpieLocalTransformerLoader::load(folder(), config); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->first(), "local_transformer/out_proj_1_bias.npy");
    // With the whole directory gone, the error names the directory and not the first file expected
    // in it.
    fs::remove_all(lt);
    error = thrownError<MagpieError>([&] { MagpieLocalTransformerLoader::load(folder(), config); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->first(), "local_transformer");
}
