#pragma once

#include "ZerrantAudio/Shared/ASRError.h"

#include "Platform/ML/MultiArray.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Tiny stand-ins for the Parakeet prediction and joint networks, built for
// tests, and encoder outputs that script what the joint decides.
//
// Prediction network: "targets" int32 [1, 1], "target_length" int32 [1],
// "h_in", "c_in" float32 [layers, 1, 640] → "decoder" [1, 640, 1] (value 0 is
// the token fed, value i > 0 is i), "h_out" = "h_in" + 1 (so h counts the
// steps since the state was zeroed) and "c_out" = the token fed everywhere.
//
// Joint: "encoder_step" [1, hidden, 1] and "decoder_step" [1, 640, 1] →
// "token_id", "token_prob", "duration" (each [1, 1, 1]) and the top-K pair
// "top_k_ids" int32 [1, 1, 2], "top_k_logits" float32 [1, 1, 2] (logits 3
// and 1). Channel 0 of the encoder step, rounded and clamped, selects a row
// of the script table. The row's tokens come out in order: the token after
// the one just fed (seen in channel 0 of "decoder_step"), the first when the
// fed token is none of the row's, and a blank after the last. So each
// scripted token comes out once, provided a row does not start with the
// token the previous emitting row ended with.
namespace zerrant::testsupport::ParakeetDecoderTinyModels {

inline constexpr int64_t predictorSize = 640;
inline constexpr int64_t defaultEncoderHiddenSize = 1024;
inline constexpr int64_t defaultBlankId = 8192;
inline constexpr size_t tokensPerFrame = 3;

struct ScriptedToken {
    int64_t token = 0;
    int durationBin = 1;
    // Written as given: above 1 and NaN are allowed.
    float probability = 0.9f;
    // Second top-K candidate (the blank id when negative); feeding it also
    // counts as feeding the token.
    int64_t alternative = -1;
};

// One row of the script: at most tokensPerFrame tokens, then a blank with
// its own duration bin.
struct ScriptedFrame {
    std::vector<ScriptedToken> tokens;
    int blankDurationBin = 1;
};

enum class PredictorLayout {
    channelsFirst,     // "decoder" [1, 640, 1]
    channelsLast,      // "decoder" [1, 1, 640], a transposed (strided) tensor
    missingProjection, // the projection comes out as "projection"
};

enum class Joint {
    standard,
    noTopK,
    unpairedTopK, // "top_k_ids" without "top_k_logits"
    unequalTopK,  // five ids, four logits
    float32TopKIds,
    float32TokenId,   // "token_id" declared float32
    twoProbabilities, // "token_prob" [1, 1, 2]
    missingTokenId,
    missingTokenProb,
    missingDuration,
};

enum class EncoderLayout {
    hiddenFirst, // [1, hidden, T]
    timeFirst,   // [1, T, hidden]
};

// Writes folder/<fileName> and returns it.
std::filesystem::path writePredictionNetwork(const std::filesystem::path& folder, int64_t layers = 2,
    PredictorLayout layout = PredictorLayout::channelsFirst, std::string_view fileName = "Decoder.mlmodelc");
std::filesystem::path writeJoint(const std::filesystem::path& folder, const std::vector<ScriptedFrame>& script,
    Joint variant = Joint::standard, int64_t encoderHiddenSize = defaultEncoderHiddenSize, int64_t blankId = defaultBlankId,
    std::string_view fileName = "JointDecisionv3.mlmodelc");

// An encoder output whose frame t carries levels[t] in hidden channel 0 (the
// other channels hold -1).
platform::MultiArray encoderOutput(std::span<const float> levels, EncoderLayout layout = EncoderLayout::hiddenFirst,
    int64_t encoderHiddenSize = defaultEncoderHiddenSize);
// Frame t selects script row t: levels 0, 1, …, frames − 1.
platform::MultiArray scriptedEncoderOutput(int64_t frames, EncoderLayout layout = EncoderLayout::hiddenFirst,
    int64_t encoderHiddenSize = defaultEncoderHiddenSize);

// A script of `frames` rows spelling the tokens one by one: token i at frame
// firstFrame + i × spacing with duration bin 1, blanks elsewhere. A token
// equal to the one before it comes out as a blank (the joint sees it fed).
std::vector<ScriptedFrame> spelled(std::span<const int64_t> tokens, int64_t frames, int64_t firstFrame = 1, int64_t spacing = 2);

// The message of the ASRError::processingFailed the action throws, or
// "no error" (another error propagates).
template <typename Action>
std::string processingFailure(const Action& action)
{
    try {
        action();
    } catch (const ASRError& error) {
        return error.kind() == ASRErrorKind::processingFailed ? error.message() : "not processingFailed: " + std::string(error.what());
    }
    return "no error";
}

} // namespace zerrant::testsupport::ParakeetDecoderTinyModels
