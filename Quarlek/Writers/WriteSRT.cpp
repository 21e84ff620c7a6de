/*
 * Builds numbered cues inside the producer given to writeFile, so an exception while formatting
 * ends up in the outcome and leaves the file untouched.
 */
#include "Quarlek/Writers/WriteSRT.h"

namespace quarlek {

WriteOutcome WriteSRT::write(const TranscriptionResult& result, const std::string& file,
    const std::optional<ResultWriterOptions>&) const
{
    return writeFile(file, ".srt", [&] {
        return subtitleCues(result, [this](int64_t index, float start, float end, const std::string& text) {
            return formatSegment(index, start, end, text);
        });
    });
}

} // namespace quarlek
