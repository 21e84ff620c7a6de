/*
 * Builds a tiny speech model repository on disk whose results can be worked out by hand. npyBytes
 * encodes an array and writeNpy stores it; the writers for constants, tokenizers and models fill
 * one folder apiece. writeRepository combines them, apart from the Mandarin tokenizer, and
 * serveRepository offers the result through a loopback hub. The parts depend on one another: the
 * decoder step puts the cache position into its hidden vector, the input projection copies it, and
 * the output heads turn it into a code or EOS. A changed size or constant has to be carried
 * through model sources, descriptions and weights alike.
 */
#include "MagpieTestSupport.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/ML/Testing/TinyModel.h"
#include "Platform/Values/Json.h"

#include <cstring>

namespace zerrant::testsupport::MagpieTiny {

namespace fs = std::filesystem;
using platform::FeatureDescription;
using platform::MultiArray;
using platform::MultiArrayDataType;
using platform::testsupport::TinyModel;

namespace {

// Resumes the search behind the inserted text, so a replacement that contains the searched text is
// not expanded again. The searched text must not be empty, since an empty one is found at every
// position and the loop would not end.
std::string magpieReplacedAll(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// The element count is the product of the dimensions: {10, 256} gives 2560 zeros, an empty shape
// gives one value and a zero dimension gives none.
void magpieWriteZeros(const fs::path& file, const std::vector<int64_t>& shape)
{
    int64_t count = 1;
    for (const auto d : shape)
        count *= d;
    writeNpy(file, shape, std::vector<float>(static_cast<size_t>(count), 0.0f));
}

void magpieWriteJson(const fs::path& file, const platform::Json& json) { platform::writeFileAtomically(file, platform::writeJson(json)); }

} // namespace

// Neither the shape nor descr is checked against the values: descr only labels the payload, which
// stays four bytes per value. Callers keep the product of the shape equal to the number of values
// unless they want a damaged file.
std::vector<uint8_t> npyBytes(const std::vector<int64_t>& shape, std::span<const float> values, const std::string& descr)
{
    std::string shapeText = "(";
    // Each dimension brings its own comma, so one dimension becomes "(32, )", which is still a
    // tuple in Python syntax.
    for (const auto d : shape)
        shapeText += std::to_string(d) + ", ";
    shapeText += ")";
    std::string header = "{'descr': '" + descr + "', 'fortran_order': False, 'shape': " + shapeText + ", }";
    // Pads with spaces until preamble, header and newline fill a multiple of 64 bytes. The 10
    // covers six magic bytes, two version bytes and two length bytes. For shape {4, 16} and "<f4"
    // the text has 62 characters, 10 + 62 + 1 = 73, so 55 spaces bring the total to 128.
    while ((10 + header.size() + 1) % 64 != 0)
        header += ' ';
    header += '\n';
    std::vector<uint8_t> bytes{0x93, 'N', 'U', 'M', 'P', 'Y', 1, 0};
    // Version 1 stores the header length in two bytes, low byte first, padding and newline
    // included: 118 in the example above. The length must be taken after padding, and it must fit
    // in 16 bits.
    bytes.push_back(static_cast<uint8_t>(header.size() & 0xFF));
    bytes.push_back(static_cast<uint8_t>(header.size() >> 8));
    bytes.insert(bytes.end(), header.begin(), header.end());
    // Copies the floats in the machine's own byte order, which agrees with "<f4" on a
    // little-endian machine.
    const auto* raw = reinterpret_cast<const uint8_t*>(values.data());
    bytes.insert(bytes.end(), raw, raw + values.size_bytes());
    return bytes;
}

void writeNpy(const fs::path& file, const std::vector<int64_t>& shape, std::span<const float> values)
{
    platform::writeFileAtomically(file, npyBytes(shape, values));
}

void writeConstants(const fs::path& folder, const ConstantsOptions& options)
{
    // Creates the parent folder as well, so the files written next to it have a place to go.
    fs::create_directories(folder / "local_transformer");
    platform::writeFileAtomically(folder / "constants.json", options.constantsJson);
    magpieWriteJson(folder / "tokenizer_metadata.json", platform::Json{{"eos_token_id", options.textEosId}});
    // Each speaker has one constant value, 0.1 for index 0 up to 0.5 for index 4, so the value in
    // the cache tells which speaker file was used.
    for (int i = 0; i < 5; ++i)
        writeNpy(folder / ("speaker_" + std::to_string(i) + ".npy"), {contextRows, dModel},
            std::vector<float>(static_cast<size_t>(contextRows * dModel), 0.1f * static_cast<float>(i + 1)));
    for (int c = 0; c < 2; ++c) {
        // All 16 elements of a row are equal, so the mean taken by the decoder step gives the
        // row's value back. Code 5 of codebook 1 is 0.05 + 0.001 = 0.051, which identifies both
        // the code and its codebook.
        std::vector<float> table(static_cast<size_t>(32 * dModel));
        for (int code = 0; code < 32; ++code)
            for (int i = 0; i < dModel; ++i)
                table[static_cast<size_t>(code * dModel + i)] = 0.01f * static_cast<float>(code) + 0.001f * static_cast<float>(c);
        writeNpy(folder / ("audio_embedding_" + std::to_string(c) + ".npy"), {32, dModel}, table);
    }
    const auto lt = folder / "local_transformer";
    // An identity in the top 16 rows of a 256 by 16 matrix: hidden elements 0 to 15 pass unchanged
    // and the other 240 outputs are zero.
    std::vector<float> inProj(static_cast<size_t>(256 * dModel), 0.0f);
    for (int i = 0; i < dModel; ++i)
        inProj[static_cast<size_t>(i * dModel + i)] = 1.0f;
    writeNpy(lt / "in_proj_weight.npy", {256, dModel}, inProj);
    magpieWriteZeros(lt / "in_proj_bias.npy", {256});
    magpieWriteZeros(lt / "pos_emb.npy", {10, 256});
    writeNpy(lt / "norm1_weight.npy", {256}, std::vector<float>(256, 1.0f));
    writeNpy(lt / "norm2_weight.npy", {256}, std::vector<float>(256, 1.0f));
    magpieWriteZeros(lt / "sa_qkv_weight.npy", {768, 256});
    magpieWriteZeros(lt / "sa_o_weight.npy", {256, 256});
    magpieWriteZeros(lt / "ffn_conv1_weight.npy", {1024, 256, 1});
    magpieWriteZeros(lt / "ffn_conv2_weight.npy", {256, 1024});
    // Codebook 0: EOS (31) once the position (hidden element 0) reaches
    // contextRows + eosStep, else code0. Codebook 1: always code1.
    std::vector<float> weight0(32 * 256, 0.0f);
    weight0[31 * 256 + 0] = 100.0f;
    std::vector<float> bias0(32, -50.0f);
    // The half step puts the threshold between two positions. With eosStep 2 the bias is -550:
    // position 5 scores 500 - 550 = -50 and position 6 scores 600 - 550 = 50. The 25 given to
    // code0 lies between these, so code0 wins at position 5 and EOS at position 6.
    bias0[31] = -100.0f * (static_cast<float>(contextRows + options.eosStep) - 0.5f);
    bias0[code0] = 25.0f;
    writeNpy(lt / "out_proj_0_weight.npy", {32, 256}, weight0);
    writeNpy(lt / "out_proj_0_bias.npy", {32}, bias0);
    // With zero weights the scores of codebook 1 are this bias alone, so its choice does not
    // depend on the hidden vector.
    std::vector<float> bias1(32, -50.0f);
    bias1[code1] = 50.0f;
    magpieWriteZeros(lt / "out_proj_1_weight.npy", {32, 256});
    writeNpy(lt / "out_proj_1_bias.npy", {32}, bias1);
}

// Letters get ids 10 to 35 and the extra tokens follow from 36. No token takes 3, the default
// textEosId, or 0, the id that padding uses.
void writeEnglishTokenizer(const fs::path& folder)
{
    fs::create_directories(folder);
    platform::Json token2id = platform::Json::object();
    int32_t id = 10;
    for (char c = 'A'; c <= 'Z'; ++c)
        token2id[std::string(1, c)] = id++;
    // "L" is already in the table as a letter with id 21; this assignment moves it to 42. Tests
    // should therefore read ids from the written file rather than count them.
    for (const char* token : {" ", ".", ",", "'", "HH", "AH0", "L", "OW1"})
        token2id[token] = id++;
    magpieWriteJson(folder / "english_phoneme_token2id.json", token2id);
    magpieWriteJson(folder / "english_phoneme_phoneme_dict.json", platform::Json{{"HELLO", {"HH", "AH0", "L", "OW1"}}});
}

// The phrase table reads the first character as "ni2" and the character table as "ni3", and tone 2
// has no entry in the tone table. The ids thus show which table answered: the two-character phrase
// gives 1 2 3 4 6, while single lookups would give 1 2 6 3 4 6.
void writeMandarinTokenizer(const fs::path& folder)
{
    fs::create_directories(folder);
    magpieWriteJson(folder / "mandarin_phoneme_token2id.json",
        platform::Json{{"n", 1}, {"i", 2}, {"h", 3}, {"ao", 4}, {"#1", 5}, {"#3", 6}, {"A", 7}, {"。", 8}});
    magpieWriteJson(folder / "mandarin_phoneme_pinyin_dict.json", platform::Json{{"ni", {"n", "i"}}, {"hao", {"h", "ao"}}});
    magpieWriteJson(folder / "mandarin_phoneme_tone_dict.json", platform::Json{{"1", "#1"}, {"3", "#3"}});
    magpieWriteJson(folder / "mandarin_phoneme_ascii_letter_dict.json", platform::Json{{"a", "A"}});
    magpieWriteJson(folder / "mandarin_pypinyin_char_dict.json", platform::Json{{"你", {"ni3"}}, {"好", {"hao3"}}});
    magpieWriteJson(folder / "mandarin_pypinyin_phrase_dict.json", platform::Json{{"你好", {"ni2", "hao3"}}});
    magpieWriteJson(folder / "mandarin_jieba_dict.json", platform::Json::object());
}

void writeTextEncoder(const fs::path& folder)
{
    TinyModel model;
    // Spreads token times mask over 16 columns, scaled by 0.01: id 40 under mask 1 becomes a row
    // of 0.4, and masked padding becomes zeros that add nothing to the encoder sum in the decoder
    // step.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    tokens = inputs["text_tokens"].float()
    mask = inputs["text_mask"]
    encoded = (tokens * mask).view(1, 256, 1).expand(1, 256, 16) * 0.01
    return {"encoder_output": encoded}
)";
    model.description.inputs = {FeatureDescription::multiArray("text_tokens", MultiArrayDataType::int32, {1, 256}),
        FeatureDescription::multiArray("text_mask", MultiArrayDataType::float32, {1, 256})};
    model.description.outputs = {FeatureDescription::multiArray("encoder_output", MultiArrayDataType::float32, {1, 256, 16})};
    model.write(folder);
}

void writeDecoderStep(const fs::path& folder, StepVariant variant)
{
    // Each layer's row at its position takes the mean of audio_embed; the
    // hidden vector is [position, encoder sum / 1000, key cache sum / 100, 0...].
    TinyModel model;
    // The comparison with position0 gives 1 in one row and 0 elsewhere, so that row is overwritten
    // and the others are kept. It selects the row for both layers; position1 is only counted up,
    // so callers advance both together. The key sum is taken after the write and includes this
    // step: a value of 0.5 fills 8 elements and adds 8 * 0.5 * 0.01 = 0.04 to hidden element 2.
    // Past row 63 nothing matches, but the position still grows.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    value = inputs["audio_embed"].mean()
    encoded = inputs["encoder_output"]
    pos = inputs["position0"]
    rows = torch.arange(64).float().view(1, 64, 1, 1)
    here = (rows == pos.view(1, 1, 1, 1)).float()
    k0 = inputs["cache_k0"] * (1.0 - here) + here * value
    v0 = inputs["cache_v0"] * (1.0 - here) + here * value
    k1 = inputs["cache_k1"] * (1.0 - here) + here * value
    v1 = inputs["cache_v1"] * (1.0 - here) + here * value
    hidden = torch.cat([pos.view(1, 1, 1), (encoded.sum() * 0.001).view(1, 1, 1), (k0.sum() * 0.01).view(1, 1, 1),
        torch.zeros(1, 1, 13)], 2)
    return {"new_k_1": k0, "new_v_1": v0, "var_169": pos + 1.0, "new_k_3": k1, "new_v_3": v1,
        "var_339": inputs["position1"] + 1.0, "input": hidden%RESHAPE%}
)";
    // The source and the declared output shape must change together, or the model would return
    // something other than it describes.
    const bool flat = variant != StepVariant::normal;
    model.source = magpieReplacedAll(model.source, "%RESHAPE%", flat ? ".view(1, 16)" : "");
    const std::vector<int64_t> cacheShape{1, cacheRows, 2, 4};
    auto& in = model.description.inputs;
    in = {FeatureDescription::multiArray("audio_embed", MultiArrayDataType::float32, {1, 1, dModel}),
        FeatureDescription::multiArray("encoder_output", MultiArrayDataType::float32, {1, 256, 16}),
        FeatureDescription::multiArray("encoder_mask", MultiArrayDataType::float32, {1, 256})};
    auto& out = model.description.outputs;
    // Output names by layer, in the order key cache, value cache, next position. They have to
    // match the keys of the dictionary returned by the source.
    const char* names[2][3] = {{"new_k_1", "new_v_1", "var_169"}, {"new_k_3", "new_v_3", "var_339"}};
    for (int layer = 0; layer < 2; ++layer) {
        const auto i = std::to_string(layer);
        in.push_back(FeatureDescription::multiArray("cache_k" + i, MultiArrayDataType::float16, cacheShape));
        in.push_back(FeatureDescription::multiArray("cache_v" + i, MultiArrayDataType::float16, cacheShape));
        in.push_back(FeatureDescription::multiArray("position" + i, MultiArrayDataType::float16, {1}));
        out.push_back(FeatureDescription::multiArray(names[layer][0], MultiArrayDataType::float16, cacheShape));
        out.push_back(FeatureDescription::multiArray(names[layer][1], MultiArrayDataType::float16, cacheShape));
        out.push_back(FeatureDescription::multiArray(names[layer][2], MultiArrayDataType::float16, {1}));
    }
    out.push_back(FeatureDescription::multiArray("input",
        variant == StepVariant::float32HiddenNoBacking ? MultiArrayDataType::float32 : MultiArrayDataType::float16,
        flat ? std::vector<int64_t>{1, dModel} : std::vector<int64_t>{1, 1, dModel}));
    model.write(folder);
}

void writeDecoderPrefill(const fs::path& folder, PrefillVariant variant)
{
    TinyModel model;
    // Fills the cache in one call with what the decoder step would write in four: row r receives
    // the mean of context row r, in keys and values of both layers, and the rest stays zero. The
    // leading dimension of 2 holds keys and values; picking [0] drops it for the wrong shape.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    means = inputs["audio_embed"].mean(2)
    rows = torch.matmul(means, self.select)
    both = rows.view(1, 1, 64, 1, 1).expand(2, 1, 64, 2, 4) * 1.0
    return {"var_208": both%PICK%, "var_374": both%PICK% * 1.0}
)";
    const bool wrong = variant == PrefillVariant::wrongShape;
    model.source = magpieReplacedAll(model.source, "%PICK%", wrong ? "[0]" : "");
    // A 4 by 64 matrix with ones on its diagonal, so the product places the four means in cache
    // rows 0 to 3 and zeros in the other 60.
    std::vector<float> select(static_cast<size_t>(contextRows * cacheRows), 0.0f);
    for (int64_t r = 0; r < contextRows; ++r)
        select[static_cast<size_t>(r * cacheRows + r)] = 1.0f;
    model.parameters = {{"select", MultiArray::fromValues({contextRows, cacheRows}, std::span<const float>(select))}};
    model.description.inputs = {FeatureDescription::multiArray("audio_embed", MultiArrayDataType::float32, {1, contextRows, dModel}),
        FeatureDescription::multiArray("encoder_output", MultiArrayDataType::float32, {1, 256, 16}),
        FeatureDescription::multiArray("encoder_mask", MultiArrayDataType::float32, {1, 256})};
    const auto type = variant == PrefillVariant::float32 ? MultiArrayDataType::float32 : MultiArrayDataType::float16;
    const std::vector<int64_t> shape = wrong ? std::vector<int64_t>{1, cacheRows, 2, 4} : std::vector<int64_t>{2, 1, cacheRows, 2, 4};
    model.description.outputs = {FeatureDescription::multiArray("var_208", type, shape),
        FeatureDescription::multiArray("var_374", type, shape)};
    model.write(folder);
}

// Sample values reveal both code and window offset: code 5 at frame 3 yields 1024 samples of 8.
// With codes below 32 and 256 frames the largest value is 286, which float16 still holds exactly.
// For a missing output the source and the description both say "samples", so the model itself
// stays consistent.
void writeNanocodec(const fs::path& folder, int64_t tIn, AudioVariant audio)
{
    const int64_t frames = tIn > 0 ? tIn : 256;
    TinyModel model;
    model.source = magpieReplacedAll(R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    tokens = inputs["tokens"].float()
    n = tokens.size(2)
    level = tokens[0, 0] + torch.arange(n).float()
    return {"%NAME%": level.view(n, 1).expand(n, 1024).reshape(1, n * 1024) * 1.0}
)",
        "%NAME%", audio == AudioVariant::missing ? "samples" : "audio");
    const std::vector<int64_t> tokenShape = tIn > 0 ? std::vector<int64_t>{1, 2, tIn} : std::vector<int64_t>{1, 2};
    model.description.inputs = {FeatureDescription::multiArray("tokens", MultiArrayDataType::int32, tIn > 0 ? tokenShape : std::vector<int64_t>{1, 2, 256})};
    // Clears only the declared input shape; the output is still declared for 256 frames.
    if (tIn <= 0)
        model.description.inputs[0].multiArrayConstraint->shape = {};
    model.description.outputs = {FeatureDescription::multiArray(audio == AudioVariant::missing ? "samples" : "audio",
        audio == AudioVariant::float16 ? MultiArrayDataType::float16 : MultiArrayDataType::float32, {1, frames * 1024})};
    model.write(folder);
}

// Nothing is removed first, so a folder left from an earlier call would keep its prefill model
// even when options.prefill is false. Prefill and audio variants are written with their defaults;
// a test that needs another one writes that model itself.
void writeRepository(const fs::path& repository, const RepositoryOptions& options)
{
    fs::create_directories(repository);
    writeTextEncoder(repository / "text_encoder.mlmodelc");
    writeDecoderStep(repository / "decoder_step.mlmodelc", options.step);
    if (options.prefill)
        writeDecoderPrefill(repository / "decoder_prefill.mlmodelc");
    writeNanocodec(repository / "nanocodec_decoder_v3.mlmodelc", options.nanocodecFrames);
    writeConstants(repository / "constants", options.constants);
    if (options.englishTokenizer)
        writeEnglishTokenizer(repository / "tokenizer");
}

void serveRepository(platform::testsupport::LoopbackHub& hub, const fs::path& repository)
{
    hub.addFolder(repoId, repository);
}

} // namespace zerrant::testsupport::MagpieTiny
