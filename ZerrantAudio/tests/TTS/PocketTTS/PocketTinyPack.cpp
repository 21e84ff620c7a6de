/*
 * Writes small models, constants and voice files whose outputs can be worked out by hand. Model
 * sources are put together as TorchScript text from a common header, one layerUpdate per layer and
 * a return line, while addStateFeatures declares the matching inputs and outputs. The tokenizer,
 * float tables and voice file are built byte by byte, without the libraries that normally write
 * them. writePack joins these parts into one folder, and serve puts such a folder and the encoder
 * on a hub.
 */
#include "PocketTinyPack.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/ML/Testing/TinyModel.h"

#include <cstring>

namespace zerrant::testsupport::PocketTinyPack {

namespace {

using platform::FeatureDescription;
using platform::MultiArrayDataType;
using platform::testsupport::TinyModel;

// Indexed by layer. The numbers rise with the layer, but the order as text differs: "var_1000"
// sorts before "var_169", so pairing names with layers by plain string sorting goes wrong.
const std::vector<std::string> cacheNames {"new_cache_1_b", "new_cache_3_a", "new_cache_5_a", "new_cache_8_c", "new_cache_9_x",
    "new_cache_12_z"};
const std::vector<std::string> positionNames {"var_169", "var_339", "var_508", "var_1000", "var_1205", "var_2310"};

// Layers past the sixth get made-up names that keep the numbers rising: layer 6 is
// "new_cache_13_q" with "var_3006".
std::string cacheName(int layer) { return layer < 6 ? cacheNames[size_t(layer)] : "new_cache_" + std::to_string(2 * layer + 1) + "_q"; }
std::string positionName(int layer) { return layer < 6 ? positionNames[size_t(layer)] : "var_" + std::to_string(3000 + layer); }

// Protobuf's base-128 number, lowest seven bits first, with the top bit set while more bytes
// follow: 300 becomes AC 02. The loop runs at least once, so 0 still gives one byte.
std::string varint(uint64_t value)
{
    std::string bytes;
    do {
        uint8_t byte = value & 0x7f;
        value >>= 7;
        if (value)
            byte |= 0x80;
        bytes.push_back(char(byte));
    } while (value);
    return bytes;
}

// The key is the field number shifted by three plus wire type 2, so field 1 starts with byte 0x0A.
// The payload's size in bytes follows, then the payload.
std::string lengthField(int field, const std::string& payload) { return varint(uint64_t(field) << 3 | 2) + varint(payload.size()) + payload; }

std::string floatField(int field, float value)
{
    // Wire type 5 means four raw bytes follow; field 2 gives key 0x15. The bytes are copied in
    // machine order, which must be little-endian for protobuf.
    std::string bytes = varint(uint64_t(field) << 3 | 5);
    char raw[4];
    std::memcpy(raw, &value, 4);
    return bytes.append(raw, 4);
}

// The file is the bare floats in machine order, with no count or header, so a reader can learn the
// length only from the file size.
void writeFloats(const std::filesystem::path& path, const std::vector<float>& values)
{
    std::string bytes(values.size() * 4, '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    platform::writeFileAtomically(path, bytes);
}

// Every layer's inputs, and its outputs in scrambled order.
void addStateFeatures(TinyModel& model, int layers)
{
    for (int i = 0; i < layers; ++i) {
        model.description.inputs.push_back(FeatureDescription::multiArray("cache" + std::to_string(i), MultiArrayDataType::float32, {2, 1, 512, 16, 64}));
        model.description.inputs.push_back(FeatureDescription::multiArray("position" + std::to_string(i), MultiArrayDataType::float32, {1}));
    }
    // Runs from the last layer to the first, position before cache. With six layers the list opens
    // with "var_2310", "new_cache_12_z", so a reader that pairs outputs with inputs by place gets
    // the wrong layer.
    for (int i = layers - 1; i >= 0; --i) {
        model.description.outputs.push_back(FeatureDescription::multiArray(positionName(i), MultiArrayDataType::float32, {1}));
        model.description.outputs.push_back(FeatureDescription::multiArray(cacheName(i), MultiArrayDataType::float32, {2, 1, 512, 16, 64}));
    }
}

// One layer's update: `half` 0 takes `row` at the position, 1 a mark.
std::string layerUpdate(int layer, int half, const std::string& row)
{
    const std::string i = std::to_string(layer);
    // The clone keeps the input cache as it was, so one step cannot change the state its caller
    // still holds. Indexing by half, 0 and position leaves a [16, 64] block, which takes either a
    // tensor of that shape or a single number spread over it. The position must stay below the 512
    // rows of the cache.
    return "    p" + i + " = inputs[\"position" + i + "\"]\n    c" + i + " = inputs[\"cache" + i + "\"].clone()\n    c" + i + "["
        + std::to_string(half) + ", 0, int(p" + i + ".item())] = " + row + "\n    out[\"" + cacheName(layer) + "\"] = c" + i + "\n    out[\""
        + positionName(layer) + "\"] = p" + i + " + 1.0\n";
}

// Opens a function body that is left unfinished: the code added after it must be indented by four
// spaces, fill `out` and end with "return out".
const char* header = "def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:\n    out: Dict[str, Tensor] = {}\n";

} // namespace

std::vector<std::pair<std::string, float>> defaultPieces()
{
    std::vector<std::pair<std::string, float>> pieces {{"<unk>", 0.0f}, {"<s>", 0.0f}, {"</s>", 0.0f}, {"\u2581", -1.0f}};
    for (char c = 'a'; c <= 'z'; ++c)
        pieces.push_back({std::string(1, c), -1.0f});
    for (char c = 'A'; c <= 'Z'; ++c)
        pieces.push_back({std::string(1, c), -1.0f});
    for (char c : std::string(".,!?':;"))
        pieces.push_back({std::string(1, c), -1.0f});
    // Scores higher than its spelling: the six single pieces sum to -6, this one costs -0.5, so a
    // tokenizer that seeks the best total picks it.
    pieces.push_back({"\u2581hello", -0.5f});
    return pieces;
}

int64_t pieceId(const std::string& piece)
{
    const auto pieces = defaultPieces();
    for (size_t i = 0; i < pieces.size(); ++i)
        if (pieces[i].first == piece)
            return int64_t(i);
    // Tells an unknown piece apart from id 0, which is "<unk>".
    return -1;
}

std::string tokenizerModel(const std::vector<std::pair<std::string, float>>& pieces)
{
    std::string model;
    // Each piece is a nested message in field 1: its text in field 1, its score in field 2 and the
    // number 1 in field 3. The reader has to take ids from the order, since none are written.
    for (const auto& [text, score] : pieces)
        model += lengthField(1, lengthField(1, text) + floatField(2, score) + varint(3 << 3) + varint(1));
    // A trainer specification the reader skips.
    model += lengthField(2, lengthField(1, "corpus.txt") + varint(3 << 3) + varint(64));
    return model;
}

void writeConstants(const std::filesystem::path& packDirectory, bool withBosBeforeVoice)
{
    const auto folder = packDirectory / "constants_bin";
    platform::writeFileAtomically(folder / "tokenizer.model", tokenizerModel(defaultPieces()));
    std::vector<float> table(64 * 1024);
    // Filling row r with r lets a test see which token was looked up: id 5 gives 1024 values of
    // 5.0.
    for (size_t r = 0; r < 64; ++r)
        std::fill(table.begin() + long(r * 1024), table.begin() + long((r + 1) * 1024), float(r));
    writeFloats(folder / "text_embed_table.bin", table);
    writeFloats(folder / "bos_emb.bin", std::vector<float>(32, 0.5f));
    // Leaving the file out does not delete one written earlier to the same folder.
    if (withBosBeforeVoice)
        writeFloats(folder / "bos_before_voice.bin", std::vector<float>(1024, 0.25f));
    writeFloats(folder / "mimi_init_state" / "attn0_offset.bin", {0.0f});
    // Eight values fill the [1, 4, 2] state of the same name in the mimi model. Starting at 100
    // shows whether the file was loaded, because a state begun at zero would count 1, 2, 3 instead
    // of 101, 102, 103.
    writeFloats(folder / "mimi_init_state" / "res0_conv0_prev.bin", std::vector<float>(8, 100.0f));
}

std::string voiceSafetensors(int layers, int64_t seqLen, int64_t offset)
{
    const int64_t cacheBytes = 2 * seqLen * 1024 * 4;
    std::string header = "{\"__metadata__\":{\"format\":\"pt\"}";
    // Offsets count from the end of the header, not from the start of the file. For seqLen 10 a
    // cache takes 81920 bytes and its offset 8, so layer 1 starts at 81928.
    int64_t at = 0;
    for (int i = 0; i < layers; ++i) {
        const std::string layer = "transformer.layers." + std::to_string(i) + ".self_attn/";
        header += ",\"" + layer + "cache\":{\"dtype\":\"F32\",\"shape\":[2,1," + std::to_string(seqLen) + ",16,64],\"data_offsets\":["
            + std::to_string(at) + "," + std::to_string(at + cacheBytes) + "]}";
        at += cacheBytes;
        header += ",\"" + layer + "offset\":{\"dtype\":\"I64\",\"shape\":[1],\"data_offsets\":[" + std::to_string(at) + ","
            + std::to_string(at + 8) + "]}";
        at += 8;
    }
    header += "}";
    std::string file(8, '\0');
    const uint64_t length = header.size();
    // The format wants the header length as eight little-endian bytes; this copies them in machine
    // order.
    std::memcpy(file.data(), &length, 8);
    file += header;
    // Must append in the order in which the header gave out its ranges: cache, then offset, layer
    // by layer.
    for (int i = 0; i < layers; ++i) {
        std::vector<float> cache(size_t(2 * seqLen * 1024), 0.0f);
        std::fill(cache.begin(), cache.begin() + long(seqLen * 1024), 0.125f);
        file.append(reinterpret_cast<const char*>(cache.data()), cache.size() * 4);
        file.append(reinterpret_cast<const char*>(&offset), 8);
    }
    return file;
}

void writeFlowLMStep(const std::filesystem::path& folder, const Options& options)
{
    TinyModel model;
    // `steps` counts the marks in the cache as it came in, so the first step sees 0 if the second
    // half starts empty. NaN in the sequence counts as 0. With an all-NaN sequence, position 10
    // and bos_emb 0.5, base is 0.6 and value k of the output is 0.6 + k * 0.0001.
    model.source = std::string(header) + R"(    seq = inputs["sequence"]
    steps = inputs["cache0"][1, 0, :, 0, 0].sum()
    base = torch.nan_to_num(seq, 0.0).sum() * 0.001 + inputs["position0"] * 0.01 + inputs["bos_emb"][0]
    out["transformer_out"] = (torch.arange(1024.0) * 0.0001 + base).reshape(1, 1, 1024)
)";
    // For atStep10 the logit is -4.5 after nine marks and -3.5 after ten, so it passes -4.0
    // between them with no rounding doubt. The NaN case makes every greater-than or less-than test
    // against a threshold false.
    switch (options.ending) {
    case Ending::atStep10: model.source += "    out[\"eos_logit\"] = (steps - 13.5).reshape(1, 1, 1)\n"; break;
    case Ending::never: model.source += "    out[\"eos_logit\"] = torch.full([1, 1, 1], -100.0)\n"; break;
    case Ending::exactlyThreshold: model.source += "    out[\"eos_logit\"] = torch.full([1, 1, 1], -4.0)\n"; break;
    case Ending::notANumber: model.source += "    out[\"eos_logit\"] = torch.zeros([1, 1, 1]) / torch.zeros([1, 1, 1])\n"; break;
    }
    for (int i = 0; i < options.layers; ++i)
        model.source += layerUpdate(i, 1, "1.0");
    model.source += "    return out\n";
    // Assigns the list, so it has to come before addStateFeatures, which appends to it.
    model.description.inputs = {FeatureDescription::multiArray("sequence", MultiArrayDataType::float32, {1, 1, 32}),
        FeatureDescription::multiArray("bos_emb", MultiArrayDataType::float32, {32})};
    addStateFeatures(model, options.layers);
    // Places the logit between the first two layers' outputs, away from either end. At least one
    // layer is needed, or the insert position would lie past the end.
    model.description.outputs.insert(model.description.outputs.begin() + 2,
        FeatureDescription::multiArray("eos_logit", MultiArrayDataType::float32, {1, 1, 1}));
    model.description.outputs.push_back(FeatureDescription::multiArray("transformer_out", MultiArrayDataType::float32, {1, 1, 1024}));
    model.write(folder);
}

void writeModels(const std::filesystem::path& packDirectory, const Options& options)
{
    TinyModel cond;
    // The 1024 values of one conditioning vector become the [16, 64] block that each layer stores
    // at its position.
    cond.source = std::string(header) + "    row = inputs[\"conditioning\"].reshape(16, 64)\n";
    for (int i = 0; i < options.layers; ++i)
        cond.source += layerUpdate(i, 0, "row");
    cond.source += "    return out\n";
    cond.description.inputs = {FeatureDescription::multiArray("conditioning", MultiArrayDataType::float32, {1, 1, 1024})};
    addStateFeatures(cond, options.layers);
    cond.write(packDirectory / "cond_step.mlmodelc");

    writeFlowLMStep(packDirectory / "flowlm_step.mlmodelc", options);
    // Both variants hold the same model, so results cannot show which of them ran.
    writeFlowLMStep(packDirectory / "flowlm_stepv2.mlmodelc", options);

    TinyModel flow;
    // Adding the whole velocity to the latent lands exactly on the first 32 transformer values.
    // The inputs s and t are declared but do not affect the result.
    flow.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"velocity_17": inputs["transformer_out"][:, 0:32] - inputs["latent"]}
)";
    // Rank 2 here, while the flow-LM step gives transformer_out as [1, 1, 1024]; the caller has to
    // drop a dimension in between.
    flow.description.inputs = {FeatureDescription::multiArray("transformer_out", MultiArrayDataType::float32, {1, 1024}),
        FeatureDescription::multiArray("latent", MultiArrayDataType::float32, {1, 32}),
        FeatureDescription::multiArray("s", MultiArrayDataType::float32, {1, 1}),
        FeatureDescription::multiArray("t", MultiArrayDataType::float32, {1, 1})};
    flow.description.outputs = {FeatureDescription::multiArray("velocity_17", MultiArrayDataType::float32, {1, 32})};
    flow.write(packDirectory / "flow_decoder.mlmodelc");

    TinyModel mimi;
    // With latent[0] at 0.5, the third frame holds 2.5 in all 1920 samples, so audio shows both
    // the latent used and the frame's place in the stream. A state that is not carried over shows
    // as a repeated count.
    mimi.source = std::string(header) + R"(    counter = inputs["attn0_offset"]
    assert int(counter.item()) != %FAIL%, "mimi failure"
    out["var_2045"] = (inputs["latent"][0, 0] + counter).expand(1920).reshape(1, 1, 1920).contiguous()
    out["attn0_offset"] = counter + 1.0
    out["var_20"] = inputs["res0_conv0_prev"] + 1.0
    out["var_7"] = inputs["conv0_prev"] + 1.0
    return out
)";
    const auto fail = mimi.source.find("%FAIL%");
    // Without a chosen frame the number is -1, which a counter starting at 0 and rising never
    // meets. The 6 is the length of the placeholder.
    mimi.source.replace(fail, 6, std::to_string(options.mimiFailsAtFrame.value_or(-1)));
    mimi.description.inputs = {FeatureDescription::multiArray("latent", MultiArrayDataType::float32, {1, 32}),
        FeatureDescription::multiArray("attn0_offset", MultiArrayDataType::float32, {1}),
        FeatureDescription::multiArray("conv0_prev", MultiArrayDataType::float32, {1, 4, 2}),
        FeatureDescription::multiArray("res0_conv0_prev", MultiArrayDataType::float32, {1, 4, 2})};
    // The two convolution states have the same shape and come back under unrelated names, so shape
    // alone cannot pair them: var_20 belongs to res0_conv0_prev and var_7 to conv0_prev.
    mimi.description.outputs = {FeatureDescription::multiArray("var_20", MultiArrayDataType::float32, {1, 4, 2}),
        FeatureDescription::multiArray("var_2045", MultiArrayDataType::float32, {1, 1, 1920}),
        FeatureDescription::multiArray("attn0_offset", MultiArrayDataType::float32, {1}),
        FeatureDescription::multiArray("var_7", MultiArrayDataType::float32, {1, 4, 2})};
    mimi.write(packDirectory / "mimi_decoder.mlmodelc");
}

void writeMimiEncoder(const std::filesystem::path& folder, const EncoderOptions& options)
{
    const std::string t = std::to_string(options.frames);
    const std::string d = std::to_string(options.width);
    TinyModel encoder;
    // With 125 frames each window is 1920 samples. The frame count must divide 240000, or the
    // reshape fails. Value d of a frame is the window's mean plus d * 0.001, so a mix-up of the
    // two axes shows.
    encoder.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    means = inputs["audio"].reshape()" + t + ", 240000 // " + t + R"().mean(1)
    steps = torch.arange()" + d + R"(.0) * 0.001
)";
    std::vector<int64_t> shape {1, options.frames, options.width};
    // Both branches give the same values in the same [1, T, D] shape; only the memory layout
    // differs, which catches a reader that ignores strides.
    if (options.transposed)
        encoder.source += "    frames = (means.reshape(1, 1, " + t + ") + steps.reshape(1, " + d + ", 1)).transpose(1, 2)\n";
    else
        encoder.source += "    frames = means.reshape(1, " + t + ", 1) + steps.reshape(1, 1, " + d + ")\n";
    if (options.rank2) {
        encoder.source += "    frames = frames.reshape(" + t + ", " + d + ")\n";
        shape = {options.frames, options.width};
    }
    encoder.source += "    return {\"conditioning\": frames}\n";
    encoder.description.inputs = {FeatureDescription::multiArray("audio", MultiArrayDataType::float32, {1, 1, 240000})};
    // Only the declared output type changes with float16; the source stays the same.
    encoder.description.outputs = {FeatureDescription::multiArray("conditioning",
        options.float16 ? MultiArrayDataType::float16 : MultiArrayDataType::float32, shape)};
    encoder.write(folder);
}

void writePack(const std::filesystem::path& packDirectory, const Options& options)
{
    writeModels(packDirectory, options);
    writeConstants(packDirectory);
    // The offset equals the sequence length, so the voice fills its cache completely.
    platform::writeFileAtomically(packDirectory / "constants_bin" / "alba.safetensors", voiceSafetensors(options.layers, 10, 10));
}

void serve(platform::testsupport::LoopbackHub& hub, const std::filesystem::path& scratch, const Options& options)
{
    writePack(scratch / "v2" / "english", options);
    // The encoder lies at the top of the folder, beside "v2" and not inside the language's pack.
    // It is written with the default options, whatever `options` says.
    writeMimiEncoder(scratch / "mimi_encoderv2.mlmodelc");
    hub.addFolder(repoId, scratch);
}

} // namespace zerrant::testsupport::PocketTinyPack
