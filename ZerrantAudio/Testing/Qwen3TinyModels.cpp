/*
 * Generates small scripted models and data files that take the place of a Qwen3 speech model set,
 * then writes them into a folder or serves them from a loopback hub. The pieces depend on each
 * other: the embedding table fills its rows with a marker value, the decoder script recognises
 * token rows by that marker, and the ids it emits come from the same list that produces the
 * vocabulary. A new id in a decoder script therefore needs an embedding row if it is to be fed
 * back as input, and a vocabulary entry if it is to have text.
 */
#include "ZerrantAudio/Testing/Qwen3TinyModels.h"

#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrConfig.h"
#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrModels.h"
#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrPrompt.h"
#include "ZerrantAudio/Testing/DiarizerBandKernels.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/ML/Float16.h"
#include "Platform/ML/Testing/TinyModel.h"
#include "Platform/Tokenizers/ByteLevelAlphabet.h"
#include "Platform/Values/Json.h"

#include <cmath>
#include <fstream>
#include <set>
#include <stdexcept>

namespace zerrant::testsupport::Qwen3TinyModels {

namespace fs = std::filesystem;
using DiarizerBandKernels::replaced;
using platform::FeatureDescription;
using platform::MultiArray;
using platform::MultiArrayConstraint;
using platform::MultiArrayDataType;
using platform::SizeRange;

namespace {

// Bounds both the declared sequence lengths and the decoder's "rows" state, so one call's start +
// n must not pass it.
constexpr int64_t qwen3MaxPositions = Qwen3AsrConfig::maxCacheSeqLen;

fs::path qwen3ModelFolder(const fs::path& folder, std::string_view name, bool package)
{
    return folder / (std::string(name) + (package ? ".mlpackage" : ".mlmodelc"));
}

// [1, 1 … 512, width], or [1, 1, 1 … 512, 1 … 512] for the mask.
FeatureDescription qwen3Flexible(const char* name, std::vector<SizeRange> ranges)
{
    return FeatureDescription::multiArray(name, MultiArrayConstraint::ranged(MultiArrayDataType::float32, std::move(ranges)));
}

// A byte string as byte-level characters.
std::string byteLevel(std::string_view bytes)
{
    std::string piece;
    // The cast keeps bytes from 0x80 up in 128 to 255 where char is signed; 0xE6 has to arrive as
    // 230, not as a negative number.
    for (const char byte : bytes)
        piece += platform::tokenizers::byteToCharacter(uint8_t(byte));
    return piece;
}

// (piece, id) in file order.
std::vector<std::pair<std::string, int32_t>> qwen3Vocabulary()
{
    // The bytes E6 97 A5 are split over two pieces, neither of them valid UTF-8 alone, so text
    // comes out right only if bytes are joined across tokens before decoding.
    std::vector<std::pair<std::string, int32_t>> entries{
        {byteLevel(" hullo"), helloId},
        {byteLevel("language English"), languageTagId},
        {"<asr_text>", textMarkerId},
        {byteLevel(" hello"), helloId},
        {byteLevel(" world"), worldId},
        {byteLevel(" \xE6\x97"), sunHeadId},
        {byteLevel("\xA5"), sunTailId},
        {byteLevel("\x80"), strayByteId},
        {"<|im_end|>", eosId},
    };
    // Lets an emitted row count read as a number: 13 audio rows give id 2013, whose piece is "13".
    for (int k = 0; k <= 600; ++k)
        entries.emplace_back(std::to_string(k), audioCountBase + k);
    return entries;
}

} // namespace

std::vector<int32_t> standardScript()
{
    // One entry per decoder call, the prefill being the first: the audio-row count comes out of
    // the third call and EOS out of the eighth.
    return {languageTagId, textMarkerId, audioRowCount, helloId, worldId, sunHeadId, sunTailId, eosId};
}

fs::path writeAudioEncoder(const fs::path& folder, const AudioEncoder& options, bool package)
{
    platform::testsupport::TinyModel model;
    // Four zero columns bring 100 up to 104 = 13 * 8, so the reshape divides evenly. The last
    // token averages columns 96 to 103, half of them padding: a constant level of 2 gives 2 in
    // tokens 0 to 11 but 1 in token 12.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    mel = inputs["mel_input"]
    padded = torch.cat([mel, torch.zeros([1, 128, 4])], 2)
    means = padded.reshape(1, 128, 13, 8).mean(3).mean(1)
    features = means.reshape(1, 13, 1).expand(1, 13, 1024).contiguous()
    return {"%NAME%": %FEATURES%}
)";
    const bool fewer = options.output == AudioEncoder::Output::fewerValues;
    // The missing case computes the same tensor but publishes it under another name, so the model
    // itself still loads and runs, and just the lookup of "audio_features" finds nothing.
    const std::string name = options.output == AudioEncoder::Output::missing ? "encoder_output" : "audio_features";
    model.source = replaced(replaced(model.source, "%NAME%", name), "%FEATURES%", fewer ? "features[:, 0:1, :].contiguous()" : "features");
    model.description.inputs = {FeatureDescription::multiArray("mel_input", MultiArrayDataType::float32, {1, 128, 100})};
    model.description.outputs = {
        FeatureDescription::multiArray(name, MultiArrayDataType::float32, {1, fewer ? 1 : 13, Qwen3AsrConfig::encoderOutputDim})};
    return model.write(qwen3ModelFolder(folder, Qwen3AsrModels::audioEncoderName, package));
}

// Builds a decoder that computes no attention: it checks its inputs, advances its state and puts a
// single 1.0 in the logits at the scripted id. An argmax over the logits thus returns the script
// exactly, whatever the audio says, except for the row count.
fs::path writeDecoder(const fs::path& folder, const Decoder& options, bool package)
{
    platform::testsupport::TinyModel model;
    // After a prefill of 20 positions the counter is 20, so the next call must bring one position,
    // a mask 21 wide and the rotary values of position 20. Prefill rows count as audio when their
    // second value is below 500, half the marker, so audio features have to stay under that. A
    // step compares its whole row with the marker exactly. Both counters advance after the checks,
    // and a negative script entry becomes the base plus the stored audio count.
    model.source = replaced(replaced(R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    hidden = inputs["hidden_states"]
    cos = inputs["position_cos"]
    sin = inputs["position_sin"]
    mask = inputs["attention_mask"]
    counter = inputs["counter"]
    calls = inputs["calls"]
    audio = inputs["audio_rows"]
    rows = inputs["rows"]
    n = hidden.size(1)
    start = int(counter.item())
    call = int(calls.item())
    if call == 0:
        assert mask.size(2) == n and mask.size(3) == n, "prefill mask shape"
        expected = torch.triu(torch.full([n, n], -1000000000.0), 1)
        assert bool(torch.all(mask.reshape(n, n) == expected)), "prefill mask not causal"
        audio.fill_((hidden[0, :, 1] < 500.0).float().sum())
    else:
        assert n == 1, "one position per step"
        assert mask.size(2) == 1 and mask.size(3) == start + 1, "step mask shape"
        assert bool(torch.all(mask == 0.0)), "step mask not zero"
        assert bool(torch.all(hidden[0, 0, :] == %MARKER%)), "step input is no embedding row"
    positions = torch.arange(start, start + n).float().reshape(n, 1)
    angles = positions * self.inv_freq.reshape(1, 64)
    angles = torch.cat([angles, angles], 1)
    assert bool(torch.all((cos[0] - torch.cos(angles)).abs() < 0.001)), "rotary cosines"
    assert bool(torch.all((sin[0] - torch.sin(angles)).abs() < 0.001)), "rotary sines"
    rows[start:start + n] = hidden[0, :, 0:2]
    counter.add_(float(n))
    calls.add_(1.0)
    token = 151643
    if call < self.script.size(0):
        token = int(self.script[call].item())
        if token < 0:
            token = %BASE% + int(audio.item())
    logits = torch.zeros([1, 1, 151936])
    logits[0, 0, token] = 1.0
    return {"%NAME%": logits}
)",
                                "%MARKER%", std::to_string(embeddingMarker)),
        "%BASE%", std::to_string(audioCountBase));
    const std::string name = options.withLogits ? "logits" : "scores";
    model.source = replaced(model.source, "%NAME%", name);

    // Ids travel as float parameters and are cast back to int in the script; float32 holds
    // integers up to 2^24 exactly, well above the vocabulary size.
    std::vector<float> script;
    for (const auto id : options.script)
        script.push_back(float(id));
    // Avoids a zero-length parameter; the substitute is the id the script falls back to anyway, so
    // an empty script behaves as one that has already run out.
    if (script.empty())
        script.push_back(151643.0f);
    std::vector<float> invFreq(64);
    // Inverse frequency i is theta^(-2i / 128), starting at 1 for i = 0. The script repeats the 64
    // angles side by side to match the 128 values of each rotary input.
    for (size_t i = 0; i < invFreq.size(); ++i)
        invFreq[i] = 1.0f / std::pow(float(Qwen3AsrConfig::ropeTheta), float(2 * i) / 128.0f);
    model.parameters = {{"script", MultiArray::fromValues({int64_t(script.size())}, script)},
        {"inv_freq", MultiArray::fromValues({64}, invFreq)}};

    const SizeRange one{1, 1};
    const SizeRange positions{1, qwen3MaxPositions};
    model.description.inputs = {
        qwen3Flexible("hidden_states", {one, positions, {1024, 1024}}),
        qwen3Flexible("position_cos", {one, positions, {128, 128}}),
        qwen3Flexible("position_sin", {one, positions, {128, 128}}),
        qwen3Flexible("attention_mask", {one, one, positions, positions}),
    };
    model.description.outputs = {
        FeatureDescription::multiArray(name, MultiArrayDataType::float32, {1, 1, Qwen3AsrConfig::vocabSize})};
    // The script takes calls == 0 as the prefill, so each new prompt needs a state that starts at
    // zero. A prompt of several positions sent with a used state fails the one-position check.
    model.description.states = {{"counter", MultiArrayDataType::float32, {1}}, {"calls", MultiArrayDataType::float32, {1}},
        {"audio_rows", MultiArrayDataType::float32, {1}}, {"rows", MultiArrayDataType::float32, {qwen3MaxPositions, 2}}};
    return model.write(qwen3ModelFolder(folder, Qwen3AsrModels::decoderStatefulName, package));
}

fs::path writeEmbeddings(const fs::path& folder)
{
    // A set because prompts of different languages share ids; each row is then written once, in
    // ascending file order. An id left out reads as zeros from the hole, and feeding it to a
    // decoder step fails the marker check.
    std::set<int32_t> ids;
    for (const auto language : Qwen3AsrConfig::allCases<Qwen3AsrConfig::Language>)
        for (const auto id : Qwen3AsrPrompt::tokenIds(1, language))
            ids.insert(id);
    for (const auto id : Qwen3AsrPrompt::tokenIds(1, std::nullopt))
        ids.insert(id);
    for (const auto& entry : qwen3Vocabulary())
        ids.insert(entry.second);
    ids.insert(unnamedId);

    fs::create_directories(folder);
    const fs::path file = folder / Qwen3AsrModels::embeddingsFileName;
    constexpr int64_t width = Qwen3AsrConfig::hiddenSize;
    {
        // The inner scope closes the stream, so the header is on file before resize_file sets the
        // full length.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        const uint32_t header[2] = {uint32_t(Qwen3AsrConfig::vocabSize), uint32_t(width)};
        out.write(reinterpret_cast<const char*>(header), sizeof header);
    }
    // The rest stays a hole: only the rows in use take disk space.
    fs::resize_file(file, uintmax_t(8 + int64_t(Qwen3AsrConfig::vocabSize) * width * 2));
    // Opening with in and out together keeps the existing content; out alone would truncate the
    // header and the reserved size away.
    std::fstream rows(file, std::ios::binary | std::ios::in | std::ios::out);
    // 1000 is exactly representable in half precision, which the decoder's equality test depends
    // on.
    const std::vector<uint16_t> row(size_t(width), platform::floatToHalfBits(embeddingMarker));
    for (const auto id : ids) {
        // Rows follow the 8-byte header at two bytes per value: with a width of 1024, id 1001
        // starts at 8 + 1001 * 2048 = 2050056.
        rows.seekp(std::streamoff(8 + int64_t(id) * width * 2));
        rows.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size() * 2));
    }
    if (!rows)
        throw std::runtime_error("could not write " + file.string());
    return file;
}

fs::path writeEmbeddingHeader(const fs::path& folder, uint32_t vocabSize, uint32_t hiddenSize, int64_t bytes)
{
    fs::create_directories(folder);
    const fs::path file = folder / Qwen3AsrModels::embeddingsFileName;
    const uint32_t header[2] = {vocabSize, hiddenSize};
    std::string content(reinterpret_cast<const char*>(header), sizeof header);
    // Cuts or pads to the requested size, which must not be negative: 4 keeps the vocabulary size
    // alone, 8 the whole header, and more adds zero bytes.
    content.resize(size_t(bytes), '\0');
    platform::writeFileAtomically(file, content);
    return file;
}

fs::path writeVocabulary(const fs::path& folder)
{
    platform::Json vocabulary = platform::Json::object();
    for (const auto& [piece, id] : qwen3Vocabulary())
        vocabulary[piece] = id;
    const fs::path file = folder / Qwen3AsrModels::vocabularyFileName;
    platform::writeFileAtomically(file, platform::writeJson(vocabulary));
    return file;
}

void writeRepository(const fs::path& folder, const Repository& repository)
{
    writeAudioEncoder(folder, repository.encoder);
    writeDecoder(folder, repository.decoder);
    if (repository.fullEmbeddings)
        writeEmbeddings(folder);
    else
        writeEmbeddingHeader(folder, Qwen3AsrConfig::vocabSize, Qwen3AsrConfig::hiddenSize, 8);
    writeVocabulary(folder);
}

void serveRepository(platform::testsupport::LoopbackHub& hub, Qwen3AsrVariant variant, const Repository& repository)
{
    platform::TemporaryFolder folder;
    writeRepository(folder.path(), repository);
    // The sub-path is dereferenced unchecked, so the variant's repository must have one.
    hub.addFolder(hubRepository(variant), folder.path(), std::string(*subPath(repo(variant))));
}

std::string hubRepository(Qwen3AsrVariant variant) { return remotePath(repo(variant)); }

} // namespace zerrant::testsupport::Qwen3TinyModels
