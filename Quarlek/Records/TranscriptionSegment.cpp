/*
 * Compares, hashes and serialises transcription segments. JSON runs through one field table in
 * both directions, with a pair of helpers for the token log probabilities, whose integer keys have
 * to become text. Equality and hash belong together: whatever is mixed into the hash must also be
 * compared by equality, or equal segments could get different hashes.
 */
#include "Quarlek/Records/TranscriptionSegment.h"

#include "Platform/Text/CanonicalText.h"
#include "Platform/Values/JsonFields.h"

#include "Quarlek/Support/Hashing.h"
#include <charconv>
#include <string_view>

namespace quarlek {
namespace {

using namespace hashing;

using platform::Json;
using platform::jsonField;

using LogProbs = std::vector<std::map<int64_t, float>>;

// JSON object keys are strings, so each token id is written as decimal text: a map holding 42 with
// -0.5 becomes {"42": -0.5}. The outer array keeps the order of the maps, and an empty map stays
// as an empty object, so positions are preserved.
Json encodeLogProbs(const LogProbs& maps)
{
    Json array = Json::array();
    for (const auto& map : maps) {
        Json object = Json::object();
        for (const auto& [token, logProb] : map)
            object[std::to_string(token)] = logProb;
        array.push_back(std::move(object));
    }
    return array;
}

LogProbs decodeLogProbs(const Json& json)
{
    if (!json.is_array())
        platform::throwUnexpected(json, "an array");
    LogProbs maps;
    for (const auto& object : json) {
        if (!object.is_object())
            platform::throwUnexpected(object, "an object of token ids");
        std::map<int64_t, float> map;
        for (const auto& [key, value] : object.items()) {
            int64_t token = 0;
            const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), token);
            // from_chars succeeds as soon as it has read some digits, so "12a" yields 12 with
            // `end` at the "a"; the second test rejects such a key. An empty key, or a number too
            // large for int64_t, fails the first.
            if (error != std::errc() || end != key.data() + key.size())
                throw platform::JsonError("Expected a token id as key, found \"" + key + "\".");
            // Different spellings of one id, such as "7" and "07", land on the same entry, and the
            // one visited last stays.
            map[token] = float(platform::numberValue(value));
        }
        maps.push_back(std::move(map));
    }
    return maps;
}

constexpr platform::JsonFields kSegmentFields{
    jsonField("id", &TranscriptionSegment::id),
    jsonField("seek", &TranscriptionSegment::seek),
    jsonField("start", &TranscriptionSegment::start),
    jsonField("end", &TranscriptionSegment::end),
    jsonField("text", &TranscriptionSegment::text),
    jsonField("tokens", &TranscriptionSegment::tokens),
    jsonField("tokenLogProbs", &TranscriptionSegment::tokenLogProbs).codedWith(encodeLogProbs, decodeLogProbs),
    jsonField("temperature", &TranscriptionSegment::temperature),
    jsonField("avgLogprob", &TranscriptionSegment::avgLogprob),
    jsonField("compressionRatio", &TranscriptionSegment::compressionRatio),
    jsonField("noSpeechProb", &TranscriptionSegment::noSpeechProb),
    jsonField("words", &TranscriptionSegment::words),
};

} // namespace

// Text is compared by canonical equality, not byte for byte, so equal segments may hold different
// bytes. The floats are compared exactly, and a NaN in one makes a segment unequal even to its own
// copy.
bool operator==(const TranscriptionSegment& a, const TranscriptionSegment& b)
{
    return a.id == b.id && a.seek == b.seek && a.start == b.start && a.end == b.end
        && platform::canonicallyEqual(a.text, b.text) && a.tokens == b.tokens && a.tokenLogProbs == b.tokenLogProbs
        && a.temperature == b.temperature && a.avgLogprob == b.avgLogprob
        && a.compressionRatio == b.compressionRatio && a.noSpeechProb == b.noSpeechProb && a.words == b.words;
}

// The text is left out: equal segments can differ in its bytes, and mixing those in could give
// them different hashes. Segments that differ only in text therefore share a hash and are told
// apart by equality.
std::size_t TranscriptionSegment::hashValue() const
{
    std::size_t seed = 0;
    combine(seed, std::hash<int64_t>()(id));
    combine(seed, std::hash<int64_t>()(seek));
    combine(seed, hashFloat(start));
    combine(seed, hashFloat(end));
    combineAll(seed, tokens);
    // Map boundaries are not mixed in, so two maps of one entry each can hash like one map holding
    // both; equality still separates them.
    for (const auto& map : tokenLogProbs) {
        for (const auto& [token, logProb] : map) {
            combine(seed, std::hash<int64_t>()(token));
            combine(seed, hashFloat(logProb));
        }
    }
    combine(seed, hashFloat(temperature));
    combine(seed, hashFloat(avgLogprob));
    combine(seed, hashFloat(compressionRatio));
    combine(seed, hashFloat(noSpeechProb));
    // Mixing in the presence separates absent words from an empty list, which equality also treats
    // as different.
    combine(seed, words.has_value());
    if (words)
        for (const auto& word : *words)
            combine(seed, word.hashValue());
    return seed;
}

void to_json(Json& json, const TranscriptionSegment& segment) { kSegmentFields.encode(json, segment); }
void from_json(const Json& json, TranscriptionSegment& segment) { kSegmentFields.decode(json, segment); }

} // namespace quarlek
