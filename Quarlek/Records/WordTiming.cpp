/*
 * Gives word timings their JSON form, equality and hash; one field table serves both JSON
 * directions, and the hash covers the fields that == compares exactly.
 */
#include "Quarlek/Records/WordTiming.h"

#include "Platform/Text/CanonicalText.h"
#include "Platform/Values/JsonFields.h"
#include "Quarlek/Support/Hashing.h"

namespace quarlek {
namespace {

using platform::jsonField;

constexpr platform::JsonFields kWordFields{
    jsonField("word", &WordTiming::word),
    jsonField("tokens", &WordTiming::tokens),
    jsonField("start", &WordTiming::start),
    jsonField("end", &WordTiming::end),
    jsonField("probability", &WordTiming::probability),
};

} // namespace

bool operator==(const WordTiming& a, const WordTiming& b)
{
    return platform::canonicallyEqual(a.word, b.word) && a.tokens == b.tokens && a.start == b.start && a.end == b.end
        && a.probability == b.probability;
}

// The word is left out: canonically equal texts may differ in bytes.
std::size_t WordTiming::hashValue() const
{
    std::size_t seed = 0;
    using namespace hashing;
    combineAll(seed, tokens);
    // == treats 0.0 and -0.0 as equal although their bits differ, so `hashFloat` must map both to
    // one value; hashing the raw bits would break the agreement with ==.
    combine(seed, hashFloat(start));
    combine(seed, hashFloat(end));
    combine(seed, hashFloat(probability));
    return seed;
}

void to_json(platform::Json& json, const WordTiming& word) { kWordFields.encode(json, word); }
void from_json(const platform::Json& json, WordTiming& word) { kWordFields.decode(json, word); }

} // namespace quarlek
