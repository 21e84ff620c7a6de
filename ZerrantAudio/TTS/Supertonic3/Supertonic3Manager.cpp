/*
 * Turns a text into one recording: the text is chunked, each chunk is cut until it fits a model
 * row, and the pieces are spoken in turn and joined with silence. initialize() must succeed before
 * synthesize(); cleanup() undoes it. mutex_ guards store_, synthesizer_ and generation_ and is
 * held just long enough to read or swap them, while initializeMutex_ keeps loads one at a time.
 */
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Manager.h"

#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Constants.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Error.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3ModelStore.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3UnicodeProcessor.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3VoiceStyle.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/Json.h"

#include <cmath>
#include <utility>

namespace zerrant {

namespace {

// No length means the piece encodes to nothing. It counts as fitting, so the cutting loop stops on
// it and the check after the loop drops it.
bool supertonicFitsTextRow(const std::string& piece, const std::string& language)
{
    const auto length = Supertonic3UnicodeProcessor::encodedLength(piece, language);
    return !length || *length <= Supertonic3Constants::maxTextLength;
}

// Cuts a chunk into pieces whose tagged form fits one text row. A piece
// that encodes to nothing (an emoji, an arrow alone) carries nothing and is
// left out, so it cannot fail the paragraphs around it.
void supertonicAppendFittingPieces(const std::string& chunk, const std::string& language, std::vector<std::string>& pieces)
{
    std::string rest = chunk;
    // Each round removes at least one whole character, so the loop ends.
    while (!supertonicFitsTextRow(rest, language)) {
        const auto characters = platform::characters(rest);
        // The longest prefix that fits, and the last white space inside it.
        std::string prefix;
        size_t fittingBytes = 0;
        std::optional<size_t> spaceBytes;
        for (size_t i = 0; i < characters.size(); ++i) {
            prefix += characters[i];
            if (!supertonicFitsTextRow(prefix, language))
                break;
            fittingBytes = prefix.size();
            // The offset before the space is kept. With "ab cd ef" and room for just "ab cd ",
            // fittingBytes is 6 and spaceBytes 5, so the head is "ab cd" and the rest "ef".
            const auto points = platform::codePoints(characters[i]);
            if (!points.empty() && platform::isWhiteSpace(points.front()))
                spaceBytes = prefix.size() - characters[i].size();
        }
        // A first character that alone does not fit (one huge cluster) goes whole.
        const size_t cut = spaceBytes && *spaceBytes > 0 ? *spaceBytes
            : fittingBytes > 0                           ? fittingBytes
                                                         : characters.front().size();
        auto head = platform::trimmingWhitespace(std::string_view(rest).substr(0, cut));
        if (!head.empty() && Supertonic3UnicodeProcessor::encodedLength(head, language))
            pieces.push_back(std::move(head));
        rest = platform::trimmingWhitespace(std::string_view(rest).substr(cut));
        if (rest.empty())
            return;
    }
    if (Supertonic3UnicodeProcessor::encodedLength(rest, language))
        pieces.push_back(std::move(rest));
}

std::vector<int64_t> supertonicReadUnicodeIndexer(const std::filesystem::path& url)
{
    try {
        return platform::decodeValue<std::vector<int64_t>>(platform::parseJson(platform::readFile(url)));
    } catch (const platform::CancellationError&) {
        // Caught ahead of the general handler, so a cancelled load is not reported as a bad
        // indexer file.
        throw;
    } catch (const std::exception& error) {
        throw Supertonic3Error::unicodeIndexerLoadFailed(error.what());
    }
}

} // namespace

Supertonic3Manager::Supertonic3Manager(std::optional<std::filesystem::path> directory, platform::ComputeUnits computeUnits)
    : directory_(std::move(directory))
    , computeUnits_(computeUnits)
{
}

std::shared_ptr<Supertonic3Manager> Supertonic3Manager::create(std::optional<std::filesystem::path> directory,
    platform::ComputeUnits computeUnits)
{
    auto manager = std::make_shared<Supertonic3Manager>(std::move(directory), computeUnits);
    manager->initialize();
    return manager;
}

bool Supertonic3Manager::isAvailable() const
{
    std::lock_guard lock(mutex_);
    return synthesizer_.has_value();
}

void Supertonic3Manager::initialize()
{
    // Held through the whole load: a second caller waits here, then finds the synthesizer
    // installed and returns without loading again.
    std::lock_guard serial(initializeMutex_);
    uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (synthesizer_)
            return;
        generation = generation_;
    }
    // Loads outside mutex_, so isAvailable(), synthesize() and cleanup() are not held up. A throw
    // here installs nothing, and initialize() can be called again.
    auto store = std::make_shared<Supertonic3ModelStore>(directory_, computeUnits_);
    store->load();
    auto indexer = supertonicReadUnicodeIndexer(store->unicodeIndexerURL());
    bool current = false;
    {
        std::lock_guard lock(mutex_);
        // If generation_ was 3 at the start and cleanup() has made it 4, the new store is not
        // installed.
        current = generation_ == generation;
        if (current) {
            store_ = store;
            synthesizer_.emplace(store, Supertonic3UnicodeProcessor(std::move(indexer)));
        }
    }
    // A clean-up during the load wins: what was loaded goes with it.
    if (!current) {
        store->unload();
        throw Supertonic3Error::notInitialized();
    }
    const auto label = platform::name(computeUnits_);
    logger_.info("Supertonic-3 ready (compute units: " + std::string(label.empty() ? "unknown" : label) + ")");
}

std::vector<std::string> Supertonic3Manager::speechChunks(const std::string& text, const std::string& language)
{
    const bool isShort = Supertonic3Constants::shortChunkLanguages().contains(language);
    const auto limit = isShort ? Supertonic3Constants::shortMaxChunkLength : Supertonic3Constants::maxChunkLength;
    std::vector<std::string> pieces;
    // The chunk limit counts characters but a row holds 128 code points of tagged text, so 60
    // characters of three code points each, 180 in all, may still have to be cut.
    for (const auto& chunk : Supertonic3UnicodeProcessor::chunkText(text, limit))
        supertonicAppendFittingPieces(chunk, language, pieces);
    return pieces;
}

Supertonic3Audio Supertonic3Manager::synthesize(const std::string& text, const std::string& language,
    const Supertonic3VoiceStyle& voiceStyle, int64_t steps, float speed, float silenceDuration) const
{
    // A copy taken under the lock lets requests run without it; cleanup() does not wait for them
    // and may unload the store meanwhile.
    std::optional<Supertonic3Synthesizer> synthesizer;
    {
        std::lock_guard lock(mutex_);
        synthesizer = synthesizer_;
    }
    if (!synthesizer)
        throw Supertonic3Error::notInitialized();
    // Tested before the upper bound, because NaN compares false with everything and would pass it.
    if (!std::isfinite(silenceDuration))
        throw Supertonic3Error::inferenceFailed("synthesize", "silenceDuration must be a finite number");
    if (silenceDuration > maximumSilenceDuration)
        throw Supertonic3Error::inferenceFailed("synthesize",
            "silenceDuration must be at most " + std::to_string(static_cast<int>(maximumSilenceDuration)) + " s");
    const auto chunks = speechChunks(text, language);
    if (chunks.empty())
        throw Supertonic3Error::emptyText();

    const auto sampleRate = synthesizer->store()->config().ae.sampleRate;
    const float silenceSamples = silenceDuration * static_cast<float>(sampleRate);
    // 0.3 s at 44100 Hz gives 13230 zeros. Under one sample there is no gap, which also keeps a
    // negative float from being cast to size_t.
    const size_t silence = silenceSamples >= 1.0f ? static_cast<size_t>(silenceSamples) : 0;

    auto output = synthesizer->synthesize(chunks[0], language, voiceStyle, steps, speed);
    // Silence goes before each later chunk, so three chunks get two gaps and none trails. A throw
    // from any chunk gives up the whole result.
    for (size_t i = 1; i < chunks.size(); ++i) {
        const auto chunk = synthesizer->synthesize(chunks[i], language, voiceStyle, steps, speed);
        output.samples.insert(output.samples.end(), silence, 0.0f);
        output.samples.insert(output.samples.end(), chunk.samples.begin(), chunk.samples.end());
        output.duration += chunk.duration + silenceDuration;
    }
    return output;
}

void Supertonic3Manager::cleanup()
{
    std::shared_ptr<Supertonic3ModelStore> store;
    {
        std::lock_guard lock(mutex_);
        // An initialisation under way is superseded and installs nothing.
        ++generation_;
        // Taken out under the lock but unloaded after it, so a slow unload keeps nobody waiting on
        // mutex_. A second cleanup() finds no store to unload.
        store = std::move(store_);
        store_.reset();
        synthesizer_.reset();
    }
    if (store)
        store->unload();
}

} // namespace zerrant
