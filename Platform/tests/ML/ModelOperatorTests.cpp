// The operators a model may use: small versions of the project's model
// architectures load and run through the layer, and the operators that
// index or size refuse out-of-range input instead of writing past a tensor.

#include "MLTestSupport.h"

#include <cmath>

using namespace platform;
using namespace mltest;
using platform::testsupport::TinyModel;

namespace {

using Kind = ModelError::Kind;
using Type = MultiArrayDataType;

// Fills a float32 array with a single value. The tests use it where random numbers would spoil a
// property they check: a layer norm's scale of 1 and shift of 0, a batch norm's stored mean and
// variance, or a stream's first state.
MultiArray constant(std::vector<int64_t> shape, float value)
{
    MultiArray array(std::move(shape), Type::float32);
    array.fill(value);
    return array;
}

// Random parameters, one seed each, so every model is the same every run.
std::vector<std::pair<std::string, MultiArray>> randomParameters(const std::vector<std::pair<std::string, std::vector<int64_t>>>& shapes)
{
    // A vector of pairs keeps the parameters in the order they were listed, and that order also
    // decides which seed each one gets.
    std::vector<std::pair<std::string, MultiArray>> parameters;
    // Seeds count up from 1 in list order, so inserting a shape in the middle of a list changes
    // the values of every parameter after it. Append new shapes at the end to leave the others as
    // they were.
    uint64_t seed = 1;
    for (const auto& [name, shape] : shapes)
        parameters.emplace_back(name, testsupport::randomArray(shape, seed++, 0.3f));
    return parameters;
}

// Shortens the descriptions of float32 inputs and outputs. Integer arrays and scalars are
// described in full where they occur, so their type stands out.
FeatureDescription floatArray(std::string name, std::vector<int64_t> shape)
{
    return FeatureDescription::multiArray(std::move(name), Type::float32, std::move(shape));
}

using ModelOperators = ModelFolderTest;

// Runs a small convolution and transformer encoder. The first convolution keeps the 20 frames; the
// second, with stride 2, padding 1 and kernel 3, leaves (20 + 2 - 3) / 2 + 1 = 10. The position
// table has 12 rows, so forward slices it to the 10 in use.
TEST_F(ModelOperators, RecogniserEncoder)
{
    TinyModel encoder;
    // Attention splits 16 channels into 2 heads of 8. The keys are permuted straight to (batch,
    // head, channel, frame), which lets matmul(q, k) give frame-by-frame scores without another
    // transpose.
    encoder.source = R"(
def attention(self, x: Tensor) -> Tensor:
    n, c, d = x.shape
    q = torch.linear(x, self.q_w, self.q_b).view(n, c, 2, -1).permute(0, 2, 1, 3)
    k = torch.linear(x, self.k_w).view(n, c, 2, -1).permute(0, 2, 3, 1)
    v = torch.linear(x, self.v_w, self.q_b).view(n, c, 2, -1).permute(0, 2, 1, 3)
    w = torch.softmax(torch.matmul(q, k) * 0.35, -1)
    return torch.linear(torch.matmul(w, v).permute(0, 2, 1, 3).flatten(2), self.o_w, self.o_b)

def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = torch.gelu(torch.conv1d(inputs["mel"], self.c1_w, self.c1_b, [1], [1]))
    x = torch.gelu(torch.conv1d(x, self.c2_w, self.c2_b, [2], [1])).permute(0, 2, 1)
    x = x + self.pos[:x.shape[1]]
    x = x + self.attention(torch.layer_norm(x, [16], self.ln_w, self.ln_b, 1e-5))
    h = torch.layer_norm(x, [16], self.ln_w, self.ln_b, 1e-5)
    x = x + torch.linear(torch.gelu(torch.linear(h, self.fc1_w, self.fc1_b)), self.fc2_w, self.fc2_b)
    return {"encoded": torch.layer_norm(x, [16], self.ln_w, self.ln_b, 1e-5)}
)";
    // Linear weights are (outputs, inputs) and convolution weights (outputs, inputs, kernel), so
    // fc1_w {32, 16} widens 16 channels to 32 and fc2_w {16, 32} brings them back. A shape changed
    // here has to agree with the source above.
    encoder.parameters = randomParameters({{"c1_w", {16, 8, 3}}, {"c1_b", {16}}, {"c2_w", {16, 16, 3}},
        {"c2_b", {16}}, {"pos", {12, 16}}, {"q_w", {16, 16}}, {"q_b", {16}}, {"k_w", {16, 16}},
        {"v_w", {16, 16}}, {"o_w", {16, 16}}, {"o_b", {16}}, {"fc1_w", {32, 16}}, {"fc1_b", {32}},
        {"fc2_w", {16, 32}}, {"fc2_b", {16}}});
    // Scale 1 and shift 0 leave the last layer norm's output at mean zero, which the loop at the
    // end measures. Random values here would break that check.
    encoder.parameters.emplace_back("ln_w", constant({16}, 1));
    encoder.parameters.emplace_back("ln_b", constant({16}, 0));
    encoder.description.inputs = {floatArray("mel", {1, 8, 20})};
    encoder.description.outputs = {floatArray("encoded", {1, 10, 16})};
    auto model = CompiledModel::load(encoder.write(root / "Encoder.mlmodelc"));

    // The array is held by value, because the prediction result it comes from is gone at the end
    // of this statement.
    const auto encoded = *model.prediction(DictionaryFeatureProvider{{"mel", testsupport::randomArray({1, 8, 20}, 7)}}).multiArray("encoded");
    // This has to stop the test on failure, since the loops below index 10 frames of 16 channels.
    ASSERT_EQ(encoded.shape(), (std::vector<int64_t>{1, 10, 16}));
    for (int64_t frame = 0; frame < 10; ++frame) { // layer-normed without scale or shift
        double sum = 0;
        for (int64_t i = 0; i < 16; ++i)
            sum += encoded.value({0, frame, i});
        EXPECT_NEAR(sum / 16, 0.0, 1e-5) << frame;
    }
}

// Decodes two tokens one at a time with state kept between the calls. Forward returns neither
// cache, so its in-place writes are the only way a step can pass its keys and values on to the
// next one.
TEST_F(ModelOperators, RecogniserDecoderWithAKeyValueCache)
{
    TinyModel decoder;
    // The two caches are written differently on purpose of coverage: k_cache through index_copy_,
    // v_cache through slice_scatter and copy_. At offset 1, end is 2, so the scores cover cache
    // rows 0 and 1 and the mask slice is row 1, columns 0 to 1, both zero. The output layer reuses
    // the token table, transposed, to give 10 logits.
    decoder.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    tokens = inputs["tokens"].long()
    offset = int(inputs["offset"])
    end = offset + tokens.shape[1]
    k_cache = inputs["k_cache"]
    v_cache = inputs["v_cache"]
    x = torch.embedding(self.tok, tokens) + self.pos[offset:end]
    h = torch.layer_norm(x, [16], self.ln_w, self.ln_b, 1e-5)
    k_cache.index_copy_(1, torch.arange(offset, end), torch.linear(h, self.k_w))
    v_cache.copy_(torch.slice_scatter(v_cache, torch.linear(h, self.v_w), 1, offset, end))
    mask = torch.full([4, 4], float("-inf")).triu(1)
    scores = torch.matmul(h, k_cache[:, :end].transpose(1, 2)) * 0.25 + mask[offset:end, :end]
    x = x + torch.matmul(torch.softmax(scores, -1), v_cache[:, :end])
    audio = inputs["audio"]
    x = x + torch.bmm(torch.softmax(torch.bmm(x, audio.transpose(1, 2)) * 0.25, -1), audio)
    logits = torch.matmul(torch.layer_norm(x, [16], self.ln_w, self.ln_b, 1e-5), self.tok.t())
    top = torch.log_softmax(logits, -1).topk(3, -1)
    return {"logits": logits, "best": logits.argmax(-1), "top": top[0]}
)";
    // The position table's 4 rows set the longest sequence: they match the 4 rows of each cache
    // and the 4 by 4 mask in the source, so these sizes have to change together.
    decoder.parameters = randomParameters(
        {{"tok", {10, 16}}, {"pos", {4, 16}}, {"ln_w", {16}}, {"ln_b", {16}}, {"k_w", {16, 16}}, {"v_w", {16, 16}}});
    decoder.description.inputs = {
        FeatureDescription::multiArray("tokens", Type::int32, {1, 1}),
        FeatureDescription::scalar("offset", FeatureType::int64),
        floatArray("audio", {1, 10, 16}),
    };
    // Only one token goes in per step, hence one row of 10 logits. The source takes argmax, which
    // gives int64 in PyTorch, while the description asks for int32, so this output also exercises
    // a conversion.
    decoder.description.outputs = {
        floatArray("logits", {1, 1, 10}),
        FeatureDescription::multiArray("best", Type::int32, {1, 1}),
        floatArray("top", {1, 1, 3}),
    };
    // The caches are declared as states rather than inputs, and the provider below never supplies
    // them. Their differing types, float32 and float16, put both through the same run.
    decoder.description.states = {{"k_cache", Type::float32, {1, 4, 16}}, {"v_cache", Type::float16, {1, 4, 16}}};
    auto model = CompiledModel::load(decoder.write(root / "Decoder.mlmodelc"));

    // One state serves both steps. Making it inside the loop would lose row 0 before the second
    // step, and the row check at the end would fail.
    auto state = model.makeState();
    const auto audio = testsupport::randomArray({1, 10, 16}, 3);
    for (int64_t offset = 0; offset < 2; ++offset) {
        SCOPED_TRACE(offset);
        // The token ids are 3 and then 4, both within the 10 rows of the token table. The offset
        // tells forward which position and which cache row the token belongs to.
        DictionaryFeatureProvider input({{"tokens", FeatureValue(MultiArray::fromValues({1, 1}, std::vector<int32_t>{3 + static_cast<int32_t>(offset)}))},
            {"offset", FeatureValue(offset)}, {"audio", FeatureValue(audio)}});
        const auto result = model.prediction(input, *state);
        const auto logits = result.multiArray("logits")->toVector<float>();
        // The best token is worked out again from the returned logits, so the test needs no stored
        // expected values.
        const auto best = std::max_element(logits.begin(), logits.end()) - logits.begin();
        EXPECT_EQ(result.multiArray("best")->toVector<int32_t>(), (std::vector<int32_t>{static_cast<int32_t>(best)}));
        const auto top = result.multiArray("top")->toVector<float>();
        // topk returns its values largest first, and log_softmax keeps the order of the logits, so
        // the three values must not increase.
        EXPECT_TRUE(top[0] >= top[1] && top[1] >= top[2]);
    }
    // Each step wrote its own row of both caches, and only that row.
    for (const char* name : {"k_cache", "v_cache"}) {
        // The cache is inspected through the state itself, since no output carries it.
        state->withMultiArray(name, [&](MultiArray& cache) {
            for (int64_t row = 0; row < 4; ++row) {
                double magnitude = 0;
                for (int64_t i = 0; i < 16; ++i)
                    magnitude += std::abs(cache.value({0, row, i}));
                // Rows 0 and 1 must hold something, and rows 2 and 3 must still be exactly zero.
                // This relies on a new state starting out as zeros, and it catches a write that
                // lands on the wrong row or spills over.
                EXPECT_EQ(magnitude > 0, row < 2) << name << " row " << row;
            }
        });
    }
}

// Each filter has 12 left taps, a centre and the 12 mirrored, 25 in all. The centre is computed
// apart because n runs from -12 to -1: a zero in it would divide by zero. With stride 5, 400
// samples give (400 - 25) / 5 + 1 = 76 steps, and pooling by 3 leaves 25 frames.
TEST_F(ModelOperators, SpeakerSegmentation)
{
    TinyModel segmentation;
    // Band-pass filters computed from learnt cut-offs, then a bidirectional LSTM.
    segmentation.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = torch.instance_norm(inputs["audio"], self.norm_w, self.norm_b, None, None, True, 0.1, 1e-5, False)
    low = 50.0 + torch.abs(self.low)
    high = torch.clamp(low + 50.0 + torch.abs(self.band), 50.0, 8000.0)
    n = torch.arange(-12, 0).float().view(1, -1) * (2.0 * 3.14159 / 16000.0)
    left = (torch.sin(high.view(-1, 1) * n) - torch.sin(low.view(-1, 1) * n)) / (n / 2.0) * torch.hann_window(12)
    centre = 2.0 * (high - low).view(-1, 1)
    filters = torch.cat([left, centre, torch.flip(left, [1])], 1) / (2.0 * centre)
    x = torch.conv1d(x, filters.view(4, 1, 25), None, [5])
    x = torch.max_pool1d(torch.abs(x), [3], [3])
    x = torch.leaky_relu(torch.instance_norm(x, self.n2_w, self.n2_b, None, None, True, 0.1, 1e-5, False), 0.01)
    h0 = torch.zeros([2, 1, 8])
    out = torch.lstm(x.transpose(1, 2), [h0, h0], [self.f_ih, self.f_hh, self.f_bih, self.f_bhh, self.b_ih, self.b_hh, self.b_bih, self.b_bhh],
                     True, 1, 0.0, False, True, True)
    return {"scores": torch.log_softmax(torch.linear(torch.leaky_relu(out[0], 0.01), self.cls_w, self.cls_b), -1)}
)";
    // An LSTM's weights stack four gates, so a hidden size of 8 needs 32 rows. The f_ set is for
    // the forward direction and the b_ set for the backward one; their outputs are joined, which
    // is why cls_w takes 16 inputs.
    segmentation.parameters = randomParameters({{"low", {4}}, {"band", {4}}, {"norm_w", {1}}, {"norm_b", {1}},
        {"n2_w", {4}}, {"n2_b", {4}}, {"f_ih", {32, 4}}, {"f_hh", {32, 8}}, {"f_bih", {32}}, {"f_bhh", {32}},
        {"b_ih", {32, 4}}, {"b_hh", {32, 8}}, {"b_bih", {32}}, {"b_bhh", {32}}, {"cls_w", {3, 16}}, {"cls_b", {3}}});
    segmentation.description.inputs = {floatArray("audio", {1, 1, 400})};
    segmentation.description.outputs = {floatArray("scores", {1, 25, 3})};
    auto model = CompiledModel::load(segmentation.write(root / "Segmentation.mlmodelc"));

    const auto scores = *model.prediction(DictionaryFeatureProvider{{"audio", testsupport::randomArray({1, 1, 400}, 5)}}).multiArray("scores");
    for (int64_t frame = 0; frame < 25; ++frame) {
        double total = 0;
        // The scores are logarithms of probabilities, so their exponentials over the three classes
        // must add up to 1 in every frame.
        for (int64_t speaker = 0; speaker < 3; ++speaker)
            total += std::exp(scores.value({0, frame, speaker}));
        EXPECT_NEAR(total, 1.0, 1e-5) << frame;
    }
}

// Turns 20 frames of 8 features into a unit vector. Pooling halves both axes, and flattening joins
// 4 channels with 10 frames into 40 rows. The mean, the root of the variance and the standard
// deviation of each row give 3 x 40 = 120 values, the input width of fc_w.
TEST_F(ModelOperators, SpeakerEmbedding)
{
    TinyModel embedding;
    // The second convolution has 4 groups, so each channel is filtered on its own and c2_w has a
    // second dimension of 1. The clamp before the last division keeps an all-zero vector from
    // dividing by zero.
    embedding.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["features"]
    x = (x - x.mean([1], True)).unsqueeze(1)
    x = torch.conv2d(x, self.c1_w, None, [1, 1], [1, 1])
    x = torch.relu(torch.batch_norm(x, self.bn_w, self.bn_b, self.bn_mean, self.bn_var, False, 0.1, 1e-5, False))
    x = torch.max_pool2d(torch.relu(torch.conv2d(x, self.c2_w, self.c2_b, [1, 1], [1, 1], [1, 1], 4)), [2, 2])
    x = x.flatten(1, 2)
    stats = torch.cat([x.mean(-1), torch.sqrt(x.var(-1) + 1e-5), x.std(-1)], -1)
    e = torch.linear(stats, self.fc_w, self.fc_b)
    return {"embedding": e / torch.clamp_min(torch.norm(e, 2, [-1], True), 1e-12)}
)";
    embedding.parameters = randomParameters({{"c1_w", {4, 1, 3, 3}}, {"bn_w", {4}}, {"bn_b", {4}}, {"c2_w", {4, 1, 3, 3}},
        {"c2_b", {4}}, {"fc_w", {6, 120}}, {"fc_b", {6}}});
    // Batch norm runs outside training mode here and normalises with these stored values instead
    // of the batch's own. They are not random because a negative variance would put NaN into the
    // result.
    embedding.parameters.emplace_back("bn_mean", constant({4}, 0));
    embedding.parameters.emplace_back("bn_var", constant({4}, 1));
    embedding.description.inputs = {floatArray("features", {1, 20, 8})};
    embedding.description.outputs = {floatArray("embedding", {1, 6})};
    auto model = CompiledModel::load(embedding.write(root / "Embedding.mlmodelc"));

    const auto vector = model.prediction(DictionaryFeatureProvider{{"features", testsupport::randomArray({1, 20, 8}, 9)}})
                            .multiArray("embedding")
                            ->toVector<float>();
    // A vector divided by its own length has squares that sum to 1, whatever the random weights
    // are.
    double squares = 0;
    for (float value : vector)
        squares += value * value;
    EXPECT_NEAR(squares, 1.0, 1e-5);
}

// Feeds the same chunk twice with different states to show that the recurrent state passes in and
// out as an ordinary input and output, unlike the decoder's caches.
TEST_F(ModelOperators, StreamingDiarizer)
{
    TinyModel diarizer;
    // The convolution module of a conformer, self-attention and a gated
    // recurrent layer carrying the stream's state.
    diarizer.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["frames"]
    h = torch.layer_norm(x, [8], self.ln_w, self.ln_b, 1e-5).transpose(1, 2)
    h = torch.glu(torch.conv1d(h, self.pw_w, self.pw_b), 1)
    h = torch.conv1d(h, self.dw_w, None, [1], [1], [1], 8)
    h = torch.silu(torch.batch_norm(h, self.ln_w, self.ln_b, self.bn_mean, self.bn_var, False, 0.1, 1e-5, False))
    x = x + h.transpose(1, 2)
    q, k, v = torch.linear(torch.layer_norm(x, [8], self.ln_w, self.ln_b, 1e-5), self.qkv_w, self.qkv_b).view(1, 6, 3, 2, 4).unbind(2)
    scores = torch.matmul(q.transpose(1, 2), k.permute(0, 2, 3, 1)) * 0.5
    x = x + torch.linear(torch.matmul(torch.softmax(scores, -1), v.transpose(1, 2)).transpose(1, 2).reshape(1, 6, 8), self.proj_w, self.proj_b)
    out = torch.gru(x, inputs["state"], [self.gru_ih, self.gru_hh, self.gru_bih, self.gru_bhh], True, 1, 0.0, False, False, True)
    return {"activity": torch.sigmoid(torch.linear(out[0], self.cls_w, self.cls_b)), "next_state": out[1]}
)";
    // The widths follow from 8 channels: pw_w makes 16 because glu halves them again, qkv_w makes
    // 24 for three sets of 2 heads by 4, and the GRU's 12 rows are three gates of hidden size 4.
    // ln_w and ln_b also serve the batch norm, which has the same 8 channels.
    diarizer.parameters = randomParameters({{"ln_w", {8}}, {"ln_b", {8}}, {"pw_w", {16, 8, 1}}, {"pw_b", {16}},
        {"dw_w", {8, 1, 3}}, {"qkv_w", {24, 8}}, {"qkv_b", {24}}, {"proj_w", {8, 8}}, {"proj_b", {8}},
        {"gru_ih", {12, 8}}, {"gru_hh", {12, 4}}, {"gru_bih", {12}}, {"gru_bhh", {12}}, {"cls_w", {3, 4}}, {"cls_b", {3}}});
    diarizer.parameters.emplace_back("bn_mean", constant({8}, 0));
    diarizer.parameters.emplace_back("bn_var", constant({8}, 1));
    diarizer.description.inputs = {floatArray("frames", {1, 6, 8}), floatArray("state", {1, 1, 4})};
    diarizer.description.outputs = {floatArray("activity", {1, 6, 3}), floatArray("next_state", {1, 1, 4})};
    auto model = CompiledModel::load(diarizer.write(root / "Diarizer.mlmodelc"));

    // Two chunks of one stream, the second starting from the first's state:
    // the state changes what the same frames give.
    const auto frames = testsupport::randomArray({1, 6, 8}, 11);
    // The stream starts from a state of zeros, shaped (layers, batch, hidden).
    const auto first = model.prediction(DictionaryFeatureProvider{{"frames", frames}, {"state", constant({1, 1, 4}, 0)}});
    const auto second = model.prediction(DictionaryFeatureProvider{{"frames", frames}, {"state", *first.multiArray("next_state")}});
    const auto activity = first.multiArray("activity")->toVector<float>();
    // A sigmoid lies strictly between 0 and 1, so a NaN or an unscaled value fails here.
    for (float value : activity)
        EXPECT_TRUE(value > 0 && value < 1) << value;
    // One differing value is enough. Equal results would mean the state had been ignored, because
    // the frames and weights are the same in both runs.
    EXPECT_NE(second.multiArray("activity")->toVector<float>(), activity);
}

// Checks that padding does not leak into the mean of the token vectors. The mask acts twice: it
// lowers the attention scores of padded tokens by 10000, which leaves them no weight after
// softmax, and it zeroes their rows in the mean, which then divides by the 3 real tokens instead
// of 5.
TEST_F(ModelOperators, TextEmbedding)
{
    TinyModel text;
    text.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    ids = inputs["input_ids"].long()
    mask = inputs["attention_mask"]
    positions = torch.arange(ids.shape[1]).unsqueeze(0).expand_as(ids)
    x = torch.embedding(self.word, ids) + torch.embedding(self.position, positions) + torch.embedding(self.kind, torch.zeros_like(ids))
    x = torch.layer_norm(x, [8], self.ln_w, self.ln_b, 1e-12)
    b, t, d = x.shape
    q = torch.linear(x, self.q_w, self.q_b).view(b, t, 2, 4).transpose(1, 2)
    k = torch.linear(x, self.k_w, self.k_b).view(b, t, 2, 4).transpose(1, 2)
    v = torch.linear(x, self.v_w, self.v_b).view(b, t, 2, 4).transpose(1, 2)
    scores = torch.matmul(q, k.transpose(-1, -2)) / 2.0 + (1.0 - mask[:, None, None, :].float()) * -10000.0
    context = torch.matmul(torch.softmax(scores, -1), v).transpose(1, 2).reshape(b, t, d)
    x = torch.layer_norm(x + torch.linear(context, self.o_w, self.o_b), [8], self.ln_w, self.ln_b, 1e-12)
    h = torch.linear(x, self.fc1_w, self.fc1_b)
    h = h * 0.5 * (1.0 + torch.erf(h / 1.4142135))
    x = torch.layer_norm(x + torch.linear(h, self.fc2_w, self.fc2_b), [8], self.ln_w, self.ln_b, 1e-12)
    weights = mask.float().unsqueeze(-1)
    mean = (x * weights).sum(1) / torch.clamp(weights.sum(1), 1e-9)
    return {"pooled": torch.tanh(torch.linear(x[:, 0], self.pool_w, self.pool_b)), "mean": mean}
)";
    // The table sizes bound the ids: word has 20 rows, so the largest id is 19, and position has
    // 16 rows, more than the 5 tokens need. The kind table is only read at row 0.
    text.parameters = randomParameters({{"word", {20, 8}}, {"position", {16, 8}}, {"kind", {2, 8}}, {"ln_w", {8}},
        {"ln_b", {8}}, {"q_w", {8, 8}}, {"q_b", {8}}, {"k_w", {8, 8}}, {"k_b", {8}}, {"v_w", {8, 8}},
        {"v_b", {8}}, {"o_w", {8, 8}}, {"o_b", {8}}, {"fc1_w", {16, 8}}, {"fc1_b", {16}}, {"fc2_w", {8, 16}},
        {"fc2_b", {8}}, {"pool_w", {8, 8}}, {"pool_b", {8}}});
    text.description.inputs = {
        FeatureDescription::multiArray("input_ids", Type::int32, {1, 5}),
        FeatureDescription::multiArray("attention_mask", Type::int32, {1, 5}),
    };
    text.description.outputs = {floatArray("pooled", {1, 8}), floatArray("mean", {1, 8})};
    auto model = CompiledModel::load(text.write(root / "Text.mlmodelc"));

    // The masked (padding) tokens change nothing.
    const auto mask = MultiArray::fromValues({1, 5}, std::vector<int32_t>{1, 1, 1, 0, 0});
    // Runs the model on five ids under the fixed mask, so two calls can differ only in their ids.
    const auto mean = [&](std::vector<int32_t> ids) {
        return model.prediction(DictionaryFeatureProvider{{"input_ids", MultiArray::fromValues({1, 5}, ids)}, {"attention_mask", mask}})
            .multiArray("mean")
            ->toVector<float>();
    };
    const auto padded = mean({2, 7, 4, 0, 0});
    // Only the last two ids change, both under a mask of 0. The id 19 is the last row of the word
    // table.
    const auto otherPadding = mean({2, 7, 4, 19, 5});
    for (size_t i = 0; i < padded.size(); ++i)
        EXPECT_NEAR(padded[i], otherPadding[i], 1e-5) << i;
}

// Takes audio to a spectrum and back. With centred frames and a hop of 16, 800 samples give 800 /
// 16 + 1 = 51 frames of 33 bins. The mel output drops the last frame and has 50; the inverse
// transform uses all 51.
TEST_F(ModelOperators, SpectralFrontEnd)
{
    TinyModel frontEnd;
    // The clamp comes before log10 because the random filters can give a mel value of zero or
    // below. The padding reflects 8 samples at each end and adds 4 zeros: 800 + 16 + 4 = 820.
    frontEnd.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    audio = inputs["audio"]
    window = torch.hann_window(64)
    spectrum = torch.stft(audio, 64, 16, 64, window, True, "reflect", False, True, True)
    mel = torch.matmul(self.filters, spectrum[:, :-1].abs().pow(2))
    log = torch.clamp(mel, 1e-10).log10()
    log = (torch.maximum(log, log.max() - 8.0) + 4.0) / 4.0
    padded = torch.constant_pad_nd(torch.reflection_pad1d(audio.view(1, 1, -1), [8, 8]).view(-1), [0, 4])
    resynthesis = torch.istft(spectrum, 64, 16, 64, window, True, False, True, audio.shape[0], False)
    return {"mel": log, "resynthesis": resynthesis, "padded": padded}
)";
    frontEnd.parameters = {{"filters", testsupport::randomArray({8, 33}, 13)}};
    frontEnd.description.inputs = {floatArray("audio", {800})};
    frontEnd.description.outputs = {floatArray("mel", {8, 50}), floatArray("resynthesis", {800}), floatArray("padded", {820})};
    auto model = CompiledModel::load(frontEnd.write(root / "FrontEnd.mlmodelc"));

    const auto audio = testsupport::randomArray({800}, 17, 0.1f);
    const auto result = model.prediction(DictionaryFeatureProvider{{"audio", audio}});
    const auto resynthesis = result.multiArray("resynthesis")->toVector<float>();
    const auto original = audio.toVector<float>();
    // The inverse must give back the input sample by sample. A failed assertion ends the test at
    // the first bad sample instead of reporting hundreds.
    for (size_t i = 0; i < original.size(); ++i)
        ASSERT_NEAR(resynthesis[i], original[i], 1e-4) << i;
    const auto padded = *result.multiArray("padded");
    // Reflection does not repeat the edge sample, so the first of 8 padded values is audio sample
    // 8, not 7. The last value, at 819, is one of the four zeros.
    EXPECT_EQ(padded.value(0), audio.value(8));
    EXPECT_EQ(padded.value(819), 0.0);
}

// Each row runs an operator with an index or size from the input: the good
// one gives a result, the bad one fails the prediction, and the process
// goes on. An operator joins the allowed ones with a row here.
TEST_F(ModelOperators, AllowedOperatorsRefuseOutOfRangeInput)
{
    // The body is pasted into a forward function, so each line after its first has to bring its
    // own four spaces of indentation. The op text only labels failures and does not select
    // anything.
    struct Case {
        const char* op;
        const char* body; // sets y from x (a [4, 8] tensor), n (the input number) and i (n as a [1] tensor)
        int64_t good;
        int64_t bad;
    };
    // Most pairs sit on either side of a limit: x has 4 rows, so index 3 works and 4 does not.
    // Some fail by mismatch instead: 32 elements cannot be viewed in 3 rows. LSTM weights for
    // hidden size 2 need 4 x 2 = 8 rows, and 6 is not a multiple of 4. Batch sizes 2 and 9 ask for
    // 11 rows of the 4 in x. The smallest integer divided by -1 overflows, and it is spelled as a
    // subtraction because its positive form does not fit in int64.
    const Case cases[] = {
        {"index", "y = x[i]", 3, 4},
        {"index_put_", "y = x.clone()\n    y[i] = 1.0", 3, 4},
        {"index_select", "y = x.index_select(1, i)", 7, 8},
        {"index_copy_", "y = x.clone().index_copy_(0, i, x[:1])", 3, 4},
        {"index_add_", "y = x.clone().index_add_(0, i, x[:1])", 3, -5},
        {"index_fill_", "y = x.clone().index_fill_(1, i, 0.0)", 7, 8},
        {"gather", "y = x.gather(1, i.view(1, 1).expand(4, 1))", 7, 8},
        {"scatter", "y = x.scatter(1, i.view(1, 1).expand(4, 1), 1.0)", 7, 8},
        {"scatter_add", "y = x.scatter_add(1, i.view(1, 1).expand(4, 1), x[:, :1])", 7, 8},
        {"embedding", "y = torch.embedding(x, i)", 3, 4},
        {"select", "y = x.select(0, n)", -4, -5},
        {"narrow", "y = x.narrow(1, n, 2)", 6, 7},
        {"unfold", "y = x.unfold(1, n, 1)", 8, 9},
        {"select_scatter", "y = torch.select_scatter(x, x[0], 0, n)", 3, 4},
        {"slice_scatter", "y = torch.slice_scatter(x, x[:, :2], 1, n, n + 2)", 6, 7},
        {"copy_", "y = x.clone()\n    y[:, n:n + 2].copy_(x[:, :2])", 6, 7},
        {"view", "y = x.view(n, -1)", 4, 3},
        {"expand", "y = x.expand(2, n, 8)", 4, 5},
        {"split_with_sizes", "y = x.split([n, 2], 1)[0]", 6, 7},
        {"topk", "y = x.topk(n, 1)[0]", 8, 9},
        {"full", "y = torch.full([n, 8], 1.0)", 0, -1},
        {"cat", "y = torch.cat([x, x[:, :n]], 0)", 8, 7},
        {"masked_fill", "y = x.masked_fill(torch.ones([n], dtype=11), 0.0)", 8, 9},
        {"transpose", "y = x.transpose(0, n)", 1, 2},
        {"softmax", "y = x.softmax(n)", -2, -3},
        {"argmax", "y = x.argmax(n).float()", 1, 2},
        {"__getitem__ (list)", "y = [x, x][n]", -2, 2},
        {"_set_item (list)", "parts = [x, x]\n    parts[n] = x * 2.0\n    y = parts[0]", 1, 2},
        {"pop (list)", "parts = [x, x]\n    y = parts.pop(n)", 1, 2},
        {"__getitem__ (string)", "y = x * float(len('ab'[n]))", 1, 2},
        {"__getitem__ (dictionary)", "y = {0: x}[n]", 0, 1},
        {"index (list)", "y = x * float([1, 2].index(n))", 2, 3},
        {"lstm (layers)",
            "h = torch.zeros([1, 1, 2])\n    y = torch.lstm(x.view(4, 1, 8), [h, h], [torch.ones([8, 8]), torch.ones([8, 2])], False, n, 0.0, False, False, False)[0]",
            1, 2},
        // A check before each LSTM and GRU layer: the layers themselves read
        // past their gates when the weights do not hold whole ones.
        {"lstm (gate weights)",
            "h = torch.zeros([1, 1, 2])\n    y = torch.lstm(x.view(4, 1, 8), [h, h], [torch.ones([n, 8]), torch.ones([n, 2]), torch.ones([n]), torch.ones([n])], True, 1, 0.0, False, False, False)[0]",
            8, 6},
        {"lstm (projections)",
            "y = torch.lstm(x.view(4, 1, 8), [torch.zeros([1, 1, 2]), torch.zeros([1, 1, 3])], [torch.ones([n, 8]), torch.ones([n, 2]), torch.ones([2, 3])], False, 1, 0.0, False, False, False)[0]",
            12, 6},
        {"lstm (packed batch sizes)",
            "h = torch.zeros([1, 2, 2])\n    y = torch.lstm(x, torch.tensor([2, n]), [h, h], [torch.ones([8, 8]), torch.ones([8, 2])], False, 1, 0.0, False, False)[0]",
            2, 9},
        {"lstm (packed, no batch sizes)",
            "h = torch.zeros([1, 2, 2])\n    y = torch.lstm(x, torch.full([n], 2, dtype=4), [h, h], [torch.ones([8, 8]), torch.ones([8, 2])], False, 1, 0.0, False, False)[0]",
            2, 0},
        {"gru (packed, no batch sizes)",
            "y = torch.gru(x, torch.full([n], 2, dtype=4), torch.zeros([1, 2, 2]), [torch.ones([6, 8]), torch.ones([6, 2])], False, 1, 0.0, False, False)[0]",
            2, 0},
        {"rnn_tanh (packed, no batch sizes)",
            "y = torch.rnn_tanh(x, torch.full([n], 2, dtype=4), torch.zeros([1, 2, 2]), [torch.ones([2, 8]), torch.ones([2, 2])], False, 1, 0.0, False, False)[0]",
            2, 0},
        // Integer division would stop the process: a check goes in front.
        {"remainder (numbers)", "y = x * float(7 % n)", 2, 0},
        {"floordiv (numbers)", "y = x * float((-9223372036854775807 - 1) // n)", 1, -1},
        {"remainder (int64 tensors)", "y = torch.remainder(torch.tensor([-9223372036854775807 - 1]), i).float()", 2, -1},
        {"floor_divide (int32 tensor)", "y = (torch.full([1], -2147483648, dtype=3) // n).float()", 1, -1},
        {"div (rounding)", "y = torch.div(torch.full([1], -2147483648, dtype=3), n, rounding_mode='trunc').float()", 1, -1},
        {"fmod (int32 tensor)", "y = torch.fmod(torch.full([1], -2147483648, dtype=3), i.int()).float()", 3, -1},
        {"gru (gate weights)",
            "y = torch.gru(x.view(4, 1, 8), torch.zeros([1, 1, 2]), [torch.ones([n, 8]), torch.ones([n, 2])], False, 1, 0.0, False, False, False)[0]",
            6, 4},
        {"conv1d", "y = torch.conv1d(x.view(1, 4, 8), torch.ones([4, 1, 3]), None, [1], [1], [1], n)", 4, 3},
        {"max_pool1d", "y = torch.max_pool1d(x.view(1, 4, 8), [3], [1], [n])", 1, 2},
        {"reflection_pad1d", "y = torch.reflection_pad1d(x.view(1, 4, 8), [n, n])", 7, 8},
        {"layer_norm", "y = torch.layer_norm(x, [n])", 8, 9},
        {"batch_norm", "y = torch.batch_norm(x, None, None, torch.zeros([n]), torch.ones([n]), False, 0.1, 1e-5, False)", 8, 9},
        {"stft", "y = torch.stft(x.flatten(), 16, 4, 16, torch.ones([n]), True, 'reflect', False, True, True).abs()", 16, 17},
        {"istft",
            "s = torch.stft(x.flatten(), 16, 4, 16, torch.ones([16]), True, 'reflect', False, True, True)\n"
            "    y = torch.istft(s, 16, 4, 16, torch.ones([n]), True, False, True, 32, False)",
            16, 15},
    };
    // All rows share this tensor, so bodies that write in place work on a clone.
    MultiArray x = testsupport::randomArray({4, 8}, 21);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        TinyModel model;
        // The raw string ends in four spaces, which indent the body's first line.
        model.source = std::string(R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["x"]
    n = int(inputs["n"])
    i = torch.tensor([n])
    )") + c.body
            + "\n    return {\"y\": y}\n";
        model.description.inputs = {floatArray("x", {4, 8}), FeatureDescription::scalar("n", FeatureType::int64)};
        // The shape of y varies by row, [1, 8] for index but [4, 1] for index_select, so no fixed
        // shape is declared. The type is fixed, which is why rows that compute integers end in
        // float().
        model.description.outputs = {floatArray("y", {})};
        // Every row uses the same folder name, so the model is loaded before the next row writes
        // there.
        auto loaded = CompiledModel::load(model.write(root / "Operator.mlmodelc"));
        const auto input = [&](int64_t n) {
            return DictionaryFeatureProvider({{"x", FeatureValue(x)}, {"n", FeatureValue(n)}});
        };
        // A few good runs first: the interpreter optimises the code after
        // its first runs, and the checks must hold in the optimised code too.
        for (int run = 0; run < 3; ++run)
            EXPECT_NO_THROW(loaded.prediction(input(c.good)));
        // The bad input goes to the same loaded model as the good runs, so it meets code that has
        // already been run and possibly optimised. Any error other than a failed prediction does
        // not count as a refusal.
        const auto text = modelErrorText(Kind::predictionFailed, [&] { loaded.prediction(input(c.bad)); });
        // The operator's own reason, not the interpreter's traceback.
        EXPECT_EQ(text.find("TorchScript"), std::string::npos) << text;
    }
}

// The checks loading puts in front of recurrent layers hold in methods that
// forward calls too, however the interpreter combines the methods' code.
TEST_F(ModelOperators, RecurrentLayersCheckTheirWeightsInCalledMethods)
{
    TinyModel model;
    // The LSTM sits in recur and its row count arrives as an argument, so it is not known until
    // the model runs. With hidden size 2, four gates need 8 rows.
    model.source = R"(
def recur(self, x: Tensor, rows: int) -> Tensor:
    h = torch.zeros([1, 1, 2])
    return torch.lstm(x.view(4, 1, 8), [h, h], [torch.ones([rows, 8]), torch.ones([rows, 2])], False, 1, 0.0, False, False, False)[0]

def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"y": self.recur(inputs["x"], int(inputs["rows"]))}
)";
    model.description.inputs = {floatArray("x", {4, 8}), FeatureDescription::scalar("rows", FeatureType::int64)};
    model.description.outputs = {floatArray("y", {4, 1, 2})};
    auto loaded = CompiledModel::load(model.write(root / "Recurrent.mlmodelc"));
    // The same seed gives the same x on each call, leaving the row count as the only difference
    // between runs.
    const auto input = [](int64_t rows) {
        return DictionaryFeatureProvider({{"x", FeatureValue(testsupport::randomArray({4, 8}, 23))}, {"rows", FeatureValue(rows)}});
    };
    // Repeated good runs come first here too, giving the interpreter the chance to merge recur
    // into forward before the bad count arrives.
    for (int run = 0; run < 3; ++run)
        EXPECT_NO_THROW(loaded.prediction(input(8)));
    const auto text = modelErrorText(Kind::predictionFailed, [&] { loaded.prediction(input(6)); });
    // The expected text names the shape of the first weight, [6, 8], which shows that the check in
    // front of the layer refused it: 6 rows do not divide among 4 gates.
    EXPECT_NE(text.find("must hold a whole number of rows for each of their 4 gates, not [6, 8]"), std::string::npos) << text;
}

} // namespace
