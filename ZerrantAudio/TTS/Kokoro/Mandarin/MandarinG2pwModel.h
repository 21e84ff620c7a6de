#pragma once

#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinBertTokenizer.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinPolyphoneCatalog.h"

#include "Platform/ML/CompiledModel.h"
#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zerrant {

enum class MandarinG2pwInferenceErrorKind { missingOutput, shapeMismatch };

// The g2pW polyphone classifier: for one character of a sentence it scores
// every catalogue label, and the best of that character's candidates wins.
// Calls are served one at a time.
class MandarinG2pwModel {
public:
    class InferenceError : public platform::KindedError<InferenceError, MandarinG2pwInferenceErrorKind> {
    public:
        static InferenceError missingOutput(std::string name)
        {
            std::string text = "g2pW model output '" + name + "' is missing";
            return InferenceError(Kind::missingOutput, std::move(name), text);
        }
        static InferenceError shapeMismatch(std::string detail)
        {
            std::string text = "g2pW shape mismatch: " + detail;
            return InferenceError(Kind::shapeMismatch, std::move(detail), text);
        }
        static constexpr platform::RawValueTable<Kind, 2> kindNames{"MandarinG2pwModel.InferenceError",
            {{{Kind::missingOutput, "missingOutput"}, {Kind::shapeMismatch, "shapeMismatch"}}}};

    private:
        using KindedError::KindedError;
    };

    MandarinG2pwModel(platform::CompiledModel model, MandarinBertTokenizer tokenizer, MandarinPolyphoneCatalog catalog,
        int maxLength);
    virtual ~MandarinG2pwModel() = default;

    // The chosen label per position of `characters`; positions cut off by
    // maxLength, out of range or outside the catalogue are absent. Throws the
    // model runtime's errors and InferenceError; nothing is returned then.
    virtual std::map<int, std::string> predict(const std::vector<std::string>& characters, const std::vector<int>& positions);
    // One run: the flat "logits".
    virtual std::vector<float> logits(const std::vector<int32_t>& inputIds, const std::vector<int32_t>& attentionMask,
        const std::vector<int32_t>& tokenTypeIds, int32_t targetPosition);

    // Throws InferenceError(shapeMismatch) when the counts differ.
    static platform::MultiArray makeInt32Array(const std::vector<int32_t>& values, const std::vector<int64_t>& shape);
    // Any numeric array as floats, in row-major order.
    static std::vector<float> floats(const platform::MultiArray& array);

    const MandarinBertTokenizer& tokenizer() const { return tokenizer_; }
    const MandarinPolyphoneCatalog& catalog() const { return catalog_; }
    int maxLength() const { return maxLength_; }

private:
    std::vector<float> runLogits(const std::vector<int32_t>& inputIds, const std::vector<int32_t>& attentionMask,
        const std::vector<int32_t>& tokenTypeIds, int32_t targetPosition) const;

    const platform::CompiledModel model_;
    const MandarinBertTokenizer tokenizer_;
    const MandarinPolyphoneCatalog catalog_;
    const int maxLength_;
    std::mutex mutex_;
};

} // namespace zerrant
