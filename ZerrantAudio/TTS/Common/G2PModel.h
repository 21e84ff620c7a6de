#pragma once

#include "ZerrantAudio/Logging/AppLogger.h"

#include "Platform/ML/CompiledModel.h"
#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zerrant {

enum class G2PModelErrorKind {
    vocabLoadFailed,
    modelLoadFailed,
    encoderPredictionFailed,
    decoderPredictionFailed
};

// English words to phoneme symbols with a small encoder-decoder and its
// vocabulary, read from Models/"kokoro" of the synthesis cache (never
// downloaded here). One mutex covers a whole load and a whole word, so two
// callers never load at once nor interleave decoding steps.
class G2PModel {
public:
    class G2PModelError : public platform::KindedError<G2PModelError, G2PModelErrorKind> {
    public:
        static G2PModelError vocabLoadFailed(std::string detail)
        {
            std::string text = "Failed to load G2P g2p_vocab.json: " + detail;
            return G2PModelError(Kind::vocabLoadFailed, std::move(detail), text);
        }
        static G2PModelError modelLoadFailed(std::string detail)
        {
            std::string text = "Failed to load G2P CoreML model: " + detail;
            return G2PModelError(Kind::modelLoadFailed, std::move(detail), text);
        }
        static G2PModelError encoderPredictionFailed()
        {
            return G2PModelError(Kind::encoderPredictionFailed, {}, "G2P encoder prediction failed.");
        }
        static G2PModelError decoderPredictionFailed()
        {
            return G2PModelError(Kind::decoderPredictionFailed, {}, "G2P decoder prediction failed.");
        }

        static constexpr platform::RawValueTable<Kind, 4> kindNames{"G2PModelError", {{
                                                                                         {Kind::vocabLoadFailed, "vocabLoadFailed"},
                                                                                         {Kind::modelLoadFailed, "modelLoadFailed"},
                                                                                         {Kind::encoderPredictionFailed, "encoderPredictionFailed"},
                                                                                         {Kind::decoderPredictionFailed, "decoderPredictionFailed"},
                                                                                     }}};

    private:
        using KindedError::KindedError;
    };

    // Decoding stops after this many appended ids.
    static constexpr int maxDecodedIds = 64;

    static G2PModel& shared();
    G2PModel();

    // Reads the vocabulary and loads both models unless all three are in
    // place. Throws G2PModelError, platform::FileError, platform::JsonError
    // and platform::ModelError.
    void loadIfNeeded();
    // The phonemes of one word (UTF-8); nothing when it yields none, or when
    // loading failed while CI is set (after one warning).
    std::optional<std::vector<std::string>> phonemize(std::string_view word);

private:
    void loadLocked();
    std::vector<int32_t> encoderIds(std::string_view word) const;

    std::mutex mutex_;
    AppLogger logger_;
    std::optional<std::unordered_map<std::string, int32_t>> graphemeToId_;
    std::optional<std::unordered_map<int32_t, std::string>> idToPhoneme_;
    int32_t bosTokenId_ = 1;
    int32_t eosTokenId_ = 2;
    int32_t unkTokenId_ = 3;
    std::optional<platform::CompiledModel> encoder_;
    std::optional<platform::CompiledModel> decoder_;
};

} // namespace zerrant
