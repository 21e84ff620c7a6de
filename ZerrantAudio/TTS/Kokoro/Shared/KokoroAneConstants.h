#pragma once

#include <cstdint>
#include <string_view>

// The fixed numbers and file names every part of the Kokoro voice shares.
namespace zerrant::KokoroAneConstants {

inline constexpr int sampleRate = 24000;
inline constexpr std::string_view defaultEnglishVoice = "af_heart";
inline constexpr std::string_view defaultMandarinVoice = "zf_001";
// Phoneme characters one synthesis takes; also printed in the length error.
inline constexpr int maxPhonemeLength = 510;
// Style rows of a voice pack: row r serves r + 1 phoneme characters.
inline constexpr int voicePackRowCount = 510;
// Floats per style row: timbre half, then prosody half.
inline constexpr int styleDimension = 256;
inline constexpr int32_t bosTokenId = 0;
inline constexpr int32_t eosTokenId = 0;
inline constexpr int g2pwMaxLength = 512;
inline constexpr int maxAcousticFrames = 2000;
inline constexpr float defaultSpeed = 1.0f;
inline constexpr std::string_view repoId = "ZerrantInference/kokoro-82m-coreml";
inline constexpr std::string_view mandarinAssetSubdirectory = "g2p";
inline constexpr std::string_view mandarinAssetsRemotePath = "ANE-zh/assets";
inline constexpr std::string_view pinyinSingleFile = "pinyin_single.bin";
inline constexpr std::string_view pinyinPhrasesFile = "pinyin_phrases.bin";
inline constexpr std::string_view jiebaHmmStartFile = "jieba_hmm_start.bin";
inline constexpr std::string_view jiebaHmmTransFile = "jieba_hmm_trans.bin";
inline constexpr std::string_view jiebaHmmEmitFile = "jieba_hmm_emit.bin";
inline constexpr std::string_view g2pwSubdirectory = "g2pw";
inline constexpr std::string_view g2pwRemotePath = "ANE-zh/g2pw";
inline constexpr std::string_view g2pwModelFile = "g2pw.mlmodelc";
inline constexpr std::string_view g2pwVocabFile = "vocab.txt";
inline constexpr std::string_view polyphonicCharsFile = "POLYPHONIC_CHARS.txt";

// Bytes of a voice pack file: rows × width × sizeof(float).
inline constexpr int64_t voicePackByteCount = int64_t(voicePackRowCount) * styleDimension * 4;

} // namespace zerrant::KokoroAneConstants
