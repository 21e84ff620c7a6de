/*
 * Puts the WEBVTT header and its blank line before the cues, and drops the running index that
 * subtitleCues passes to the callback.
 */
#include "Quarlek/Writers/WriteVTT.h"

namespace quarlek {

WriteOutcome WriteVTT::write(const TranscriptionResult& result, const std::string& file,
    const std::optional<ResultWriterOptions>&) const
{
    return writeFile(file, ".vtt", [&] {
        return "WEBVTT\n\n" + subtitleCues(result, [this](int64_t, float start, float end, const std::string& text) {
            return formatTiming(start, end, text);
        });
    });
}

} // namespace quarlek
