#include "ZerrantAudio/Models/LSEENDModelNames.h"
#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/Models/Repo.h"
#include "ZerrantAudio/Models/SortformerConfig.h"

#include <gtest/gtest.h>

#include <set>

using namespace zerrant;
using ModelNames::NameSet;

TEST(Repo, EveryCaseRoundTripsAndLivesInItsRemoteRepository)
{
    const auto& all = Repos::allCases();
    ASSERT_EQ(all.size(), 32u);
    std::set<std::string> folders;
    for (auto repo : all) {
        const std::string raw = rawValue(repo);
        EXPECT_EQ(repoFromRawValue(raw), repo) << raw;
        EXPECT_EQ(raw, "ZerrantInference/" + std::string(name(repo)));
        // The raw value begins with the hub repository: the sub-folder comes after it.
        EXPECT_EQ(raw.rfind(remotePath(repo), 0), 0u) << raw;
        EXPECT_TRUE(folders.insert(folderName(repo)).second) << "two repositories share " << folderName(repo);
    }
    for (std::string_view refused : {"silero-vad-coreml", "ZerrantInference/Silero-vad-coreml",
             "ZerrantInference/silero-vad-coreml/", "", "ZerrantInference/"})
        EXPECT_EQ(repoFromRawValue(refused), std::nullopt) << refused;
}

TEST(Repo, RemoteRepositorySubPathAndFolder)
{
    struct Case {
        Repo repo;
        std::string_view remote;
        std::optional<std::string_view> subPath;
        std::string_view folder;
    };
    const Case cases[] = {
        {Repo::vad, "ZerrantInference/silero-vad-coreml", std::nullopt, "silero-vad"},
        {Repo::parakeetV3, "ZerrantInference/parakeet-tdt-0.6b-v3-coreml", std::nullopt, "parakeet-tdt-0.6b-v3"},
        {Repo::parakeetCtc110m, "ZerrantInference/parakeet-ctc-110m-coreml", std::nullopt,
            "parakeet-ctc-110m-coreml"},
        {Repo::parakeetCtcZhCn, "ZerrantInference/parakeet-ctc-0.6b-zh-cn-coreml", std::nullopt,
            "parakeet-ctc-zh-cn"},
        {Repo::parakeetEou160, "ZerrantInference/parakeet-realtime-eou-120m-coreml", "160ms",
            "parakeet-eou-streaming/160ms"},
        {Repo::parakeetEou1280, "ZerrantInference/parakeet-realtime-eou-120m-coreml", "1280ms",
            "parakeet-eou-streaming/1280ms"},
        {Repo::nemotronStreaming80, "ZerrantInference/nemotron-speech-streaming-en-0.6b-coreml",
            "nemotron_coreml_80ms", "nemotron-streaming/80ms"},
        {Repo::diarizer, "ZerrantInference/speaker-diarization-coreml", std::nullopt, "speaker-diarization"},
        {Repo::kokoro, "ZerrantInference/kokoro-82m-coreml", std::nullopt, "kokoro"},
        {Repo::kokoroAneZh, "ZerrantInference/kokoro-82m-coreml", "ANE-zh", "kokoro-82m-coreml/ANE-zh"},
        {Repo::lseendAmi, "ZerrantInference/ls-eend-coreml", "optimized/ami", "ls-eend/ami"},
        {Repo::qwen3AsrInt8, "ZerrantInference/qwen3-asr-0.6b-coreml", "int8", "qwen3-asr-0.6b/int8"},
        {Repo::multilingualG2p, "ZerrantInference/charsiu-g2p-byt5-coreml", std::nullopt, "charsiu-g2p-byt5"},
        {Repo::styletts2, "ZerrantInference/StyleTTS-2-coreml", "iteration_3/compiled", "styletts2"},
        {Repo::cohereTranscribeCoreml, "ZerrantInference/cohere-transcribe-03-2026-coreml", "q8",
            "cohere-transcribe/q8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rawValue(c.repo));
        EXPECT_EQ(remotePath(c.repo), c.remote);
        EXPECT_EQ(subPath(c.repo), c.subPath);
        EXPECT_EQ(folderName(c.repo), c.folder);
    }
    EXPECT_EQ(rawValue(Repo::nemotronStreaming80), "ZerrantInference/nemotron-speech-streaming-en-0.6b-coreml/80ms");
}

TEST(ModelNames, RequiredFilesByRepositoryAndVariant)
{
    struct Case {
        Repo repo;
        std::optional<std::string_view> variant;
        NameSet expected;
    };
    const NameSet chunkedDiarizer{"pyannote_segmentation.mlmodelc", "wespeaker_v2.mlmodelc"};
    const NameSet offlineDiarizer{"Segmentation.mlmodelc", "FBank.mlmodelc", "Embedding.mlmodelc",
        "PldaRho.mlmodelc", "plda-parameters.json"};
    const NameSet parakeetInt8{"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc",
        "JointDecisionv3.mlmodelc"};
    const NameSet styleDefault{"text_encoder_fp16.mlmodelc", "bert_fp16.mlmodelc", "ref_encoder_fp16.mlmodelc",
        "fused_diffusion_sampler_fp16.mlmodelc", "duration_predictor_fp16.mlmodelc", "fused_f0n_har_source.mlmodelc",
        "decoder_pre_fp16.mlmodelc", "decoder_upsample_fp16.mlmodelc"};
    const NameSet qwen{"qwen3_asr_audio_encoder_v2.mlmodelc", "qwen3_asr_decoder_stateful.mlmodelc",
        "qwen3_asr_embeddings.bin"};
    const Case cases[] = {
        {Repo::vad, "anything", {"silero-vad-unified-256ms-v6.0.0.mlmodelc"}},
        {Repo::parakeetV3, "int4",
            {"Preprocessor.mlmodelc", "EncoderInt4.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"}},
        {Repo::parakeetV3, "INT4", parakeetInt8},
        {Repo::parakeetV3, "int8", parakeetInt8},
        {Repo::parakeetV3, std::nullopt, parakeetInt8},
        {Repo::parakeetV2, std::nullopt,
            {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecision.mlmodelc"}},
        {Repo::diarizer, "offline", offlineDiarizer},
        {Repo::diarizer, "Offline", chunkedDiarizer},
        {Repo::diarizer, std::nullopt, chunkedDiarizer},
        {Repo::sortformer, "Sortformer_v2.1.mlmodelc", {"Sortformer_v2.1.mlmodelc"}},
        {Repo::lseendAmi, "100ms/ls_eend_ami_100ms", {"100ms/ls_eend_ami_100ms.mlmodelc"}},
        {Repo::styletts2, "t128", {"bert_fp16_t128.mlmodelc", "fused_diffusion_sampler_fp16_t128.mlmodelc"}},
        {Repo::styletts2, "t512", styleDefault},
        {Repo::styletts2, std::nullopt, styleDefault},
        {Repo::kokoro, std::nullopt, {"G2PEncoder.mlmodelc", "G2PDecoder.mlmodelc", "g2p_vocab.json"}},
        {Repo::qwen3Asr, std::nullopt, qwen},
        {Repo::qwen3AsrInt8, "f32", qwen},
        {Repo::nemotronStreaming560, std::nullopt,
            {"preprocessor.mlmodelc", "encoder/encoder_int8.mlmodelc", "decoder.mlmodelc", "joint.mlmodelc",
                "tokenizer.json", "metadata.json"}},
        {Repo::parakeetTdtCtc110m, std::nullopt, {"Preprocessor.mlmodelc", "Decoder.mlmodelc", "JointDecision.mlmodelc"}},
        {Repo::pocketTts, std::nullopt,
            {"cond_step.mlmodelc", "flowlm_step.mlmodelc", "flow_decoder.mlmodelc", "mimi_decoder.mlmodelc",
                "constants_bin"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rawValue(c.repo) + " / " + std::string(c.variant.value_or("(none)")));
        EXPECT_EQ(ModelNames::getRequiredModelNames(c.repo, c.variant), c.expected);
    }

    EXPECT_EQ(ModelNames::getRequiredModelNames(Repo::sortformer).size(), 6u);
    EXPECT_EQ(ModelNames::getRequiredModelNames(Repo::lseendDihard3).size(), 20u);
    EXPECT_EQ(ModelNames::getRequiredModelNames(Repo::styletts2, "all").size(), 14u);
    EXPECT_TRUE(ModelNames::StyleTTS2::bucketModels(100).empty());

    const auto zh = ModelNames::getRequiredModelNames(Repo::kokoroAneZh);
    EXPECT_TRUE(zh.count("voices/zf_001.bin") && zh.count("g2pw/g2pw.mlmodelc"));
    EXPECT_FALSE(zh.count("af_heart.bin"));
    EXPECT_TRUE(ModelNames::getRequiredModelNames(Repo::kokoroAne).count("af_heart.bin"));
    EXPECT_EQ(ModelNames::PocketTTS::requiredModels(true).count("flowlm_stepv2.mlmodelc"), 1u);
    // Every repository names at least one file.
    for (auto repo : Repos::allCases())
        EXPECT_FALSE(ModelNames::getRequiredModelNames(repo).empty()) << rawValue(repo);
}

TEST(ModelNames, LSEENDNames)
{
    using namespace ModelNames::LSEEND;
    EXPECT_EQ(modelName(Variant::dihard3, StepSize::step100ms), "ls_eend_dih3_100ms");
    EXPECT_EQ(fileName(Variant::callhome, StepSize::step300ms), "300ms/ls_eend_ch_300ms.mlmodelc");
    EXPECT_EQ(requiredModels(), std::vector<std::string>{"100ms/ls_eend_dih3_100ms.mlmodelc"});
    EXPECT_EQ(name(Variant::dihard2), "ls_eend_dih2");
    EXPECT_EQ(repo(Variant::callhome), Repo::lseendCallHome);
    EXPECT_EQ(stepSizeFromRawValue(3), StepSize::step300ms);
    EXPECT_EQ(description(StepSize::step300ms), "300ms");
    for (int refused : {0, 6, -1})
        EXPECT_EQ(stepSizeFromRawValue(refused), std::nullopt) << refused;
    EXPECT_EQ(allModelFiles().size(), 20u);
}

TEST(ModelNames, SortformerVariantsAndCompatibility)
{
    using namespace ModelNames::Sortformer;
    EXPECT_EQ(fileName(defaultVariant), defaultFileName);
    EXPECT_EQ(fileName(std::optional<Variant>()), std::nullopt);
    EXPECT_EQ(fileName(Variant::balancedV2), "SortformerNvidiaLow_v2.mlmodelc");

    const auto high = config(Variant::highContextV2);
    EXPECT_EQ(high.chunkLen, 340);
    EXPECT_EQ(high.chunkRightContext, 40);
    EXPECT_EQ(high.spkcacheUpdatePeriod, 340);
    EXPECT_EQ(high.modelVariant, Variant::highContextV2);
    EXPECT_FLOAT_EQ(high.weakBoostRate, 1.5f);
    EXPECT_EQ(high.maxIndex, 99999);

    // Compatibility matrix: a variant's own configuration drives exactly the
    // variants with the same input length and FIFO.
    const bool expected[6][6] = {
        {1, 1, 0, 0, 0, 0},
        {1, 1, 0, 0, 0, 0},
        {0, 0, 1, 1, 0, 0},
        {0, 0, 1, 1, 0, 0},
        {0, 0, 0, 0, 1, 1},
        {0, 0, 0, 0, 1, 1},
    };
    for (size_t c = 0; c < 6; ++c)
        for (size_t v = 0; v < 6; ++v)
            EXPECT_EQ(isCompatible(allVariants[v], config(allVariants[c])), expected[c][v])
                << name(allVariants[c]) << " driving " << name(allVariants[v]);

    auto cache = config(Variant::fastV2);
    cache.spkcacheLen = 189;
    EXPECT_FALSE(isCompatible(Variant::fastV2, cache));
    auto overflowing = config(Variant::fastV2);
    overflowing.chunkLen = std::numeric_limits<int64_t>::max();
    EXPECT_FALSE(isCompatible(Variant::fastV2, overflowing));
    overflowing = config(Variant::fastV2);
    overflowing.subsamplingFactor = std::numeric_limits<int64_t>::max() / 2;
    EXPECT_FALSE(isCompatible(Variant::fastV2, overflowing));
}
