/*
 * Loads a BERT encoder from a model folder and turns a text into one unit-length vector. load
 * reads the configuration first, because its sizes fix the shape asked of each tensor, then the
 * tokenizer, then the weights. encode passes a text through tokenIds to encodeIds, which sums the
 * embeddings, runs the layers in order and averages the token rows. The weights are held as const
 * after loading, and each call builds its own intermediate tensors.
 */
#include "Platform/ML/Embedding/BertEmbeddingModel.h"

#include "Platform/ML/Checkpoint/CheckpointTensors.h"
#include "Platform/ML/Checkpoint/SafetensorsFile.h"
#include "Platform/ML/ModelError.h"
#include "Platform/Values/Json.h"

#include <torch/torch.h>

#include <fstream>
#include <sstream>

namespace platform {

namespace {

// A configuration or tokenizer this model cannot be built from.
ModelError unusable(const std::filesystem::path& file, const std::string& cause)
{
    return ModelError::invalidFile(file.string(), cause, ModelError::Kind::invalidDescription);
}

namespace fs = std::filesystem;

struct LayerNormWeights {
    torch::Tensor weight;
    torch::Tensor bias;
};

struct Linear {
    torch::Tensor weight; // out × in, as stored
    torch::Tensor bias;

    // Gives bias + input × weightᵀ for one token per row: a count × in input becomes count × out,
    // the bias being broadcast over the rows. The transpose is needed because the weight is stored
    // out × in.
    torch::Tensor operator()(const torch::Tensor& input) const { return torch::addmm(bias, input, weight.t()); }
};

struct Layer {
    Linear query, key, value, attentionOutput, intermediate, output;
    LayerNormWeights attentionNorm, outputNorm;
};

// A configuration file's values, read by `read`; any failure but the
// reader's own refusal names the file as unreadable.
template <typename Read>
auto readJsonFile(const fs::path& file, const Read& read)
{
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        throw unusable(file, " cannot be read");
    std::ostringstream text;
    text << stream.rdbuf();
    try {
        // The reader runs inside the try as well, so a value it fails to convert is reported with
        // the file's name, just like malformed JSON.
        return read(parseJson(text.str()));
    } catch (const ModelError&) {
        throw;
    } catch (const std::exception& error) {
        throw unusable(file, std::string(" is unreadable: ") + error.what());
    }
}

BertEmbeddingModel::Config readConfig(const fs::path& file)
{
    return readJsonFile(file, [&](const Json& json) {
        // An absent key counts as the supported choice. Other values are refused here because
        // encodeIds has GELU and absolute positions built in and would compute wrong vectors
        // without any error.
        const auto activation = json.value("hidden_act", std::string("gelu"));
        if (activation != "gelu")
            throw unusable(file, " asks for the unsupported activation " + activation);
        const auto positions = json.value("position_embedding_type", std::string("absolute"));
        if (positions != "absolute")
            throw unusable(file, " asks for the unsupported position type " + positions);
        BertEmbeddingModel::Config config;
        config.vocabularySize = integerValue<int64_t>(json.at("vocab_size"));
        config.hiddenSize = integerValue<int64_t>(json.at("hidden_size"));
        config.layerCount = integerValue<int64_t>(json.at("num_hidden_layers"));
        config.headCount = integerValue<int64_t>(json.at("num_attention_heads"));
        config.intermediateSize = integerValue<int64_t>(json.at("intermediate_size"));
        config.maxPositions = integerValue<int64_t>(json.at("max_position_embeddings"));
        // Only the row of type 0 is used later, but the count must still be right, since it is
        // part of the shape asked for the type embedding tensor.
        config.typeVocabularySize = json.contains("type_vocab_size") ? integerValue<int64_t>(json["type_vocab_size"]) : 2;
        if (json.contains("layer_norm_eps"))
            config.layerNormEpsilon = json["layer_norm_eps"].get<double>();
        const auto positive = {config.vocabularySize, config.hiddenSize, config.layerCount, config.headCount,
            config.intermediateSize, config.maxPositions, config.typeVocabularySize};
        // The order matters: the sign test short-circuits, so a head count of zero never reaches
        // the remainder. Heads must split the hidden size evenly: 384 over 12 gives 32 columns
        // each, while 384 over 10 leaves 4 and is refused. The negated comparison also turns away
        // a NaN epsilon.
        if (std::any_of(positive.begin(), positive.end(), [](int64_t v) { return v <= 0; })
            || config.hiddenSize % config.headCount != 0 || !(config.layerNormEpsilon > 0))
            throw unusable(file, " has sizes that do not fit together");
        // The position ids run from 0 and [CLS]/[SEP] need two of them.
        if (config.maxPositions < 2)
            throw unusable(file, " allows fewer than two positions");
        return config;
    });
}

// The sentence embedder's own input length, when its folder gives one.
int64_t readSequenceLength(const fs::path& file)
{
    // With an error code, exists does not throw; a path that cannot be examined counts as absent.
    // The result 0 means "no limit of its own", which tokenIds skips. A file that exists but
    // cannot be read is still an error.
    std::error_code ec;
    if (!fs::exists(file, ec))
        return int64_t(0);
    return readJsonFile(file, [&](const Json& json) {
        // The zero is spelled as int64_t because each return of the lambda must deduce the same
        // type.
        if (!json.contains("max_seq_length"))
            return int64_t(0);
        const auto length = integerValue<int64_t>(json["max_seq_length"]);
        if (length < 2)
            throw unusable(file, " allows fewer than two tokens");
        return length;
    });
}

class WeightReader {
public:
    explicit WeightReader(const TensorFile& file)
        : tensors_(file)
    {
    }

    torch::Tensor operator()(const std::string& name, const std::vector<int64_t>& shape) const { return tensors_.take(name, shape); }

    Linear linear(const std::string& prefix, int64_t out, int64_t in) const
    {
        // The bias has one entry per output, so linear(prefix, 1536, 384) asks for a 1536 × 384
        // weight and a bias of 1536.
        return {(*this)(prefix + ".weight", {out, in}), (*this)(prefix + ".bias", {out})};
    }

    LayerNormWeights layerNorm(const std::string& prefix, int64_t size) const
    {
        return {(*this)(prefix + ".weight", {size}), (*this)(prefix + ".bias", {size})};
    }

private:
    CheckpointTensors tensors_;
};

} // namespace

// The word and position tables hold one row of the hidden size per id or position. typeEmbedding
// is a single such row, which broadcasts over all tokens when encodeIds adds it.
struct BertEmbeddingModel::Weights {
    torch::Tensor wordEmbeddings;
    torch::Tensor positionEmbeddings;
    torch::Tensor typeEmbedding; // type 0 only
    LayerNormWeights embeddingNorm;
    std::vector<Layer> layers;
};

BertEmbeddingModel::BertEmbeddingModel(Config config, Tokenizer tokenizer, std::unique_ptr<const Weights> weights)
    : config_(config)
    , tokenizer_(std::move(tokenizer))
    , weights_(std::move(weights))
{
}

// Defined here, where Weights is a complete type, because the unique_ptr must be able to delete
// it.
BertEmbeddingModel::~BertEmbeddingModel() = default;

std::shared_ptr<const BertEmbeddingModel> BertEmbeddingModel::load(const fs::path& folder)
{
    Config config = readConfig(folder / "config.json");
    config.maxSequenceLength = readSequenceLength(folder / "sentence_bert_config.json");
    Tokenizer tokenizer = Tokenizer::fromFile(folder / "tokenizer.json");
    // Ids count from 0, so with a vocabulary of 1000 the largest usable id is 999. A mismatched
    // tokenizer is thus refused at load and not at the first text that happens to use such an id.
    if (tokenizer.largestId() >= config.vocabularySize)
        throw unusable(folder / "tokenizer.json",
            ": the id " + std::to_string(tokenizer.largestId()) + " lies beyond the model's vocabulary of " + std::to_string(config.vocabularySize));

    auto weights = std::make_unique<Weights>();
    // The weights reader's refusals (ModelError) pass on as they are.
    const auto file = SafetensorsFile::open(folder / "model.safetensors");
    const WeightReader read(file);
    const int64_t hidden = config.hiddenSize;
    weights->wordEmbeddings = read("embeddings.word_embeddings.weight", {config.vocabularySize, hidden});
    weights->positionEmbeddings = read("embeddings.position_embeddings.weight", {config.maxPositions, hidden});
    // Indexing gives a view that would keep the whole type table's storage alive; the clone owns
    // just this row.
    weights->typeEmbedding = read("embeddings.token_type_embeddings.weight", {config.typeVocabularySize, hidden})[0].clone();
    weights->embeddingNorm = read.layerNorm("embeddings.LayerNorm", hidden);
    for (int64_t n = 0; n < config.layerCount; ++n) {
        const std::string prefix = "encoder.layer." + std::to_string(n);
        Layer layer;
        layer.query = read.linear(prefix + ".attention.self.query", hidden, hidden);
        layer.key = read.linear(prefix + ".attention.self.key", hidden, hidden);
        layer.value = read.linear(prefix + ".attention.self.value", hidden, hidden);
        layer.attentionOutput = read.linear(prefix + ".attention.output.dense", hidden, hidden);
        layer.attentionNorm = read.layerNorm(prefix + ".attention.output.LayerNorm", hidden);
        // Weights are out × in, so the two feed-forward steps swap their sizes: this one widens
        // hidden to intermediateSize, the next one narrows it back so that its result can be added
        // to x.
        layer.intermediate = read.linear(prefix + ".intermediate.dense", config.intermediateSize, hidden);
        layer.output = read.linear(prefix + ".output.dense", hidden, config.intermediateSize);
        layer.outputNorm = read.layerNorm(prefix + ".output.LayerNorm", hidden);
        weights->layers.push_back(std::move(layer));
    }
    return std::shared_ptr<const BertEmbeddingModel>(
        new BertEmbeddingModel(config, std::move(tokenizer), std::move(weights)));
}

std::vector<int64_t> BertEmbeddingModel::tokenIds(std::string_view text, int maxTokens) const
{
    // The smallest limit wins: maxTokens 512, 512 positions and a sequence length of 256 give 256.
    // A negative maxTokens is raised to 0 first, since the cast to size_t below would turn it into
    // a huge number.
    auto limit = std::min<int64_t>(std::max(maxTokens, 0), config_.maxPositions);
    if (config_.maxSequenceLength > 0)
        limit = std::min(limit, config_.maxSequenceLength);
    return tokenizer_.encodeWithSpecialTokens(text, static_cast<size_t>(limit));
}

std::vector<float> BertEmbeddingModel::encode(std::string_view text, int maxTokens) const
{
    return encodeIds(tokenIds(text, maxTokens));
}

std::vector<float> BertEmbeddingModel::encodeIds(const std::vector<int64_t>& ids) const
{
    const int64_t count = static_cast<int64_t>(ids.size());
    // An empty list would average no rows and give NaN, and a count above maxPositions would run
    // past the position table. Ids are checked below as well, because callers can pass their own
    // without going through the tokenizer.
    if (count == 0 || count > config_.maxPositions)
        throw ModelError(ModelError::Kind::inputShapeMismatch, "A text of " + std::to_string(count) + " tokens cannot be encoded");
    for (int64_t id : ids)
        if (id < 0 || id >= config_.vocabularySize)
            throw ModelError(ModelError::Kind::inputTypeMismatch, "The token id " + std::to_string(id) + " lies beyond the vocabulary");

    // Turns off gradient tracking on this thread until the function returns, so the products below
    // record no graph.
    torch::InferenceMode inference;
    const Weights& w = *weights_;
    const int64_t hidden = config_.hiddenSize;
    const int64_t heads = config_.headCount;
    const int64_t headSize = hidden / heads;
    const double eps = config_.layerNormEpsilon;
    auto layerNorm = [&](const torch::Tensor& x, const LayerNormWeights& norm) {
        return torch::layer_norm(x, {hidden}, norm.weight, norm.bias, eps);
    };

    const auto idTensor = torch::tensor(ids, torch::kInt64);
    // Row i becomes the word row of ids[i] plus position row i plus the type row, so x is count ×
    // hidden, a shape each layer keeps.
    torch::Tensor x = w.wordEmbeddings.index_select(0, idTensor) + w.positionEmbeddings.narrow(0, 0, count)
        + w.typeEmbedding;
    x = layerNorm(x, w.embeddingNorm);
    // Dividing by the square root of the head size keeps the scores from growing with it, which
    // would push the softmax towards a single token. For 64 columns the factor is 1/8.
    const double scale = 1.0 / std::sqrt(static_cast<double>(headSize));
    for (const Layer& layer : w.layers) {
        const auto query = layer.query(x);
        const auto key = layer.key(x);
        const auto value = layer.value(x);
        // Head by head with 2-D products: batched products are far slower in
        // this libtorch. One unpadded text attends to every token.
        std::vector<torch::Tensor> contexts;
        contexts.reserve(heads);
        for (int64_t h = 0; h < heads; ++h) {
            // Each head owns its own slice of columns: with a head size of 32, head 2 reads
            // columns 64 to 95. narrow makes views, so nothing is copied.
            const auto q = query.narrow(1, h * headSize, headSize);
            const auto k = key.narrow(1, h * headSize, headSize);
            const auto v = value.narrow(1, h * headSize, headSize);
            // The scores are count × count, a row per asking token. Softmax over dimension 1 makes
            // each row sum to 1, so the product with v is a weighted mean of the value rows.
            const auto probabilities = torch::softmax(torch::mm(q, k.t()) * scale, 1);
            contexts.push_back(torch::mm(probabilities, v));
        }
        // Joining the heads in order restores count × hidden. The layer's input is added before
        // the normalization, not after it; the checkpoint's weights depend on that order, here and
        // in the feed-forward step below.
        x = layerNorm(layer.attentionOutput(torch::cat(contexts, 1)) + x, layer.attentionNorm);
        const auto intermediate = torch::gelu(layer.intermediate(x));
        x = layerNorm(layer.output(intermediate) + x, layer.outputNorm);
    }
    // Averages over all token rows, special tokens included, then scales to length 1, so a dot
    // product of two results is their cosine similarity: (3, 4) has norm 5 and becomes (0.6, 0.8).
    // The lower bound on the norm avoids dividing by zero for an all-zero mean.
    auto pooled = x.mean(0);
    pooled = pooled / pooled.norm().clamp_min(1e-12);
    // The raw pointer read below needs the elements side by side in memory. The returned vector
    // copies them, as the tensor's storage ends with this call.
    pooled = pooled.contiguous();
    const float* data = pooled.data_ptr<float>();
    return std::vector<float>(data, data + hidden);
}

} // namespace platform
