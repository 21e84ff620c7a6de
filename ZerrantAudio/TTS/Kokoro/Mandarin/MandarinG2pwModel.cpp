/*
 * Scores polyphonic characters with a classifier and picks, for each requested position, the best
 * label among that character's catalogue candidates. predict() encodes the sentence once and
 * reuses that encoding, changing only the target position between model runs. predict() and
 * logits() both take the mutex and then go through runLogits(), which takes no lock itself. The
 * two array helpers convert between vectors and the runtime's arrays.
 */
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinG2pwModel.h"

#include "Platform/ML/MultiArray.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace zerrant {

// A maxLength below 2 is raised to 2, so maxLength() can differ from the argument.
MandarinG2pwModel::MandarinG2pwModel(platform::CompiledModel model, MandarinBertTokenizer tokenizer,
    MandarinPolyphoneCatalog catalog, int maxLength)
    : model_(std::move(model))
    , tokenizer_(std::move(tokenizer))
    , catalog_(std::move(catalog))
    , maxLength_(std::max(maxLength, 2))
{
}

std::map<int, std::string> MandarinG2pwModel::predict(const std::vector<std::string>& characters, const std::vector<int>& positions)
{
    std::map<int, std::string> chosen;
    if (positions.empty())
        return chosen;
    // Held for the whole batch, so runs of two callers never interleave. The mutex is not
    // recursive: calling logits() below instead of runLogits() would lock it twice on one thread.
    std::lock_guard lock(mutex_);
    const auto encoded = tokenizer_.encode(characters, maxLength_);
    for (const int p : positions) {
        // The encoding can cover fewer characters than the sentence has, so both sizes are checked
        // before indexing; a position that fails is skipped without an error.
        if (p < 0 || static_cast<size_t>(p) >= characters.size() || static_cast<size_t>(p) >= encoded.tokenPositionForChar.size())
            continue;
        const auto* candidates = catalog_.candidates(characters[static_cast<size_t>(p)]);
        if (!candidates || candidates->empty())
            continue;
        // One model run per position. An exception here leaves predict() and drops the labels
        // already chosen.
        const auto scores = runLogits(encoded.inputIds, encoded.attentionMask, encoded.tokenTypeIds,
            static_cast<int32_t>(encoded.tokenPositionForChar[static_cast<size_t>(p)]));
        // Strictly greater: ties keep the earlier candidate and NaN never wins.
        int best = candidates->front();
        // With candidates 4 and 9 scoring 0.2 and 0.7, label 9 wins, even if a label outside the
        // list scores higher. If no candidate has a usable score, the first one stands.
        float bestScore = -std::numeric_limits<float>::infinity();
        for (const int k : *candidates)
            if (k >= 0 && static_cast<size_t>(k) < scores.size() && scores[static_cast<size_t>(k)] > bestScore) {
                best = k;
                bestScore = scores[static_cast<size_t>(k)];
            }
        if (auto label = catalog_.label(best))
            chosen[p] = std::move(*label);
    }
    return chosen;
}

std::vector<float> MandarinG2pwModel::logits(const std::vector<int32_t>& inputIds, const std::vector<int32_t>& attentionMask,
    const std::vector<int32_t>& tokenTypeIds, int32_t targetPosition)
{
    std::lock_guard lock(mutex_);
    return runLogits(inputIds, attentionMask, tokenTypeIds, targetPosition);
}

std::vector<float> MandarinG2pwModel::runLogits(const std::vector<int32_t>& inputIds, const std::vector<int32_t>& attentionMask,
    const std::vector<int32_t>& tokenTypeIds, int32_t targetPosition) const
{
    // A batch of one sentence. The mask and type ids must be as long as inputIds, or
    // makeInt32Array() throws before the model runs.
    const std::vector<int64_t> shape{1, static_cast<int64_t>(inputIds.size())};
    const std::vector<int32_t> target{targetPosition};
    const platform::DictionaryFeatureProvider input{
        {"input_ids", makeInt32Array(inputIds, shape)},
        {"attention_mask", makeInt32Array(attentionMask, shape)},
        {"token_type_ids", makeInt32Array(tokenTypeIds, shape)},
        {"target_position", makeInt32Array(target, {1})},
    };
    const auto output = model_.prediction(input);
    const platform::FeatureValue* logits = output.find("logits");
    if (!logits || !logits->multiArrayPointer())
        throw InferenceError::missingOutput("logits");
    return floats(*logits->multiArrayPointer());
}

platform::MultiArray MandarinG2pwModel::makeInt32Array(const std::vector<int32_t>& values, const std::vector<int64_t>& shape)
{
    // The int64_t start value keeps the product in 64 bits and makes an empty shape count as one
    // element. Shape {1, 32} therefore needs exactly 32 values.
    const int64_t count = std::accumulate(shape.begin(), shape.end(), int64_t{1}, std::multiplies<>());
    if (count != static_cast<int64_t>(values.size()))
        throw InferenceError::shapeMismatch("expected " + std::to_string(count) + " elements for shape "
            + platform::shapeText(shape) + ", got " + std::to_string(values.size()));
    return platform::MultiArray::fromValues(shape, std::span<const int32_t>(values));
}

std::vector<float> MandarinG2pwModel::floats(const platform::MultiArray& array)
{
    return array.toVector<float>();
}

} // namespace zerrant
