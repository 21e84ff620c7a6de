/*
 * Turns a word into phonemes by running an encoder once and a decoder step by step, always taking
 * the best next id. The vocabulary maps characters to input ids and output ids to symbols; it is
 * loaded together with the two models on first use. phonemize and loadIfNeeded take the mutex and
 * share loadLocked, which expects it to be held. A failed load is not remembered, so the next call
 * tries again.
 */
#include "ZerrantAudio/TTS/Common/G2PModel.h"

#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/TTS/Common/G2PDecoding.h"
#include "ZerrantAudio/Text/DecimalInteger.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/Json.h"

#include <filesystem>
#include <utility>

namespace zerrant {

namespace fs = std::filesystem;

namespace {

// A member value that is a whole number; JsonError otherwise.
int64_t vocabularyInteger(const platform::Json& value) { return platform::integerValue<int64_t>(value); }

// Checks the whole section before anything is stored: one value that is not a whole number rejects
// the vocabulary. The conversion is run just for its exception.
bool allIntegers(const platform::Json& object)
{
    if (!object.is_object())
        return false;
    for (const auto& [key, value] : object.items()) {
        try {
            vocabularyInteger(value);
        } catch (const platform::JsonError&) {
            return false;
        }
    }
    return true;
}

bool allStrings(const platform::Json& object)
{
    if (!object.is_object())
        return false;
    for (const auto& [key, value] : object.items())
        if (!value.is_string())
            return false;
    return true;
}

// The model inputs hold 32-bit ids: a setting beyond them is ignored like a
// malformed one.
void readTokenSetting(const platform::Json& root, const char* key, int32_t& field)
{
    // A missing key leaves the field as it was, at first the default from the class.
    const auto found = root.find(key);
    if (found == root.end())
        return;
    try {
        field = platform::integerValue<int32_t>(*found);
    } catch (const platform::JsonError&) {
    }
}

// Shape [1, count]: a batch with a single sequence.
platform::MultiArray g2pIdArray(const std::vector<int32_t>& ids)
{
    return platform::MultiArray::fromValues({1, static_cast<int64_t>(ids.size())}, std::span<const int32_t>(ids));
}

} // namespace

// The static is built on the first call, and the language makes that safe between threads.
// Building it loads nothing.
G2PModel& G2PModel::shared()
{
    static G2PModel model;
    return model;
}

G2PModel::G2PModel()
    : logger_(synthesisSubsystem, "G2PModel")
{
}

void G2PModel::loadIfNeeded()
{
    std::lock_guard lock(mutex_);
    loadLocked();
}

// The caller must hold mutex_. It is not recursive, which is why phonemize calls this method and
// not loadIfNeeded.
void G2PModel::loadLocked()
{
    // idToPhoneme_ needs no check of its own, as it is set right after graphemeToId_. If a model
    // is missing or fails to load, the vocabulary stays in place but this test still fails, and
    // the next call reads everything again.
    if (graphemeToId_ && encoder_ && decoder_)
        return;
    const fs::path folder = G2PDecoding::kokoroFolder();
    const fs::path vocabularyPath = folder / ModelNames::G2P::vocabularyFile;
    std::error_code ec;
    // With the error code, exists gives false instead of throwing, so a path that cannot be
    // examined is also reported as not found.
    if (!fs::exists(vocabularyPath, ec))
        throw G2PModelError::vocabLoadFailed(std::string(ModelNames::G2P::vocabularyFile) + " not found at " + vocabularyPath.string());
    const platform::Json root = platform::parseJson(platform::readFile(vocabularyPath));
    if (!root.is_object())
        throw G2PModelError::vocabLoadFailed("invalid JSON structure");
    const auto graphemes = root.find("grapheme_to_id");
    const auto phonemes = root.find("id_to_phoneme");
    if (graphemes == root.end() || !allIntegers(*graphemes) || phonemes == root.end() || !allStrings(*phonemes))
        throw G2PModelError::vocabLoadFailed("invalid JSON structure");

    std::unordered_map<std::string, int32_t> graphemeToId;
    for (const auto& [key, value] : graphemes->items()) {
        const int64_t id = vocabularyInteger(value);
        // encoderIds looks up one character at a time, so a longer key could never be found. Such
        // keys, and ids that do not fit 32 bits, are left out without an error.
        if (platform::characterCount(key) == 1 && std::in_range<int32_t>(id))
            graphemeToId[key] = static_cast<int32_t>(id);
    }
    std::unordered_map<int32_t, std::string> idToPhoneme;
    for (const auto& [key, value] : phonemes->items()) {
        // JSON keys are text, so "12" has to become the id 12; a key that does not parse or does
        // not fit is skipped.
        const auto id = decimalInteger(key);
        if (id && std::in_range<int32_t>(*id))
            idToPhoneme[static_cast<int32_t>(*id)] = value.get<std::string>();
    }
    // Counted before the moves below, after which the local maps can no longer be relied on for
    // their sizes.
    const size_t graphemeCount = graphemeToId.size();
    const size_t phonemeCount = idToPhoneme.size();
    graphemeToId_ = std::move(graphemeToId);
    idToPhoneme_ = std::move(idToPhoneme);
    readTokenSetting(root, "bos_token_id", bosTokenId_);
    readTokenSetting(root, "eos_token_id", eosTokenId_);
    readTokenSetting(root, "unk_token_id", unkTokenId_);
    logger_.info("Loaded G2P vocab (" + std::to_string(graphemeCount) + " graphemes, " + std::to_string(phonemeCount) + " phonemes)");

    const fs::path encoderPath = folder / ModelNames::G2P::encoderFile;
    const fs::path decoderPath = folder / ModelNames::G2P::decoderFile;
    // Both paths are checked before either model is loaded, so a missing decoder is noticed before
    // any time goes into the encoder.
    for (const auto& [name, path] : {std::pair{ModelNames::G2P::encoderFile, encoderPath}, std::pair{ModelNames::G2P::decoderFile, decoderPath}})
        if (!fs::exists(path, ec))
            throw G2PModelError::modelLoadFailed(std::string(name) + " not found at " + path.string());
    encoder_ = G2PDecoding::loadOnCpu(encoderPath);
    decoder_ = G2PDecoding::loadOnCpu(decoderPath);
    logger_.info("Loaded G2P CoreML models");
}

// Needs a loaded vocabulary, as graphemeToId_ is dereferenced unchecked. With the default ids, a
// word of three known characters gives five ids: 1, the three, then 2. An unknown character
// becomes unkTokenId_ and so keeps its place in the sequence.
std::vector<int32_t> G2PModel::encoderIds(std::string_view word) const
{
    std::vector<int32_t> ids{bosTokenId_};
    for (const auto& character : platform::characters(word)) {
        const auto found = graphemeToId_->find(character);
        ids.push_back(found == graphemeToId_->end() ? unkTokenId_ : found->second);
    }
    ids.push_back(eosTokenId_);
    return ids;
}

// The lock is held for the whole word, so other callers wait until its last decoding step is done.
std::optional<std::vector<std::string>> G2PModel::phonemize(std::string_view word)
{
    std::lock_guard lock(mutex_);
    if (!G2PDecoding::loadedForWord([this] { loadLocked(); }, logger_, "G2P unavailable in CI, returning nil for word: ", word))
        return std::nullopt;
    if (!graphemeToId_ || !idToPhoneme_ || !encoder_ || !decoder_)
        return std::nullopt;

    // The encoder's result does not depend on the decoded ids, so it is computed once and handed
    // to every decoder step.
    const auto hidden = G2PDecoding::predictedArray(*encoder_,
        platform::DictionaryFeatureProvider{{"input_ids", g2pIdArray(encoderIds(word))}}, "encoder_hidden_states");
    if (!hidden)
        throw G2PModelError::encoderPredictionFailed();

    std::vector<int32_t> sequence{bosTokenId_};
    // The start id counts towards the size, so the loop ends after 64 appended ids even if the end
    // id never comes.
    while (sequence.size() <= maxDecodedIds) {
        const auto n = static_cast<int64_t>(sequence.size());
        std::vector<int32_t> positions(sequence.size());
        // Positions start at 2: three ids get 2, 3 and 4.
        for (int64_t i = 0; i < n; ++i)
            positions[i] = static_cast<int32_t>(i + 2);
        // Row i of the mask belongs to position i, and the large negative values in the columns
        // after it keep the decoder from using later positions. For n = 3 these are the cells
        // (0,1), (0,2) and (1,2).
        platform::MultiArray mask({1, n, n}, platform::MultiArrayDataType::float32);
        float* cells = mask.data<float>();
        for (int64_t i = 0; i < n; ++i)
            for (int64_t j = i + 1; j < n; ++j)
                cells[i * n + j] = -10000.0f;
        // Every step passes the whole sequence so far, which is why positions and mask are rebuilt
        // at the new length; only the scores at the last position are read.
        const auto best = G2PDecoding::predictedNextId(*decoder_,
            platform::DictionaryFeatureProvider{{"decoder_input_ids", g2pIdArray(sequence)}, {"encoder_hidden_states", *hidden},
                {"position_ids", g2pIdArray(positions)}, {"causal_mask", mask}},
            n);
        if (!best)
            throw G2PModelError::decoderPredictionFailed();
        if (*best == eosTokenId_)
            break;
        sequence.push_back(*best);
    }

    std::vector<std::string> phonemes;
    for (const int32_t id : sequence) {
        // Removes the start id that opened the sequence, along with id 0 and any other special ids
        // the decoder chose. An id without a symbol is dropped just below.
        if (id == 0 || id == bosTokenId_ || id == eosTokenId_ || id == unkTokenId_)
            continue;
        if (const auto found = idToPhoneme_->find(id); found != idToPhoneme_->end())
            phonemes.push_back(found->second);
    }
    if (phonemes.empty())
        return std::nullopt;
    return phonemes;
}

} // namespace zerrant
