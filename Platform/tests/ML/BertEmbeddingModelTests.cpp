/*
 * Tests the BERT embedding runner and the safetensors reader on small checkpoints written to
 * temporary folders. NaiveBert recomputes an embedding from the same weights, and the runner's
 * vector must agree with it element by element. The token ids it works on come from the runner
 * itself, so that comparison covers the arithmetic and not the tokenizer. Further tests compare
 * runners with each other across text lengths, weight types and folder contents. The refusal tests
 * feed in broken folders or bytes and look for a fragment of the error message.
 */
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/ML/Embedding/BertEmbeddingModel.h"
#include "Platform/ML/ModelError.h"
#include "Platform/ML/Checkpoint/SafetensorsFile.h"
#include "Platform/ML/Testing/TinyBert.h"
#include "Platform/Testing/ThrownError.h"
#include "Platform/Tokenizers/TokenizerError.h"
#include "Platform/Values/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>

using namespace platform;
using testsupport::NamedWeights;
using testsupport::TinyBert;

namespace {

namespace fs = std::filesystem;

// The forward pass written out plainly in double precision, from the weights
// as TinyBert made them: the reference the runner must match.
class NaiveBert {
public:
    // Takes its own set of tensors, keyed by name, so later changes to the TinyBert do not reach
    // the reference.
    explicit NaiveBert(const TinyBert& bert)
        : hidden_(bert.effectiveHiddenSize())
        , heads_(bert.headCount)
        , layers_(bert.layerCount)
        , eps_(bert.layerNormEpsilon)
    {
        for (auto& tensor : bert.weights())
            weights_[tensor.name] = std::move(tensor);
    }

    // Needs at least one id, since the mean and the final scaling both divide by amounts that come
    // from the rows. Each id must lie within the word table and the count within the position
    // table, or the lookup in at() throws.
    std::vector<double> encode(const std::vector<int64_t>& ids) const
    {
        const size_t n = ids.size();
        const size_t h = static_cast<size_t>(hidden_);
        Matrix x(n, std::vector<double>(h));
        // The tables are flat, row after row: with a width of 8, token id 3 starts at element 24.
        // The position row is t, while the token type lookup has no row offset, so every token
        // counts as type 0.
        for (size_t t = 0; t < n; ++t)
            for (size_t j = 0; j < h; ++j)
                x[t][j] = at("embeddings.word_embeddings.weight", static_cast<size_t>(ids[t]) * h + j)
                    + at("embeddings.position_embeddings.weight", t * h + j)
                    + at("embeddings.token_type_embeddings.weight", j);
        x = norm(x, "embeddings.LayerNorm");
        // Each head works on its own d columns. With a width of 8 and 2 heads, d is 4 and head 1
        // covers columns 4 to 7. The head count must divide the width, or the columns left over
        // would stay zero in context.
        const size_t d = h / static_cast<size_t>(heads_);
        for (int64_t layer = 0; layer < layers_; ++layer) {
            const std::string p = "encoder.layer." + std::to_string(layer);
            const auto q = linear(x, p + ".attention.self.query");
            const auto k = linear(x, p + ".attention.self.key");
            const auto v = linear(x, p + ".attention.self.value");
            Matrix context(n, std::vector<double>(h, 0.0));
            for (size_t head = 0; head < static_cast<size_t>(heads_); ++head) {
                for (size_t i = 0; i < n; ++i) {
                    std::vector<double> scores(n);
                    double largest = -INFINITY;
                    for (size_t j = 0; j < n; ++j) {
                        double dot = 0;
                        for (size_t c = 0; c < d; ++c)
                            dot += q[i][head * d + c] * k[j][head * d + c];
                        scores[j] = dot / std::sqrt(static_cast<double>(d));
                        largest = std::max(largest, scores[j]);
                    }
                    double sum = 0;
                    // Subtracting the largest score leaves the softmax unchanged but keeps exp
                    // from overflowing. Scores of 1000 and 999 become exp(0) = 1 and exp(-1) =
                    // 0.37, which gives weights of about 0.73 and 0.27. The scores are overwritten
                    // here and divided by the sum in the next loop.
                    for (auto& s : scores)
                        sum += (s = std::exp(s - largest));
                    for (size_t j = 0; j < n; ++j)
                        for (size_t c = 0; c < d; ++c)
                            context[i][head * d + c] += scores[j] / sum * v[j][head * d + c];
                }
            }
            // The input of the attention step is added back before normalising, and the
            // feed-forward step below does the same. Normalising first would be a different model
            // with different numbers.
            x = norm(add(linear(context, p + ".attention.output.dense"), x), p + ".attention.output.LayerNorm");
            auto inner = linear(x, p + ".intermediate.dense");
            // This is GELU in its exact form through erf, not the tanh approximation: a value of 1
            // becomes 0.5 * (1 + 0.6827) = 0.8413.
            for (auto& row : inner)
                for (auto& value : row)
                    value = 0.5 * value * (1.0 + std::erf(value / std::sqrt(2.0)));
            x = norm(add(linear(inner, p + ".output.dense"), x), p + ".output.LayerNorm");
        }
        std::vector<double> pooled(h, 0.0);
        // The mean runs over every token, the [CLS] and [SEP] markers included, so n is the full
        // id count and not the number of words.
        for (const auto& row : x)
            for (size_t j = 0; j < h; ++j)
                pooled[j] += row[j] / static_cast<double>(n);
        double length = 0;
        for (double value : pooled)
            length += value * value;
        // length holds the sum of squares, hence the root: {3, 4} sums to 25 and becomes {0.6,
        // 0.8}, a vector of length 1.
        for (auto& value : pooled)
            value /= std::sqrt(length);
        return pooled;
    }

private:
    using Matrix = std::vector<std::vector<double>>;

    // Both lookups are checked, so a misspelt tensor name or an index past the end throws instead
    // of giving a wrong reference value.
    double at(const std::string& name, size_t index) const { return weights_.at(name).values.at(index); }

    // The weight has the shape [out, in], so the factors for output o start at o * in. With a [16,
    // 8] weight, output 2 uses elements 16 to 23, and a row of 8 values becomes one of 16. A
    // tensor named prefix.bias must exist as well.
    Matrix linear(const Matrix& x, const std::string& prefix) const
    {
        const auto& weight = weights_.at(prefix + ".weight");
        const size_t out = static_cast<size_t>(weight.shape[0]);
        const size_t in = static_cast<size_t>(weight.shape[1]);
        Matrix y(x.size(), std::vector<double>(out));
        for (size_t t = 0; t < x.size(); ++t)
            for (size_t o = 0; o < out; ++o) {
                double sum = at(prefix + ".bias", o);
                for (size_t i = 0; i < in; ++i)
                    sum += weight.values[o * in + i] * x[t][i];
                y[t][o] = sum;
            }
        return y;
    }

    // The first argument is taken by value and becomes the result; b must have at least its rows
    // and columns.
    static Matrix add(Matrix a, const Matrix& b)
    {
        for (size_t t = 0; t < a.size(); ++t)
            for (size_t j = 0; j < a[t].size(); ++j)
                a[t][j] += b[t][j];
        return a;
    }

    // Normalises each token's row by itself, dividing the variance by the row size and not by one
    // less. The row {1, 3} has mean 2 and variance 1 and becomes about {-1, 1} before the learned
    // weight and bias apply. The epsilon sits inside the root, so the runner must place it there
    // too.
    Matrix norm(Matrix x, const std::string& prefix) const
    {
        for (auto& row : x) {
            double mean = 0, variance = 0;
            for (double value : row)
                mean += value / static_cast<double>(row.size());
            for (double value : row)
                variance += (value - mean) * (value - mean) / static_cast<double>(row.size());
            for (size_t j = 0; j < row.size(); ++j)
                row[j] = (row[j] - mean) / std::sqrt(variance + eps_) * at(prefix + ".weight", j) + at(prefix + ".bias", j);
        }
        return x;
    }

    int64_t hidden_, heads_, layers_;
    double eps_;
    std::map<std::string, NamedWeights> weights_;
};

class BertEmbeddingModelTest : public testing::Test {
protected:
    TemporaryFolder scratch{"vondrel-bert-"};

    // Two models in one test need different names, or the second is written into the folder of the
    // first.
    fs::path write(const TinyBert& bert, const std::string& name = "bert") { return bert.write(scratch.path() / name); }
};

// Cycles through the eight words, so a smaller count yields a prefix of a larger one. The tests of
// cutting depend on this.
std::string repeatedWords(size_t count)
{
    const std::vector<std::string> words{"the", "team", "will", "review", "the", "budget", "next", "week"};
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += (i ? " " : "") + words[i % words.size()];
    return text;
}

void expectNear(const std::vector<float>& actual, const std::vector<float>& expected, double tolerance,
    const std::string& label)
{
    // Stops the helper before the loop could read past the shorter vector. It returns from this
    // function only, so the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size()) << label;
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << label << " element " << i;
}

} // namespace

TEST_F(BertEmbeddingModelTest, MatchesThePlainForwardPass)
{
    TinyBert bert;
    bert.layerNormEpsilon = 1e-5f;
    const auto model = BertEmbeddingModel::load(write(bert));
    const NaiveBert reference(bert);
    for (const std::string& text : std::vector<std::string>{"", "the meeting", "Unaffable? We don't ship the launch date.", repeatedWords(60)}) {
        const auto ids = model->tokenIds(text);
        const auto vector = model->encode(text);
        const auto expected = reference.encode(ids);
        ASSERT_EQ(vector.size(), 8u);
        for (size_t i = 0; i < vector.size(); ++i)
            EXPECT_NEAR(vector[i], expected[i], 1e-5) << text << " element " << i;
    }
}

TEST_F(BertEmbeddingModelTest, RepeatsBitForBitAndCutsLongTexts)
{
    const auto model = BertEmbeddingModel::load(write(TinyBert()));
    const auto text = repeatedWords(2000);
    const auto first = model->encode(text);
    // Compared without a tolerance: the same text must give the same bits on each run.
    EXPECT_EQ(model->encode(text), first);
    EXPECT_EQ(model->tokenIds(text).size(), 512u);
    // Every word here is one piece: the cut keeps the first 510 of them.
    EXPECT_EQ(first, model->encode(repeatedWords(510)));
    // One word fewer must change the vector; otherwise the equality above could not tell a cut at
    // 510 words from one at 509.
    EXPECT_NE(first, model->encode(repeatedWords(509)));
    EXPECT_EQ(model->tokenIds(text, 16).size(), 16u);

    TinyBert fewPositions;
    fewPositions.maxPositions = 40;
    const auto shortModel = BertEmbeddingModel::load(write(fewPositions, "short"));
    EXPECT_EQ(shortModel->tokenIds(text).size(), 40u);
    // 40 positions less the two markers leave room for 38 words.
    EXPECT_EQ(shortModel->encode(text), shortModel->encode(repeatedWords(38)));

    // A sentence embedder says how long an input it was trained on: the cut
    // is there, whatever the positions allow; asked for less, less.
    const auto trained = write(TinyBert(), "trained");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // model is loaded.
    std::ofstream(trained / "sentence_bert_config.json") << R"({"max_seq_length": 24, "do_lower_case": false})";
    const auto trainedModel = BertEmbeddingModel::load(trained);
    EXPECT_EQ(trainedModel->config().maxSequenceLength, 24);
    EXPECT_EQ(trainedModel->tokenIds(text).size(), 24u);
    // A limit of 24 tokens leaves 22 words after the markers. The other model was written
    // separately, so exact equality also depends on TinyBert() producing the same weights each
    // time.
    EXPECT_EQ(trainedModel->encode(text), model->encode(repeatedWords(22)));
    EXPECT_EQ(trainedModel->tokenIds(text, 16).size(), 16u);
}

TEST_F(BertEmbeddingModelTest, HalfPrecisionWeightsMatchSinglePrecision)
{
    TinyBert bert;
    const auto single = BertEmbeddingModel::load(write(bert, "f32"));
    bert.dataType = SafetensorsFile::DataType::float16;
    const auto half = BertEmbeddingModel::load(write(bert, "f16"));
    bert.dataType = SafetensorsFile::DataType::bfloat16;
    const auto brain = BertEmbeddingModel::load(write(bert, "bf16"));
    for (const std::string& text : std::vector<std::string>{"the meeting", repeatedWords(100)}) {
        const auto expected = single->encode(text);
        // bfloat16 stores 7 fraction bits where float16 stores 10, so its weights are rounded more
        // coarsely and the next check allows a wider tolerance.
        expectNear(half->encode(text), expected, 5e-3, "F16 " + text);
        expectNear(brain->encode(text), expected, 4e-2, "BF16 " + text);
        // Some difference is required: identical vectors would suggest that the weights had never
        // been stored in half precision.
        EXPECT_NE(half->encode(text), expected);
    }
}

TEST_F(BertEmbeddingModelTest, LoadsCheckpointsCarryingIntegerBuffers)
{
    TinyBert bert;
    const auto plain = BertEmbeddingModel::load(write(bert, "plain"));
    bert.positionIds = true;
    const auto folder = write(bert, "buffers");
    // The additional integer tensor must not change the embedding at all, hence exact equality.
    EXPECT_EQ(BertEmbeddingModel::load(folder)->encode("the budget meeting"), plain->encode("the budget meeting"));

    // The buffer is listed as it is stored, and refused as weights.
    const auto file = SafetensorsFile::open(folder / "model.safetensors");
    EXPECT_EQ(file.dataTypeOf("embeddings.position_ids"), TensorDataType::int64);
    EXPECT_EQ(file.shapeOf("embeddings.position_ids"), (std::vector<int64_t>{1, 512}));
    const auto refused = testsupport::thrownError<ModelError>([&] { file.floats("embeddings.position_ids"); });
    ASSERT_TRUE(refused);
    EXPECT_NE(std::string(refused->what()).find("holds int64 elements, not floats"), std::string::npos) << refused->what();
}

TEST_F(BertEmbeddingModelTest, BagOfWordsModelCountsWords)
{
    TinyBert bert;
    bert.bagOfWords = true;
    const auto model = BertEmbeddingModel::load(write(bert));
    const auto vector = model->encode("Budget team budget");
    const auto& tokenizer = model->tokenizer();
    std::vector<float> expected(vector.size(), 0.0f);
    // [CLS] and [SEP] share the axis of [PAD]; five tokens in all.
    expected[0] = 2;
    // "Budget" and "budget" land on one axis, so the tokenizer has to fold case for this count to
    // be 2.
    expected[static_cast<size_t>(*tokenizer.tokenToId("budget"))] = 2;
    expected[static_cast<size_t>(*tokenizer.tokenToId("team"))] = 1;
    // The counts 2, 2 and 1 give 4 + 4 + 1 = 9, so the axes end up at 2/3, 2/3 and 1/3. Averaging
    // over five tokens does not show, because scaling to length 1 cancels it.
    const float length = std::sqrt(9.0f);
    for (auto& value : expected)
        value /= length;
    expectNear(vector, expected, 1e-5, "bag of words");
}

TEST_F(BertEmbeddingModelTest, RefusesDamagedFolders)
{
    // Each row damages a freshly written folder in its own way. The label also names that folder,
    // so labels must differ, and message is a fragment the error has to contain.
    struct Case {
        std::string label;
        std::function<void(const fs::path&)> damage;
        std::string message;
    };
    // The key and value are captured by copy, as the returned function runs long after this call
    // has ended. The configuration is parsed in full before the second stream truncates the file.
    auto editConfig = [](const std::string& key, Json value) {
        return [key, value](const fs::path& folder) {
            std::ifstream in(folder / "config.json");
            std::stringstream text;
            text << in.rdbuf();
            Json config = parseJson(text.str());
            config[key] = value;
            std::ofstream(folder / "config.json") << config.dump();
        };
    };
    // Starts from a new default TinyBert instead of reading the file back, which fits because the
    // loop below writes that same model before the damage is done.
    auto editWeights = [](const std::function<void(std::vector<NamedWeights>&)>& edit) {
        return [edit](const fs::path& folder) {
            auto weights = TinyBert().weights();
            edit(weights);
            testsupport::writeSafetensors(folder / "model.safetensors", weights);
        };
    };
    // The name must be among the weights, as the match is dereferenced directly. The reference
    // holds only while the vector is not resized.
    auto named = [](std::vector<NamedWeights>& weights, const std::string& name) -> NamedWeights& {
        return *std::find_if(weights.begin(), weights.end(), [&](const auto& w) { return w.name == name; });
    };
    // Several rows set one file against another or against a fixed size. 3 heads do not divide the
    // width of 8; a vocabulary of 20 clashes with a tokenizer that still hands out id 40; and a
    // sequence length of 1 has no room for the two markers.
    const std::vector<Case> cases{
        {"no configuration", [](const fs::path& f) { fs::remove(f / "config.json"); }, "config.json cannot be read"},
        {"no weights", [](const fs::path& f) { fs::remove(f / "model.safetensors"); }, "cannot be opened"},
        {"activation", editConfig("hidden_act", "relu"), "unsupported activation relu"},
        {"position type", editConfig("position_embedding_type", "relative_key"), "unsupported position type relative_key"},
        {"heads", editConfig("num_attention_heads", 3), "sizes that do not fit"},
        {"vocabulary", editConfig("vocab_size", 20), "id 40 lies beyond the model's vocabulary of 20"},
        {"missing tensor",
            editWeights([&](auto& w) { w.erase(std::find_if(w.begin(), w.end(), [](const auto& t) { return t.name == "encoder.layer.1.output.dense.bias"; })); }),
            "model.safetensors has no tensor encoder.layer.1.output.dense.bias"},
        {"misshapen tensor",
            editWeights([&](auto& w) {
                auto& t = named(w, "encoder.layer.0.intermediate.dense.weight");
                // [16, 8] becomes [8, 16] with the same 128 values, so the byte count still agrees
                // and only a comparison of shapes can notice.
                std::swap(t.shape[0], t.shape[1]);
            }),
            "model.safetensors: the tensor encoder.layer.0.intermediate.dense.weight has the shape [8, 16], not [16, 8]"},
        {"tokenizer", [](const fs::path& f) { std::ofstream(f / "tokenizer.json") << "{"; }, "not valid JSON"},
        {"sequence length", [](const fs::path& f) { std::ofstream(f / "sentence_bert_config.json") << R"({"max_seq_length": 1})"; },
            "sentence_bert_config.json allows fewer than two tokens"},
        {"sentence configuration", [](const fs::path& f) { std::ofstream(f / "sentence_bert_config.json") << "[1"; },
            "sentence_bert_config.json is unreadable"},
    };
    for (const auto& c : cases) {
        const auto folder = write(TinyBert(), c.label);
        c.damage(folder);
        // Caught as std::exception so that a row may fail with any error type. A folder that loads
        // is recorded as a failure, and the loop moves on to the next row.
        try {
            BertEmbeddingModel::load(folder);
            ADD_FAILURE() << c.label << " loaded";
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.label << ": " << error.what();
        }
    }
}

namespace {

// A safetensors file of this header and zeroed data.
std::string withHeader(const std::string& header, size_t dataBytes = 32)
{
    std::string bytes(8, '\0');
    // Writes the header length as eight bytes, lowest first: a length of 300 is 0x012C and gives
    // 2C, 01 and six zeros.
    for (size_t i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>((uint64_t(header.size()) >> (8 * i)) & 0xFF);
    return bytes + header + std::string(dataBytes, '\0');
}

} // namespace

TEST(SafetensorsFile, RefusesDamagedFiles)
{
    TemporaryFolder scratch{"vondrel-safetensors-"};
    const std::vector<NamedWeights> tensors{{"a", {2, 3}, {1, 2, 3, 4, 5, 6}}, {"b", {1}, {7}}};
    const std::string good = testsupport::safetensorsBytes(tensors);
    struct Case {
        std::string label;
        std::string bytes;
        std::string message;
    };
    // Offsets count from the end of the header, and withHeader adds 32 data bytes, so a range of
    // [0,64] overruns them while [0,24] fits. The size mismatch is six F16 values, which need 12
    // bytes, against a range of 8. In the overflow row, 4294967296 squared is 2^64, which wraps to
    // 0 in 64 bits and would then agree with the empty range [0,0].
    const std::vector<Case> cases{
        {"short", good.substr(0, 5), "too short"},
        {"header beyond the file", good.substr(0, 8) + "{}", "header reaching beyond the file"},
        {"header not JSON", withHeader("{\"a\":"), "unreadable header"},
        {"header not an object", withHeader("[1]"), "not a JSON object"},
        {"unknown type", withHeader(R"({"a":{"dtype":"F8_E4M3","shape":[1],"data_offsets":[0,1]}})"), "unsupported type \"F8_E4M3\""},
        {"range beyond the file", withHeader(R"({"a":{"dtype":"F32","shape":[16],"data_offsets":[0,64]}})"), "byte range beyond the file"},
        {"reversed range", withHeader(R"({"a":{"dtype":"F32","shape":[0],"data_offsets":[8,4]}})"), "byte range beyond the file"},
        {"size mismatch", withHeader(R"({"a":{"dtype":"F16","shape":[2,3],"data_offsets":[0,8]}})"), "does not match its byte count"},
        {"overflow", withHeader(R"({"a":{"dtype":"F32","shape":[4294967296,4294967296],"data_offsets":[0,0]}})"), "overflows"},
        {"negative dimension", withHeader(R"({"a":{"dtype":"F32","shape":[-1],"data_offsets":[0,4]}})"), "not a count"},
        {"missing offsets", withHeader(R"({"a":{"dtype":"F32","shape":[1]}})"), "data_offsets missing"},
        {"same bytes", withHeader(R"({"a":{"dtype":"F32","shape":[2],"data_offsets":[0,8]},"b":{"dtype":"F32","shape":[2],"data_offsets":[0,8]}})"),
         "tensors a and b over the same bytes"},
        {"overlapping bytes", withHeader(R"({"x":{"dtype":"F32","shape":[1],"data_offsets":[20,24]},"b":{"dtype":"F32","shape":[3],"data_offsets":[0,12]},"a":{"dtype":"F32","shape":[4],"data_offsets":[8,24]}})"),
         "tensors b and a over the same bytes"},
        {"one inside another", withHeader(R"({"outer":{"dtype":"F32","shape":[6],"data_offsets":[0,24]},"empty":{"dtype":"F32","shape":[0],"data_offsets":[4,4]},"inner":{"dtype":"F16","shape":[2],"data_offsets":[16,20]}})"),
         "tensors outer and inner over the same bytes"},
    };
    for (const auto& c : cases) {
        const auto file = scratch.path() / "model.safetensors";
        // All rows reuse one path, so truncation matters: no bytes of a longer earlier row may
        // remain.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        try {
            SafetensorsFile::open(file);
            ADD_FAILURE() << c.label << " opened";
        } catch (const ModelError& error) {
            // The fragment pins down the pair in the overlap rows: b [0,12] and a [8,24] share
            // bytes 8 to 11. In the last row an empty tensor starts between outer and inner, so
            // comparing each tensor only with its predecessor by offset would miss the overlap.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.label << ": " << error.what();
        }
    }
}

TEST(SafetensorsFile, EmptyTensorsMayShareAnOffset)
{
    TemporaryFolder scratch{"vondrel-safetensors-"};
    // Here b and c hold no elements and sit at offset 4, where a ends and d begins. No byte
    // belongs to two tensors, so the file must open and list all four.
    const std::string header =
        R"({"a":{"dtype":"F32","shape":[1],"data_offsets":[0,4]},"b":{"dtype":"F32","shape":[0],"data_offsets":[4,4]},)"
        R"("c":{"dtype":"F32","shape":[0,3],"data_offsets":[4,4]},"d":{"dtype":"F32","shape":[1],"data_offsets":[4,8]}})";
    const auto file = scratch.path() / "model.safetensors";
    std::ofstream(file, std::ios::binary) << withHeader(header, 8);
    EXPECT_EQ(SafetensorsFile::open(file).tensors().size(), 4u);
}

TEST(SafetensorsFile, ReadsMisalignedDataByCopying)
{
    TemporaryFolder scratch{"vondrel-safetensors-"};
    const std::vector<NamedWeights> tensors{{"a", {2, 3}, {1.5f, -2, 3, 4, 5, 6}}, {"b", {1}, {7}}};
    std::string bytes = testsupport::safetensorsBytes(tensors);
    // One more header byte moves every tensor off its 4-byte boundary.
    uint64_t headerLength = 0;
    // The cast to unsigned char keeps a byte above 127 from being sign-extended and filling the
    // upper bits of the length.
    for (size_t i = 0; i < 8; ++i)
        headerLength |= uint64_t(static_cast<unsigned char>(bytes[i])) << (8 * i);
    // The space goes right behind the header's JSON, where white space is allowed, so the header
    // still parses.
    bytes.insert(8 + headerLength, " ");
    // The stored length grows by one to take in the space. Only the lowest byte is raised, which
    // is enough as long as it is below 255 and nothing carries over.
    bytes[0] = static_cast<char>(static_cast<unsigned char>(bytes[0]) + 1);
    const auto file = scratch.path() / "model.safetensors";
    std::ofstream(file, std::ios::binary) << bytes;
    const auto opened = SafetensorsFile::open(file);
    // A remainder of 1 confirms that the data really are misaligned; without it the reads below
    // would exercise only the aligned case.
    EXPECT_EQ(opened.tensor("a").offset % 4, 1u);
    EXPECT_EQ(opened.floats("a"), tensors[0].values);
    EXPECT_EQ(opened.floats("b"), tensors[1].values);
    EXPECT_EQ(opened.tensor("a").shape, (std::vector<int64_t>{2, 3}));
}
