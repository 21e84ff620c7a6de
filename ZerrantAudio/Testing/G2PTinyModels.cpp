/*
 * Generates TorchScript encoder-decoder pairs whose output can be worked out by hand. The encoder
 * passes token ids through as floats, and the decoder reads the number of tokens generated so far
 * from its input length and picks the next id from those floats, a table or a script. Options
 * become source text: placeholders in the decoder's code are replaced before the model is written,
 * so a choice is fixed in the file. Both decoders share one tail that turns the chosen id into
 * logits, so its placeholders must be filled in each of them.
 */
#include "ZerrantAudio/Testing/G2PTinyModels.h"

#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/Models/Repo.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/ML/Testing/TinyModel.h"

#include <string_view>

namespace zerrant::testsupport::G2PTinyModels {

namespace fs = std::filesystem;
using platform::FeatureDescription;
using platform::MultiArray;
using platform::MultiArrayConstraint;
using platform::MultiArrayDataType;

namespace {

FeatureDescription g2pIds(const char* name)
{
    MultiArrayConstraint constraint;
    constraint.dataType = MultiArrayDataType::int32;
    return FeatureDescription::multiArray(name, constraint);
}

FeatureDescription g2pFloats(const char* name)
{
    MultiArrayConstraint constraint;
    constraint.dataType = MultiArrayDataType::float32;
    return FeatureDescription::multiArray(name, constraint);
}

// The search resumes after the inserted value, so a value that contains the key is not expanded
// again and the loop ends.
void replaceG2PKey(std::string& text, std::string_view key, const std::string& value)
{
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
}

// Ids are stored as floats and read back with int() in the model, which is exact up to 2^24. An
// empty list becomes a single zero so that the parameter has at least one element.
MultiArray g2pTable(const std::vector<int32_t>& values)
{
    std::vector<float> floats(values.begin(), values.end());
    if (floats.empty())
        floats.push_back(0);
    return MultiArray::fromValues({static_cast<int64_t>(floats.size())}, std::span<const float>(floats));
}

// One-hot rows of `target` (and `tie`), shaped as the options ask.
constexpr std::string_view g2pLogitsTail = R"(
    classes = torch.arange(%V%)
    row = ((classes == target) | (classes == tie)).float() * 10.0
    logits = row.reshape([1, 1, %V%]).expand([1, n, %V%]).contiguous()
    %SHAPE%
    return {"logits": logits}
)";

} // namespace

std::string englishVocabularyJson()
{
    std::string graphemes;
    std::string phonemes;
    for (char c = 'a'; c <= 'z'; ++c) {
        // 'a' gets grapheme id 4 and phoneme id 34, 'z' gets 29 and 59. The offset of 30 must
        // match the default table in writeEnglishDecoder, or the decoded phonemes no longer spell
        // the word.
        const int id = c - 'a' + 4;
        graphemes += std::string(graphemes.empty() ? "" : ", ") + "\"" + c + "\": " + std::to_string(id);
        phonemes += std::string(phonemes.empty() ? "" : ", ") + "\"" + std::to_string(id + 30) + "\": \"" + c + ":\"";
    }
    return "{\"grapheme_to_id\": {" + graphemes + "}, \"id_to_phoneme\": {" + phonemes + "}}";
}

std::vector<std::string> englishPhonemes(const std::string& word)
{
    std::vector<std::string> phonemes;
    // Works byte by byte, so it fits only the letters a to z of the default vocabulary.
    for (const char c : word)
        phonemes.push_back(std::string(1, c) + ":");
    return phonemes;
}

fs::path writeEnglishEncoder(const fs::path& folder)
{
    platform::testsupport::TinyModel model;
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    ids = inputs["input_ids"]
    return {"encoder_hidden_states": ids.float().reshape([1, ids.size(1), 1])}
)";
    model.description.inputs = {g2pIds("input_ids")};
    model.description.outputs = {g2pFloats("encoder_hidden_states")};
    return model.write(folder / std::string(ModelNames::G2P::encoderFile));
}

// The first and last encoder ids are passed over as word boundaries. With ids [s, 11, 12, e] for
// "hi", one decoder token reads hidden[1] = 11 and gives 41, two read 12 and give 42, and three
// reach the end and give EOS. An id outside the table gives 0.
fs::path writeEnglishDecoder(const fs::path& folder, const English& options)
{
    platform::testsupport::TinyModel model;
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    n = inputs["decoder_input_ids"].size(1)
    positions = inputs["position_ids"].reshape([-1]).long()
    assert bool(torch.all(positions == torch.arange(n) + 2))
    mask = inputs["causal_mask"].reshape([n, n])
    assert bool(torch.all(mask == torch.triu(torch.full([n, n], -10000.0), 1)))
    hidden = inputs["encoder_hidden_states"].reshape([-1])
    target = %EOS%
    if n < hidden.size(0) - 1:
        g = int(hidden[n].item())
        if g >= 0 and g < self.table.size(0):
            target = int(self.table[g].item())
        else:
            target = 0
    %ENDING%
    tie = %TIE%
)";
    // The tail is appended before any replacement, because %SHAPE% and %V% occur in it.
    model.source += g2pLogitsTail;
    replaceG2PKey(model.source, "%EOS%", std::to_string(options.eosTokenId));
    // The ending line runs after the target is chosen, so an assignment there overrides the table
    // at every step; "pass" keeps the choice and the source valid.
    switch (options.ending) {
    case English::Ending::afterWord:
        replaceG2PKey(model.source, "%ENDING%", "pass");
        break;
    case English::Ending::never:
        replaceG2PKey(model.source, "%ENDING%", "target = " + std::to_string(options.neverEndingId));
        break;
    case English::Ending::atOnce:
        replaceG2PKey(model.source, "%ENDING%", "target = " + std::to_string(options.eosTokenId));
        break;
    }
    // Without a tie the second id equals the target, so the "or" in the tail changes nothing. With
    // a tie both classes score 10 at each step, the EOS step included.
    replaceG2PKey(model.source, "%TIE%", options.tieWith ? std::to_string(*options.tieWith) : "target");
    // The strided case keeps shape and values and changes only the memory layout, so a reader that
    // ignores strides picks wrong ids. The summed case has no axes to index, and the one-position
    // case returns [1, 1, V] however many tokens went in.
    switch (options.logits) {
    case English::Logits::perPosition:
        replaceG2PKey(model.source, "%SHAPE%", "pass");
        break;
    case English::Logits::strided:
        replaceG2PKey(model.source, "%SHAPE%", "logits = logits.transpose(1, 2).contiguous().transpose(1, 2)");
        break;
    case English::Logits::noDimensions:
        replaceG2PKey(model.source, "%SHAPE%", "logits = logits.sum()");
        break;
    case English::Logits::onePosition:
        replaceG2PKey(model.source, "%SHAPE%", "logits = logits[:, 0:1, :].contiguous()");
        break;
    }
    // Ids must stay below this size: one past it matches no class and leaves a row of zeros. The
    // default 64 covers the highest default phoneme, 59.
    replaceG2PKey(model.source, "%V%", std::to_string(options.vocabularySize));
    std::vector<int32_t> table = options.phonemeOfGrapheme;
    if (table.empty()) {
        // Grapheme ids 0 to 3 belong to no letter and map to 0; 4 to 29 map to 34 to 59.
        table.assign(30, 0);
        for (int g = 4; g < 30; ++g)
            table[g] = g + 30;
    }
    model.parameters = {{"table", g2pTable(table)}};
    model.description.inputs = {g2pIds("decoder_input_ids"), g2pFloats("encoder_hidden_states"), g2pIds("position_ids"), g2pFloats("causal_mask")};
    model.description.outputs = {g2pFloats("logits")};
    return model.write(folder / std::string(ModelNames::G2P::decoderFile));
}

void writeEnglish(const fs::path& folder, const English& options, const std::string& vocabularyJson)
{
    writeEnglishEncoder(folder);
    writeEnglishDecoder(folder, options);
    if (!vocabularyJson.empty())
        platform::writeFileAtomically(folder / ModelNames::G2P::vocabularyFile, vocabularyJson);
}

// In echo mode the decoder starts after the first 35, which is a space (32) plus the byte offset
// 3. For "<x>: hi" the space is at index 4, so the first step reads index 5, 'h' as 107, the next
// 'i' as 108, and running past the input gives 1. A word holding further spaces is echoed whole,
// as only the first one counts. The decoder also asserts that its first token is 0 and that the
// encoder mask is as long as the hidden states.
void writeMultilingual(const fs::path& folder, const Multilingual& options)
{
    platform::testsupport::TinyModel encoder;
    encoder.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    ids = inputs["input_ids"]
    assert bool(torch.all(inputs["attention_mask"] == 1))
    return {"last_hidden_state": ids.float().reshape([1, ids.size(1), 1])}
)";
    encoder.description.inputs = {g2pIds("input_ids"), g2pIds("attention_mask")};
    encoder.description.outputs = {g2pFloats("last_hidden_state")};
    encoder.write(folder / std::string(ModelNames::MultilingualG2P::encoderFile));

    platform::testsupport::TinyModel decoder;
    decoder.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    n = inputs["decoder_input_ids"].size(1)
    assert int(inputs["decoder_input_ids"][0, 0].item()) == 0
    hidden = inputs["encoder_hidden_states"].reshape([-1])
    assert inputs["encoder_attention_mask"].size(1) == hidden.size(0)
    target = 1
    if %SCRIPTED%:
        if n - 1 < self.script.size(0):
            target = int(self.script[n - 1].item())
    else:
        start = 0 if %ECHOTAG% else int(torch.argmax((hidden == 35.0).int()).item()) + 1
        if start + n - 1 < hidden.size(0):
            target = int(hidden[start + n - 1].item())
    if %NEVER%:
        target = 100
    tie = target
)";
    decoder.source += g2pLogitsTail;
    // An empty script selects echo mode, so a script that ends at once has to be written as {1}.
    replaceG2PKey(decoder.source, "%SCRIPTED%", options.script.empty() ? "False" : "True");
    replaceG2PKey(decoder.source, "%ECHOTAG%", options.echoTag ? "True" : "False");
    replaceG2PKey(decoder.source, "%NEVER%", options.neverEnds ? "True" : "False");
    replaceG2PKey(decoder.source, "%SHAPE%", "pass");
    // The default 300 leaves room for every byte token, 3 to 258.
    replaceG2PKey(decoder.source, "%V%", std::to_string(options.vocabularySize));
    decoder.parameters = {{"script", g2pTable(options.script)}};
    decoder.description.inputs = {g2pIds("decoder_input_ids"), g2pFloats("encoder_hidden_states"), g2pIds("encoder_attention_mask")};
    decoder.description.outputs = {g2pFloats("logits")};
    decoder.write(folder / std::string(ModelNames::MultilingualG2P::decoderFile));
}

void serveMultilingual(platform::testsupport::LoopbackHub& hub, const Multilingual& options)
{
    platform::TemporaryFolder folder;
    writeMultilingual(folder.path(), options);
    hub.addFolder(rawValue(Repo::multilingualG2p), folder.path());
}

std::vector<int32_t> byteTokens(const std::string& bytes)
{
    std::vector<int32_t> tokens;
    // The byte is read as unsigned so that UTF-8 bytes above 127 stay positive: 0xC3 becomes 195 +
    // 3 = 198. No end token is added, since the decoder gives 1 by itself once the script runs
    // out.
    for (const unsigned char byte : bytes)
        tokens.push_back(static_cast<int32_t>(byte) + 3);
    return tokens;
}

} // namespace zerrant::testsupport::G2PTinyModels
