/*
 * Generates a small BERT checkpoint folder from the struct's settings. The configuration and the
 * weights both take their width from effectiveHiddenSize(), so the declared sizes and the tensor
 * shapes agree. Weights are either drawn from a seeded generator or, for bag-of-words, set to
 * constants that make the encoder pass word vectors through unchanged.
 */
#include "Platform/ML/Testing/TinyBert.h"

#include "Platform/Tokenizers/Testing/TokenizerFiles.h"
#include "Platform/Values/Json.h"

#include <cmath>
#include <fstream>
#include <random>

namespace platform::testsupport {

std::vector<std::string> TinyBert::defaultVocabulary()
{
    // An entry's position is its row in the word embeddings. [PAD] has to stay first, because
    // weights() puts [CLS] and [SEP] on axis 0 as the one they share with it.
    return {"[PAD]", "[UNK]", "[CLS]", "[SEP]", "[MASK]", ".", ",", "'", "?", "!", "the", "a", "we", "will",
        "meeting", "budget", "team", "plan", "launch", "review", "quarter", "hire", "design", "ship", "date",
        "cafe", "don", "t", "un", "aff", "##aff", "##able", "##s", "##ing", "talk", "##ed", "中", "文", "notes",
        "next", "week"};
}

int64_t TinyBert::effectiveHiddenSize() const
{
    if (!bagOfWords)
        return hiddenSize;
    const auto size = static_cast<int64_t>(vocabulary.size());
    // Rounds up to a multiple of the head count, since attention splits the width evenly among
    // heads: the 41 default entries with 2 heads give 42. Outside bag-of-words mode hiddenSize
    // must already be such a multiple.
    return size + (size % headCount == 0 ? 0 : headCount - size % headCount);
}

std::string TinyBert::configJson() const
{
    return Json{
        {"architectures", {"BertModel"}},
        {"model_type", "bert"},
        {"vocab_size", vocabulary.size()},
        {"hidden_size", effectiveHiddenSize()},
        {"num_hidden_layers", layerCount},
        {"num_attention_heads", headCount},
        {"intermediate_size", intermediateSize},
        {"hidden_act", "gelu"},
        {"max_position_embeddings", maxPositions},
        {"type_vocab_size", 2},
        {"layer_norm_eps", layerNormEpsilon},
        {"position_embedding_type", "absolute"},
    }.dump(2);
}

std::vector<NamedWeights> TinyBert::weights() const
{
    const int64_t hidden = effectiveHiddenSize();
    const int64_t words = static_cast<int64_t>(vocabulary.size());
    std::mt19937_64 generator(seed);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::vector<NamedWeights> tensors;
    // Values come from one shared generator, so the order of the add calls is part of what a seed
    // means: a tensor inserted in the middle changes every random one after it. In bag-of-words
    // mode nothing is drawn and the whole tensor is filled with `offset`. The returned pointer is
    // valid only until the next tensor is pushed, which may move the vector's elements.
    auto add = [&](std::string name, std::vector<int64_t> shape, float scale, float offset = 0.0f) {
        int64_t count = 1;
        for (int64_t d : shape)
            count *= d;
        std::vector<float> values(static_cast<size_t>(count));
        for (auto& value : values)
            value = bagOfWords ? offset : offset + scale * normal(generator);
        tensors.push_back({std::move(name), std::move(shape), std::move(values)});
        return &tensors.back();
    };
    // A layer norm that returns a one-hot row unchanged: (e - 1/H) / sigma
    // scaled by sigma and shifted by 1/H.
    const float sigma = std::sqrt(static_cast<float>(hidden - 1)) / static_cast<float>(hidden);
    // A one-hot row of width H has mean 1/H and variance (H - 1)/H², hence sigma; for H = 42 the
    // weight is about 0.152 and the bias about 0.024. The random case stays close to the usual
    // weight 1 and bias 0.
    auto layerNorm = [&](const std::string& prefix) {
        add(prefix + ".weight", {hidden}, 0.1f, bagOfWords ? sigma : 1.0f);
        add(prefix + ".bias", {hidden}, 0.1f, bagOfWords ? 1.0f / static_cast<float>(hidden) : 0.0f);
    };
    auto linear = [&](const std::string& prefix, int64_t out, int64_t in) {
        // Scaling by one over the root of the input width keeps the outputs' spread from growing
        // with that width; 16 inputs give 0.25.
        add(prefix + ".weight", {out, in}, 1.0f / std::sqrt(static_cast<float>(in)));
        add(prefix + ".bias", {out}, 0.1f);
    };

    auto* wordEmbeddings = add("embeddings.word_embeddings.weight", {words, hidden}, 1.0f);
    if (bagOfWords) {
        for (int64_t w = 0; w < words; ++w) {
            const auto& token = vocabulary[static_cast<size_t>(w)];
            const int64_t axis = token == "[CLS]" || token == "[SEP]" ? 0 : w;
            // The table was filled with zeros, so this single 1 makes each row one-hot. It is
            // written before the next add call, while the pointer still holds.
            wordEmbeddings->values[static_cast<size_t>(w * hidden + axis)] = 1.0f;
        }
    }
    add("embeddings.position_embeddings.weight", {maxPositions, hidden}, 0.5f);
    add("embeddings.token_type_embeddings.weight", {2, hidden}, 0.5f);
    layerNorm("embeddings.LayerNorm");
    for (int64_t n = 0; n < layerCount; ++n) {
        const std::string prefix = "encoder.layer." + std::to_string(n);
        linear(prefix + ".attention.self.query", hidden, hidden);
        linear(prefix + ".attention.self.key", hidden, hidden);
        linear(prefix + ".attention.self.value", hidden, hidden);
        linear(prefix + ".attention.output.dense", hidden, hidden);
        layerNorm(prefix + ".attention.output.LayerNorm");
        linear(prefix + ".intermediate.dense", intermediateSize, hidden);
        linear(prefix + ".output.dense", hidden, intermediateSize);
        layerNorm(prefix + ".output.LayerNorm");
    }
    // Added last and without drawing from the generator, so switching it on leaves all the weights
    // as they were.
    if (positionIds) {
        std::vector<float> positions(static_cast<size_t>(maxPositions));
        for (size_t i = 0; i < positions.size(); ++i)
            positions[i] = static_cast<float>(i);
        tensors.push_back({"embeddings.position_ids", {1, maxPositions}, std::move(positions), SafetensorsFile::DataType::int64});
    }
    return tensors;
}

std::filesystem::path TinyBert::write(const std::filesystem::path& folder) const
{
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "config.json") << configJson();
    std::ofstream(folder / "tokenizer.json") << wordPieceTokenizerJson(vocabulary, maxInputCharactersPerWord).dump();
    writeSafetensors(folder / "model.safetensors", weights(), dataType);
    return folder;
}

} // namespace platform::testsupport
