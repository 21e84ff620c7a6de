/*
 * Decides which transcript turns count as speech, formats their labels and times, and maps them to
 * and from JSON. The static hasText holds the test; the member, hasUsableText and
 * dropTurnsWithoutText go through it, so they cannot disagree. One field table serves the four
 * JSON functions.
 */
#include "VondrelCore/Records/TranscriptTurn.h"

#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/JsonFields.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace vondrel {

namespace {

using platform::jsonField;

// A field added here reaches the encoder, the appender, the decoder and the reader together, and
// is then required: JSON stored without the key no longer decodes.
constexpr platform::JsonFields kTranscriptTurnFields{
    jsonField("id", &TranscriptTurn::id),
    jsonField("speakerLabel", &TranscriptTurn::speakerLabel),
    jsonField("speakerLocalID", &TranscriptTurn::speakerLocalID),
    jsonField("timestamp", &TranscriptTurn::timestamp),
    jsonField("startSec", &TranscriptTurn::startSec),
    jsonField("text", &TranscriptTurn::text),
    jsonField("isLive", &TranscriptTurn::isLive),
};

} // namespace

bool TranscriptTurn::hasText() const
{
    return hasText(text);
}

bool TranscriptTurn::hasText(std::string_view text)
{
    // Most texts start with a letter: only those that do not go through the
    // marker and Unicode rules, so a whole library is checked at load at
    // little cost.
    for (const char c : text) {
        // The cast matters: std::isspace is undefined for a negative char, which a UTF-8 byte can
        // be.
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        // A '[' may open a marker and a byte from 0x80 up may begin a Unicode space such as
        // U+00A0, so neither proves there is text.
        if (c != '[' && static_cast<unsigned char>(c) < 0x80)
            return true;
        break;
    }
    // Empty and all-space texts also arrive here and yield false. For "[BLANK_AUDIO]
    // [BLANK_AUDIO]" the two cuts leave one space, which the second trim removes.
    std::string rest = platform::trimmingWhitespace(text);
    for (auto at = rest.find(kBlankAudioMarker); at != std::string::npos; at = rest.find(kBlankAudioMarker, at))
        rest.erase(at, kBlankAudioMarker.size());
    return !platform::trimmingWhitespace(rest).empty();
}

bool hasUsableText(const std::vector<TranscriptTurn>& turns)
{
    return std::any_of(turns.begin(), turns.end(), [](const TranscriptTurn& turn) { return turn.hasText(); });
}

size_t dropTurnsWithoutText(std::map<platform::Uuid, std::vector<TranscriptTurn>>& transcripts)
{
    size_t dropped = 0;
    for (auto& [id, turns] : transcripts)
        dropped += std::erase_if(turns, [](const TranscriptTurn& turn) { return !turn.hasText(); });
    return dropped;
}

std::string TranscriptTurn::speakerLabelFor(int64_t speakerLocalID)
{
    return "Speaker " + std::to_string(speakerLocalID + 1);
}

std::string TranscriptTurn::timestampFor(double startSec)
{
    // Rounds half away from zero; the bound keeps the cast defined.
    const double rounded = std::round(startSec);
    // NaN, infinities and negative starts become 0. Rounding comes before the split, so 59.5
    // becomes 60 and prints "01:00", not "00:60".
    const long long total
        = std::isfinite(rounded) && rounded > 0 ? static_cast<long long>(std::fmin(rounded, 9.0e15)) : 0;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", total / 60, total % 60);
    return buffer;
}

void to_json(platform::Json& json, const TranscriptTurn& turn) { kTranscriptTurnFields.encode(json, turn); }

void appendJson(std::string& out, const TranscriptTurn& turn) { kTranscriptTurnFields.append(out, turn); }

void from_json(const platform::Json& json, TranscriptTurn& turn) { kTranscriptTurnFields.decode(json, turn); }

void readJson(platform::JsonReader& reader, TranscriptTurn& turn) { kTranscriptTurnFields.read(reader, turn); }

} // namespace vondrel
