/*
 * Turns one word into phoneme characters with an encoder that runs once and a decoder that runs
 * step by step. phonemize takes the mutex, has both models loaded, sends the tagged word in as
 * byte tokens and feeds the encoder's output to the decoder until an end token or the step limit.
 * The ids are then turned back into bytes, checked as UTF-8 and split into characters.
 * loadIfNeeded takes the same mutex, so a load and a word never overlap within one instance.
 */
#include "ZerrantAudio/TTS/Common/MultilingualG2PModel.h"

#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/Models/Repo.h"
#include "ZerrantAudio/TTS/Common/G2PDecoding.h"
#include "ZerrantAudio/TTS/Common/TtsCacheDirectory.h"

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/Text/TextCase.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/Utf8.h"

namespace zerrant {

namespace fs = std::filesystem;

namespace {

platform::MultiArray byteTokenArray(const std::vector<int32_t>& ids)
{
    return platform::MultiArray::fromValues({1, static_cast<int64_t>(ids.size())}, std::span<const int32_t>(ids));
}

bool holdsBothModels(const fs::path& folder)
{
    // With an error code, exists does not throw on a file system error but returns false, so an
    // unreadable folder counts as one without models.
    std::error_code ec;
    return fs::exists(folder / ModelNames::MultilingualG2P::encoderFile, ec)
        && fs::exists(folder / ModelNames::MultilingualG2P::decoderFile, ec);
}

} // namespace

MultilingualG2PModel& MultilingualG2PModel::shared()
{
    static MultilingualG2PModel model;
    return model;
}

MultilingualG2PModel::MultilingualG2PModel()
    : logger_(synthesisSubsystem, "MultilingualG2PModel")
{
}

void MultilingualG2PModel::loadIfNeeded()
{
    std::lock_guard lock(mutex_);
    loadLocked();
}

fs::path MultilingualG2PModel::modelFolder() const
{
    const fs::path kokoro = G2PDecoding::kokoroFolder();
    if (holdsBothModels(kokoro))
        return kokoro;
    const fs::path downloaded = TtsCacheDirectory::baseDirectory() / "Models" / folderName(Repo::multilingualG2p);
    if (holdsBothModels(downloaded))
        return downloaded;
    // The error names the first file missing from "kokoro", where the models belong.
    std::error_code ec;
    for (const auto name : {ModelNames::MultilingualG2P::encoderFile, ModelNames::MultilingualG2P::decoderFile}) {
        const fs::path path = kokoro / name;
        if (!fs::exists(path, ec))
            throw MultilingualG2PError::modelLoadFailed(std::string(name) + " not found at " + path.string());
    }
    return kokoro; // both appeared meanwhile
}

void MultilingualG2PModel::loadLocked()
{
    if (encoder_ && decoder_)
        return;
    const fs::path folder = modelFolder();
    // Should the second load throw, decoder_ stays empty, so the next call gets past the check
    // above and loads both again.
    encoder_ = G2PDecoding::loadOnCpu(folder / ModelNames::MultilingualG2P::encoderFile);
    decoder_ = G2PDecoding::loadOnCpu(folder / ModelNames::MultilingualG2P::decoderFile);
    logger_.info("Loaded multilingual G2P CoreML models from " + folder.string());
}

std::optional<std::vector<std::string>> MultilingualG2PModel::phonemize(std::string_view word, MultilingualG2PLanguage language)
{
    std::lock_guard lock(mutex_);
    // Calls loadLocked, not loadIfNeeded: the mutex is already held, and a thread must not lock a
    // std::mutex twice.
    if (!G2PDecoding::loadedForWord([this] { loadLocked(); }, logger_, "Multilingual G2P unavailable in CI, returning nil for word: ", word))
        return std::nullopt;
    if (!encoder_ || !decoder_)
        return std::nullopt;

    const std::string tagged = "<" + std::string(rawValue(language)) + ">: " + platform::decodeLossy(word);
    std::vector<int32_t> inputIds;
    inputIds.reserve(tagged.size());
    // Tag and word are shifted alike: '<' is byte 60 and becomes 63. No byte maps to an id below
    // 3, which leaves 0 for padding and 1 for the end.
    for (const unsigned char byte : tagged)
        inputIds.push_back(static_cast<int32_t>(byte) + byteOffset);
    const platform::MultiArray attentionMask = byteTokenArray(std::vector<int32_t>(inputIds.size(), 1));

    const auto hidden = G2PDecoding::predictedArray(*encoder_,
        platform::DictionaryFeatureProvider{{"input_ids", byteTokenArray(inputIds)}, {"attention_mask", attentionMask}}, "last_hidden_state");
    if (!hidden)
        throw MultilingualG2PError::encoderPredictionFailed();

    std::vector<int32_t> sequence{padTokenId};
    // The sequence starts with the padding token and is passed whole at each step. At most 128
    // tokens are added; reaching that limit is no error, and what was decoded so far is used.
    while (sequence.size() <= maxDecodeSteps) {
        const auto best = G2PDecoding::predictedNextId(*decoder_,
            platform::DictionaryFeatureProvider{{"decoder_input_ids", byteTokenArray(sequence)}, {"encoder_hidden_states", *hidden},
                {"encoder_attention_mask", attentionMask}},
            static_cast<int64_t>(sequence.size()));
        if (!best)
            throw MultilingualG2PError::decoderPredictionFailed();
        if (*best == eosTokenId)
            break;
        sequence.push_back(*best);
    }

    std::string bytes;
    for (size_t i = 1; i < sequence.size(); ++i)
        if (const int32_t byte = sequence[i] - byteOffset; byte >= 0 && byte <= 255)
            bytes.push_back(static_cast<char>(byte));
    // A character cut in two by the step limit also ends here, as its bytes are not valid UTF-8.
    if (bytes.empty() || !platform::isValidUtf8(bytes))
        return std::nullopt;
    std::vector<std::string> phonemes;
    for (auto& character : platform::characters(bytes))
        if (!platform::trimmingHorizontalWhitespace(character).empty())
            phonemes.push_back(std::move(character));
    return phonemes;
}

} // namespace zerrant
