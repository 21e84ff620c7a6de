/*
 * Holds one namespace per model family, so the same short name, such as encoderFile, can stand for
 * a different file in each and has to be qualified. The constants are views of string literals and
 * stay valid for the whole run. Accessors that return a reference give out a shared set, while
 * those that return by value build or copy one for the caller. getRequiredModelNames ties the
 * families together by mapping a repository and an optional variant to one of their sets.
 */
#pragma once

#include "ZerrantAudio/Models/ParakeetEncoderPrecision.h"
#include "ZerrantAudio/Models/Repo.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

// The file names of every model family: compiled models ("<stem>.mlmodelc"
// folders), auxiliary files, and the set each family needs before it loads.
// Required names are paths relative to the repository's sub-path on the hub
// and to its cache folder. Sets are built once and shared.
namespace zerrant::ModelNames {

using NameSet = std::set<std::string>;

// Which files a repository must deliver (downloads) and hold (cache test).
// The variant is compared exactly.
NameSet getRequiredModelNames(Repo repo, std::optional<std::string_view> variant = std::nullopt);

namespace Diarizer {
// The bare stem and the file name are separate literals in each family; neither is derived from
// the other, so a rename has to change both.
inline constexpr std::string_view segmentation = "pyannote_segmentation";
inline constexpr std::string_view embedding = "wespeaker_v2";
inline constexpr std::string_view segmentationFile = "pyannote_segmentation.mlmodelc";
// OfflineDiarizer has an embeddingFile too, with the value "Embedding.mlmodelc"; mixing up the
// namespaces compiles but names another file.
inline constexpr std::string_view embeddingFile = "wespeaker_v2.mlmodelc";
// Two files, the choice for Repo::diarizer unless the variant is "offline".
const NameSet& requiredModels();
} // namespace Diarizer

namespace OfflineDiarizer {
inline constexpr std::string_view segmentation = "Segmentation";
inline constexpr std::string_view fbank = "FBank";
inline constexpr std::string_view embedding = "Embedding";
inline constexpr std::string_view pldaRho = "PldaRho";
// A JSON file rather than a compiled model, yet it is part of the required set, so the set cannot
// be treated as a list of loadable models.
inline constexpr std::string_view pldaParametersFile = "plda-parameters.json";
inline constexpr std::string_view segmentationFile = "Segmentation.mlmodelc";
inline constexpr std::string_view fbankFile = "FBank.mlmodelc";
inline constexpr std::string_view embeddingFile = "Embedding.mlmodelc";
inline constexpr std::string_view pldaRhoFile = "PldaRho.mlmodelc";
// The four Path constants are aliases of the File constants and follow them when those change.
inline constexpr std::string_view segmentationPath = segmentationFile;
inline constexpr std::string_view fbankPath = fbankFile;
inline constexpr std::string_view embeddingPath = embeddingFile;
inline constexpr std::string_view pldaRhoPath = pldaRhoFile;
// Five entries: four compiled models and the parameters file. Selected by the variant "offline" of
// Repo::diarizer.
const NameSet& requiredModels();
} // namespace OfflineDiarizer

namespace ASR {
inline constexpr std::string_view preprocessor = "Preprocessor";
inline constexpr std::string_view encoder = "Encoder";
inline constexpr std::string_view decoder = "Decoder";
inline constexpr std::string_view jointDecision = "JointDecision";
inline constexpr std::string_view ctcHead = "CtcHead";
// Belongs to none of the three ASR sets, so a cache test based on them says nothing about whether
// this file is there.
inline constexpr std::string_view vocabularyFile = "parakeet_vocab.json";
inline constexpr std::string_view preprocessorFile = "Preprocessor.mlmodelc";
inline constexpr std::string_view encoderFile = "Encoder.mlmodelc";
inline constexpr std::string_view decoderFile = "Decoder.mlmodelc";
inline constexpr std::string_view jointDecisionFile = "JointDecision.mlmodelc";
// Takes the place of jointDecisionFile in the overload with a precision. The "v3" is lower case in
// the file name, which matters on case-sensitive file systems.
inline constexpr std::string_view jointDecisionV3File = "JointDecisionv3.mlmodelc";
inline constexpr std::string_view encoderInt4File = "EncoderInt4.mlmodelc";
// Not in any ASR set; a folder counts as complete without it.
inline constexpr std::string_view ctcHeadFile = "CtcHead.mlmodelc";
// Preprocessor, encoder, decoder and joint decision, used for Repo::parakeetV2.
const NameSet& requiredModels();
// The set above without the encoder file, used for Repo::parakeetTdtCtc110m. Code that loads from
// it cannot count on Encoder.mlmodelc being present.
const NameSet& requiredModelsFusedFrontend();
// Returned by value because the encoder name depends on the argument. Repo::parakeetV3 uses this
// overload.
NameSet requiredModels(ParakeetEncoderPrecision encoderPrecision);
} // namespace ASR

namespace CTC {
inline constexpr std::string_view melSpectrogram = "MelSpectrogram";
inline constexpr std::string_view audioEncoder = "AudioEncoder";
inline constexpr std::string_view melSpectrogramFile = "MelSpectrogram.mlmodelc";
inline constexpr std::string_view audioEncoderFile = "AudioEncoder.mlmodelc";
// Kept out of requiredModels, which lists the two compiled models only.
inline constexpr std::string_view vocabularyFile = "vocab.json";
// Shared by Repo::parakeetCtc110m and Repo::parakeetCtc06b, so a change here affects both.
const NameSet& requiredModels();
} // namespace CTC

namespace CTCZhCn {
inline constexpr std::string_view preprocessor = "Preprocessor";
// The stems carry a version besides the precision: int8 goes with v2 and fp32 with v1, so one
// cannot be formed from the other by swapping the precision.
inline constexpr std::string_view encoderInt8 = "Encoder-v2-int8";
inline constexpr std::string_view encoderFp32 = "Encoder-v1-fp32";
inline constexpr std::string_view decoder = "Decoder";
inline constexpr std::string_view preprocessorFile = "Preprocessor.mlmodelc";
inline constexpr std::string_view encoderInt8File = "Encoder-v2-int8.mlmodelc";
inline constexpr std::string_view encoderFp32File = "Encoder-v1-fp32.mlmodelc";
inline constexpr std::string_view decoderFile = "Decoder.mlmodelc";
inline constexpr std::string_view vocabularyFile = "vocab.json";
// Contains both encoders along with the preprocessor and the decoder, four files in all; the
// vocabulary is not among them.
const NameSet& requiredModels();
} // namespace CTCZhCn

namespace TDTJa {
inline constexpr std::string_view preprocessor = "Preprocessor";
inline constexpr std::string_view encoder = "Encoder";
// The value ends in "v2" although the constant's name does not, as with joint below.
// ASR::decoderFile is "Decoder.mlmodelc", so the two are different files.
inline constexpr std::string_view decoder = "Decoderv2";
inline constexpr std::string_view joint = "Jointerv2";
inline constexpr std::string_view preprocessorFile = "Preprocessor.mlmodelc";
inline constexpr std::string_view encoderFile = "Encoder.mlmodelc";
inline constexpr std::string_view decoderFile = "Decoderv2.mlmodelc";
inline constexpr std::string_view jointFile = "Jointerv2.mlmodelc";
inline constexpr std::string_view vocabularyFile = "vocab.json";
// Four compiled models, without vocabularyFile.
const NameSet& requiredModels();
} // namespace TDTJa

namespace VAD {
// The stem itself contains dots, so path functions take its last ".0" for an extension:
// replace_extension(".mlmodelc") would give "...-v6.0.mlmodelc". The extension has to be appended,
// as in the constant below.
inline constexpr std::string_view sileroVad = "silero-vad-unified-256ms-v6.0.0";
inline constexpr std::string_view sileroVadFile = "silero-vad-unified-256ms-v6.0.0.mlmodelc";
const NameSet& requiredModels();
} // namespace VAD

namespace ParakeetEOU {
// This family's files are in lower case with underscores; "decoder.mlmodelc" and the
// "Decoder.mlmodelc" of other families differ on a case-sensitive file system.
inline constexpr std::string_view encoder = "streaming_encoder";
inline constexpr std::string_view decoder = "decoder";
inline constexpr std::string_view joint = "joint_decision";
inline constexpr std::string_view encoderFile = "streaming_encoder.mlmodelc";
inline constexpr std::string_view decoderFile = "decoder.mlmodelc";
inline constexpr std::string_view jointFile = "joint_decision.mlmodelc";
inline constexpr std::string_view vocabularyFile = "vocab.json";
// One set for the three ParakeetEOU repositories. Unlike the CTC and TDTJa sets, it includes the
// vocabulary.
const NameSet& requiredModels();
} // namespace ParakeetEOU

namespace NemotronStreaming {
inline constexpr std::string_view preprocessor = "preprocessor";
inline constexpr std::string_view encoder = "encoder";
inline constexpr std::string_view decoder = "decoder";
inline constexpr std::string_view joint = "joint";
inline constexpr std::string_view tokenizerFile = "tokenizer.json";
inline constexpr std::string_view metadataFile = "metadata.json";
inline constexpr std::string_view preprocessorFile = "preprocessor.mlmodelc";
// Not the encoder in requiredModels; that one is encoderInt8File.
inline constexpr std::string_view encoderFile = "encoder.mlmodelc";
inline constexpr std::string_view decoderFile = "decoder.mlmodelc";
inline constexpr std::string_view jointFile = "joint.mlmodelc";
// A relative path of two components, so code that compares only the last component with the set
// entry will not match it.
inline constexpr std::string_view encoderInt8File = "encoder/encoder_int8.mlmodelc";
// Six entries, four models and two JSON files, shared by the four NemotronStreaming repositories.
const NameSet& requiredModels();
} // namespace NemotronStreaming

namespace Qwen3ASR {
inline constexpr std::string_view audioEncoderFile = "qwen3_asr_audio_encoder_v2.mlmodelc";
// The embedding as a compiled model. It appears only in requiredModels, and embeddingWeightsFile
// takes its place in the other set.
inline constexpr std::string_view embeddingFile = "qwen3_asr_embedding.mlmodelc";
inline constexpr std::string_view decoderStatefulFile = "qwen3_asr_decoder_stateful.mlmodelc";
// This file and the three that follow (lm_head, decoder_stack, decoder_prefill) are in neither
// set; the decoder that both sets require is decoderStatefulFile.
inline constexpr std::string_view decoderFullFile = "qwen3_asr_decoder_full.mlmodelc";
inline constexpr std::string_view lmHeadFile = "qwen3_asr_lm_head.mlmodelc";
inline constexpr std::string_view decoderStackFile = "qwen3_asr_decoder_stack.mlmodelc";
inline constexpr std::string_view decoderPrefillFile = "qwen3_asr_decoder_prefill.mlmodelc";
inline constexpr std::string_view embeddingWeightsFile = "qwen3_asr_embeddings.bin";
// getRequiredModelNames does not use this set; both Qwen3 repositories get the one with the
// embedding weights.
const NameSet& requiredModels();
const NameSet& requiredModelsWithEmbeddingWeights();
} // namespace Qwen3ASR

namespace PocketTTS {
inline constexpr std::string_view condStep = "cond_step";
inline constexpr std::string_view flowLMStep = "flowlm_step";
inline constexpr std::string_view flowLMStepV2 = "flowlm_stepv2";
inline constexpr std::string_view flowDecoder = "flow_decoder";
inline constexpr std::string_view mimiDecoder = "mimi_decoder";
inline constexpr std::string_view mimiEncoderV2 = "mimi_encoderv2";
inline constexpr std::string_view condStepFile = "cond_step.mlmodelc";
inline constexpr std::string_view flowLMStepFile = "flowlm_step.mlmodelc";
// Replaces flowLMStepFile when useV2 is true; no PocketTTS set holds both.
inline constexpr std::string_view flowLMStepV2File = "flowlm_stepv2.mlmodelc";
inline constexpr std::string_view flowDecoderFile = "flow_decoder.mlmodelc";
inline constexpr std::string_view mimiDecoderFile = "mimi_decoder.mlmodelc";
// In neither form of requiredModels, so it is not part of what getRequiredModelNames reports.
inline constexpr std::string_view mimiEncoderV2File = "mimi_encoderv2.mlmodelc";
// A name without an extension that counts as a single required entry; finding it does not show
// which files are inside.
inline constexpr std::string_view constantsFolder = "constants_bin";
const NameSet& requiredModels();
// Keeps the choice of version in one place, so code that loads the step model can ask for the same
// name that requiredModels(useV2) lists.
std::string_view flowLMStepFileFor(bool useV2);
// Equal to the shared set for false. getRequiredModelNames uses the shared one, so the v2 step
// file is reported only through this overload.
NameSet requiredModels(bool useV2);
} // namespace PocketTTS

namespace Magpie {
inline constexpr std::string_view textEncoder = "text_encoder";
inline constexpr std::string_view decoderPrefill = "decoder_prefill";
inline constexpr std::string_view decoderStep = "decoder_step";
inline constexpr std::string_view nanocodecDecoder = "nanocodec_decoder";
inline constexpr std::string_view nanocodecDecoderV2 = "nanocodec_decoder_v2";
inline constexpr std::string_view nanocodecDecoderV3 = "nanocodec_decoder_v3";
inline constexpr std::string_view nanocodecDecoderV4 = "nanocodec_decoder_v4";
inline constexpr std::string_view textEncoderFile = "text_encoder.mlmodelc";
// Not in requiredModels, which lists only the step file for this decoder.
inline constexpr std::string_view decoderPrefillFile = "decoder_prefill.mlmodelc";
inline constexpr std::string_view decoderStepFile = "decoder_step.mlmodelc";
inline constexpr std::string_view nanocodecDecoderFile = "nanocodec_decoder.mlmodelc";
inline constexpr std::string_view nanocodecDecoderV2File = "nanocodec_decoder_v2.mlmodelc";
// The one nanocodec decoder in requiredModels; the unnumbered, v2 and v4 files are not listed
// there.
inline constexpr std::string_view nanocodecDecoderV3File = "nanocodec_decoder_v3.mlmodelc";
inline constexpr std::string_view nanocodecDecoderV4File = "nanocodec_decoder_v4.mlmodelc";
inline constexpr std::string_view constantsFolder = "constants";
// Unlike constantsFolder, not a member of requiredModels.
inline constexpr std::string_view tokenizerFolder = "tokenizer";
const NameSet& requiredModels();
} // namespace Magpie

namespace StyleTTS2 {
inline constexpr std::string_view textEncoder = "text_encoder_fp16";
inline constexpr std::string_view bert = "bert_fp16";
inline constexpr std::string_view refEncoder = "ref_encoder_fp16";
inline constexpr std::string_view diffusionSampler = "fused_diffusion_sampler_fp16";
inline constexpr std::string_view durationPredictor = "duration_predictor_fp16";
// This stem has no "_fp16" suffix, unlike the other seven, so the suffix cannot be added by rule.
inline constexpr std::string_view f0nHarSource = "fused_f0n_har_source";
inline constexpr std::string_view decoderPre = "decoder_pre_fp16";
inline constexpr std::string_view decoderUpsample = "decoder_upsample_fp16";
inline constexpr std::string_view textEncoderFile = "text_encoder_fp16.mlmodelc";
inline constexpr std::string_view bertFile = "bert_fp16.mlmodelc";
inline constexpr std::string_view refEncoderFile = "ref_encoder_fp16.mlmodelc";
inline constexpr std::string_view diffusionSamplerFile = "fused_diffusion_sampler_fp16.mlmodelc";
inline constexpr std::string_view durationPredictorFile = "duration_predictor_fp16.mlmodelc";
inline constexpr std::string_view f0nHarSourceFile = "fused_f0n_har_source.mlmodelc";
inline constexpr std::string_view decoderPreFile = "decoder_pre_fp16.mlmodelc";
inline constexpr std::string_view decoderUpsampleFile = "decoder_upsample_fp16.mlmodelc";
// Bucket files take the base stem plus "_t" and the token count: "bert_fp16" with 64 gives
// "bert_fp16_t64.mlmodelc".
inline constexpr std::string_view bertT64File = "bert_fp16_t64.mlmodelc";
inline constexpr std::string_view bertT128File = "bert_fp16_t128.mlmodelc";
inline constexpr std::string_view bertT256File = "bert_fp16_t256.mlmodelc";
inline constexpr std::string_view diffusionSamplerT64File = "fused_diffusion_sampler_fp16_t64.mlmodelc";
inline constexpr std::string_view diffusionSamplerT128File = "fused_diffusion_sampler_fp16_t128.mlmodelc";
inline constexpr std::string_view diffusionSamplerT256File = "fused_diffusion_sampler_fp16_t256.mlmodelc";
const NameSet& requiredModels();
// The eight base models plus two files for each of the three buckets: 8 + 3 * 2 = 14 entries.
const NameSet& requiredModelsAllBuckets();
// The bert and diffusion-sampler files of bucket 64, 128 or 256; empty otherwise.
NameSet bucketModels(int64_t tokenCount);
} // namespace StyleTTS2

namespace Supertonic3 {
inline constexpr std::string_view textEncoder = "TextEncoder";
inline constexpr std::string_view durationPredictor = "DurationPredictor";
inline constexpr std::string_view vectorEstimator = "VectorEstimator";
inline constexpr std::string_view vocoder = "Vocoder";
inline constexpr std::string_view textEncoderFile = "TextEncoder.mlmodelc";
inline constexpr std::string_view durationPredictorFile = "DurationPredictor.mlmodelc";
inline constexpr std::string_view vectorEstimatorFile = "VectorEstimator.mlmodelc";
inline constexpr std::string_view vocoderFile = "Vocoder.mlmodelc";
// Together with unicodeIndexerFile, this is what requiredFiles adds to requiredModels.
inline constexpr std::string_view configFile = "tts.json";
inline constexpr std::string_view unicodeIndexerFile = "unicode_indexer.json";
// The four compiled models alone, for code that must not come across JSON files while going
// through the set.
const NameSet& requiredModels();
// Six entries, and the set that getRequiredModelNames returns for Repo::supertonic3.
const NameSet& requiredFiles();
} // namespace Supertonic3

namespace MultilingualG2P {
inline constexpr std::string_view encoder = "MultilingualG2PEncoder";
inline constexpr std::string_view decoder = "MultilingualG2PDecoder";
inline constexpr std::string_view encoderFile = "MultilingualG2PEncoder.mlmodelc";
inline constexpr std::string_view decoderFile = "MultilingualG2PDecoder.mlmodelc";
// Encoder and decoder only; this family has no vocabulary file among its constants.
const NameSet& requiredModels();
} // namespace MultilingualG2P

namespace CohereTranscribe {
inline constexpr std::string_view encoder = "cohere_encoder";
inline constexpr std::string_view decoderV1 = "cohere_decoder_cache_external";
inline constexpr std::string_view decoderV2 = "cohere_decoder_cache_external_v2";
inline constexpr std::string_view encoderFile = "cohere_encoder.mlmodelc";
// The v1 stem is a prefix of the v2 stem, so files have to be told apart by their full names, not
// by how they begin.
inline constexpr std::string_view decoderV1File = "cohere_decoder_cache_external.mlmodelc";
inline constexpr std::string_view decoderV2File = "cohere_decoder_cache_external_v2.mlmodelc";
inline constexpr std::string_view vocabularyFile = "vocab.json";
// Uses the v2 decoder and is the set returned for Repo::cohereTranscribeCoreml.
const NameSet& requiredModels();
// The same encoder and vocabulary with the v1 decoder; getRequiredModelNames does not choose it.
const NameSet& requiredModelsV1();
} // namespace CohereTranscribe

namespace G2P {
inline constexpr std::string_view encoder = "G2PEncoder";
inline constexpr std::string_view decoder = "G2PDecoder";
inline constexpr std::string_view vocabulary = "g2p_vocab";
inline constexpr std::string_view encoderFile = "G2PEncoder.mlmodelc";
inline constexpr std::string_view decoderFile = "G2PDecoder.mlmodelc";
inline constexpr std::string_view vocabularyFile = "g2p_vocab.json";
// Three entries including the vocabulary. This is what getRequiredModelNames returns for
// Repo::kokoro.
const NameSet& requiredModels();
} // namespace G2P

namespace KokoroAne {
inline constexpr std::string_view albertFile = "KokoroAlbert.mlmodelc";
inline constexpr std::string_view postAlbertFile = "KokoroPostAlbert.mlmodelc";
inline constexpr std::string_view alignmentFile = "KokoroAlignment.mlmodelc";
inline constexpr std::string_view prosodyFile = "KokoroProsody.mlmodelc";
inline constexpr std::string_view noiseFile = "KokoroNoise.mlmodelc";
inline constexpr std::string_view vocoderFile = "KokoroVocoder.mlmodelc";
inline constexpr std::string_view tailFile = "KokoroTail.mlmodelc";
inline constexpr std::string_view vocabularyFile = "vocab.json";
// Lies at the top of the folder, whereas the Mandarin voice below sits in "voices/".
inline constexpr std::string_view defaultVoiceFile = "af_heart.bin";
inline constexpr std::string_view mandarinVoiceFile = "voices/zf_001.bin";
// A compiled model in a subfolder. It counts among the files of requiredFilesZh, not among the
// seven of requiredModels.
inline constexpr std::string_view mandarinPolyphoneFile = "g2pw/g2pw.mlmodelc";
const NameSet& requiredModels();
// The seven models, the vocabulary and the default voice, nine entries, for Repo::kokoroAne.
const NameSet& requiredFiles();
// Ten entries for Repo::kokoroAneZh: the seven models, the vocabulary, the Mandarin voice and the
// polyphone model. The default voice is not included.
const NameSet& requiredFilesZh();
} // namespace KokoroAne

} // namespace zerrant::ModelNames
