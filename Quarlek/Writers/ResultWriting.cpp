/*
 * Formats transcription times and cues, and puts the finished text into a file in the output
 * folder. The concrete writers pass a text producer to writeFile, which resolves the name with
 * targetPath, runs the producer and hands the text to replaceFile. Subtitle writers build their
 * text with subtitleCues, whose callback picks the cue layout.
 */
#include "Quarlek/Writers/ResultWriting.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileError.h"
#include "Platform/Net/Url.h"
#include "Quarlek/Records/TranscriptionResult.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace fs = std::filesystem;

namespace quarlek {

namespace {

// Truncation toward zero that stays defined for NaN and huge values.
int64_t truncated(float value)
{
    if (std::isnan(value))
        return 0;
    // Clamping to about 2^31 keeps the cast defined and bounds the digits formatTime has to fit
    // into its buffers.
    constexpr float limit = float(std::numeric_limits<int32_t>::max());
    return int64_t(std::fmax(-limit, std::fmin(value, limit)));
}

} // namespace

std::string ResultWriting::formatTime(float seconds, bool alwaysIncludeHours, std::string_view decimalMarker) const
{
    // Each part is taken from the full time: 3661.5 gives 1 hour, 1 minute, 1 second and 500
    // milliseconds, printed as 01:01:01.500.
    const int64_t hours = truncated(seconds / 3600.0f);
    const int64_t minutes = truncated(std::fmod(seconds, 3600.0f) / 60.0f);
    const int64_t secs = truncated(std::fmod(seconds, 60.0f));
    const int64_t milliseconds = truncated((seconds - std::floor(seconds)) * 1000.0f);
    char clock[64];
    if (!alwaysIncludeHours && hours < 1)
        std::snprintf(clock, sizeof clock, "%02lld:%02lld", (long long)minutes, (long long)secs);
    else
        std::snprintf(clock, sizeof clock, "%02lld:%02lld:%02lld", (long long)hours, (long long)minutes, (long long)secs);
    char fraction[32];
    std::snprintf(fraction, sizeof fraction, "%03lld", (long long)milliseconds);
    return std::string(clock) + std::string(decimalMarker) + fraction;
}

std::string ResultWriting::formatSegment(int64_t index, float start, float end, std::string_view text) const
{
    return std::to_string(index) + "\n" + formatTime(start, true, ",") + " --> " + formatTime(end, true, ",") + "\n"
        + std::string(text) + "\n\n";
}

std::string ResultWriting::formatTiming(float start, float end, std::string_view text) const
{
    return formatTime(start, false, ".") + " --> " + formatTime(end, false, ".") + "\n" + std::string(text) + "\n\n";
}

std::string ResultWriting::subtitleCues(const TranscriptionResult& result, const CueFormat& cue)
{
    std::string text;
    int64_t index = 1;
    for (const auto& segment : result.segments.get()) {
        // A segment with three words uses numbers 1 to 3, so a following segment without words
        // gets 4. An empty word list counts as no word timings.
        if (segment.words && !segment.words->empty()) {
            for (const auto& word : *segment.words)
                text += cue(index++, word.start, word.end, word.word);
        } else {
            text += cue(index++, segment.start, segment.end, segment.text);
        }
    }
    return text;
}

fs::path ResultWriting::targetPath(const std::string& file, std::string_view extension) const
{
    const fs::path folder(outputDir());
    // The test is for the two dots anywhere, so a name such as "a..b" is refused too.
    if (file.find('/') != std::string::npos || file.find("..") != std::string::npos)
        throw platform::FileError(folder / file, "A result file name may not hold \"/\" or \"..\"");
    // The extension is appended, not substituted: "talk.v2" becomes "talk.v2.srt".
    return fs::absolute(folder) / (file + std::string(extension));
}

std::string ResultWriting::replaceFile(const fs::path& target, std::string_view text)
{
    // The atomic write would create a missing folder; a writer never does.
    std::error_code error;
    // The error_code overload returns false instead of throwing, so a folder that cannot be
    // examined is reported like a missing one.
    if (!fs::is_directory(target.parent_path(), error))
        throw platform::FileError(target.parent_path(), "No such folder");
    platform::writeFileAtomically(target, text);
    return "file://" + platform::percentEncodePath(target.string());
}

} // namespace quarlek
