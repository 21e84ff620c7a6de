/*
 * Pins the fixed facts of each AsrModelVersion: its repository, cache folder, blank token, widths,
 * file names and compute units. The tests compare tables of literal values with the lookup
 * functions and with AsrModelFiles and AsrModels, and they neither load a model nor touch the
 * network. A changed name here means that models already downloaded are no longer found, so the
 * expected texts are written out instead of being built from the code under test.
 */
#include "ZerrantAudio/ASR/Parakeet/AsrModelFiles.h"
#include "ZerrantAudio/ASR/Parakeet/AsrModels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zerrant {
namespace {

// The folder cannot be derived from the repository by cutting "-coreml": that works for v2, v3 and
// tdtCtc110m, but ctcZhCn and tdtJa also lose the "0.6b". The blank token does not identify a
// version either, as v2 and tdtCtc110m share 1024. Fusing the encoder and being CTC-only are
// separate properties, each true for one version.
TEST(AsrModelVersion, EachVersionCarriesItsRepositoryTokensAndWidths)
{
    const struct {
        AsrModelVersion version;
        const char* name;
        const char* repository;
        const char* folder;
        int blank;
        int layers;
        int hidden;
        bool fused;
        bool ctcOnly;
    } cases[] = {
        {AsrModelVersion::v2, "v2", "ZerrantInference/parakeet-tdt-0.6b-v2-coreml", "parakeet-tdt-0.6b-v2", 1024, 2, 1024, false, false},
        {AsrModelVersion::v3, "v3", "ZerrantInference/parakeet-tdt-0.6b-v3-coreml", "parakeet-tdt-0.6b-v3", 8192, 2, 1024, false, false},
        {AsrModelVersion::tdtCtc110m, "tdtCtc110m", "ZerrantInference/parakeet-tdt-ctc-110m-coreml", "parakeet-tdt-ctc-110m", 1024, 1, 512, true, false},
        {AsrModelVersion::ctcZhCn, "ctcZhCn", "ZerrantInference/parakeet-ctc-0.6b-zh-cn-coreml", "parakeet-ctc-zh-cn", 7000, 2, 1024, false, true},
        {AsrModelVersion::tdtJa, "tdtJa", "ZerrantInference/parakeet-0.6b-ja-coreml", "parakeet-ja", 3072, 2, 1024, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rawValue(c.version), c.name);
        EXPECT_EQ(fromRawValue<AsrModelVersion>(c.name), c.version);
        EXPECT_EQ(rawValue(repo(c.version)), c.repository);
        EXPECT_EQ(folderName(c.version), c.folder);
        EXPECT_EQ(blankId(c.version), c.blank);
        EXPECT_EQ(decoderLayers(c.version), c.layers);
        EXPECT_EQ(encoderHiddenSize(c.version), c.hidden);
        EXPECT_EQ(hasFusedEncoder(c.version), c.fused);
        EXPECT_EQ(isCtcOnly(c.version), c.ctcOnly);
    }
    // The lookup is case-sensitive and answers an unknown name with an empty result.
    EXPECT_FALSE(fromRawValue<AsrModelVersion>("V3"));
}

// Only v3 adds the advice to delete the models directory. The file name has to follow the version,
// since the joint is called differently in v3 and tdtJa.
TEST(AsrModelVersion, MissingJointTextsNameTheVersionsJoint)
{
    const struct {
        AsrModelVersion version;
        const char* text;
    } cases[] = {
        {AsrModelVersion::v3, "Failed to load ASR models: Failed to load joint model JointDecisionv3.mlmodelc (required for v3; "
                              "delete the models directory to force a fresh download)"},
        {AsrModelVersion::v2, "Failed to load ASR models: Failed to load joint model JointDecision.mlmodelc"},
        {AsrModelVersion::tdtCtc110m, "Failed to load ASR models: Failed to load joint model JointDecision.mlmodelc"},
        {AsrModelVersion::tdtJa, "Failed to load ASR models: Failed to load joint model Jointerv2.mlmodelc"},
    };
    for (const auto& c : cases) {
        const auto error = AsrModels::missingJoint(c.version);
        EXPECT_EQ(error.kind(), AsrModelsErrorKind::loadingFailed);
        // Turned into a string so that the characters are compared and not the two pointers.
        EXPECT_EQ(std::string(error.what()), c.text);
    }
}

// The model names are listed in the order preprocessor, encoder, decoder, joint. tdtJa differs
// from the others in its decoder, joint and vocabulary names, and int4 for v2 or tdtJa still gives
// Encoder.mlmodelc.
TEST(AsrModelVersion, FileNamesFollowTheVersionAndThePrecision)
{
    const struct {
        AsrModelVersion version;
        ParakeetEncoderPrecision precision;
        std::vector<std::string> models;
        const char* vocabulary;
    } cases[] = {
        {AsrModelVersion::v3, ParakeetEncoderPrecision::int4,
            {"Preprocessor.mlmodelc", "EncoderInt4.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"}, "parakeet_vocab.json"},
        // Only v3 tells the precisions apart; ctcZhCn answers with the v2 names.
        {AsrModelVersion::v2, ParakeetEncoderPrecision::int4,
            {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecision.mlmodelc"}, "parakeet_vocab.json"},
        {AsrModelVersion::ctcZhCn, ParakeetEncoderPrecision::int8,
            {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecision.mlmodelc"}, "parakeet_vocab.json"},
        {AsrModelVersion::tdtJa, ParakeetEncoderPrecision::int4,
            {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoderv2.mlmodelc", "Jointerv2.mlmodelc"}, "vocab.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.version)));
        const auto files = AsrModelFiles::of(c.version, c.precision);
        EXPECT_EQ(files.models(), c.models);
        EXPECT_EQ(files.vocabulary, c.vocabulary);
    }
    // The split front end's preprocessor runs on the CPU alone, in the download and the load.
    const platform::ModelConfiguration gpu{platform::ComputeUnits::cpuAndGPU, false};
    // The requested GPU units apply to the encoder but not to the preprocessor in front of it.
    EXPECT_EQ(AsrModels::frontendSpecs(gpu, AsrModelVersion::v3, ParakeetEncoderPrecision::int4),
        (std::vector<ModelSpec>{{"Preprocessor.mlmodelc", platform::ComputeUnits::cpuOnly},
            {"EncoderInt4.mlmodelc", platform::ComputeUnits::cpuAndGPU}}));
    // With a fused encoder there is one stage instead of two. It includes the encoder's work, so
    // it follows the requested units rather than being held on the CPU.
    EXPECT_EQ(AsrModels::frontendSpecs(gpu, AsrModelVersion::tdtCtc110m),
        (std::vector<ModelSpec>{{"Preprocessor.mlmodelc", platform::ComputeUnits::cpuAndGPU}}));
    // Index 0 is the preprocessor and index 3 the joint, following the order of the file names.
    // Without a configuration the stages other than a split preprocessor get cpuAndNeuralEngine.
    EXPECT_EQ(AsrModels::downloadSpecs(AsrModelVersion::tdtJa)[0].computeUnits, platform::ComputeUnits::cpuOnly);
    EXPECT_EQ(AsrModels::downloadSpecs(AsrModelVersion::tdtJa)[3].computeUnits, platform::ComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(AsrModels::downloadSpecs(AsrModelVersion::tdtCtc110m)[0].computeUnits, platform::ComputeUnits::cpuAndNeuralEngine);
    // Called without a version, the set holds the plain joint name, not v3's
    // JointDecisionv3.mlmodelc.
    EXPECT_EQ(AsrModels::requiredModels(),
        (ModelNames::NameSet{"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecision.mlmodelc"}));
}

} // namespace
} // namespace zerrant
