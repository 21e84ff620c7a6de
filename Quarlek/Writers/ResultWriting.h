#pragma once

#include "Quarlek/Writers/WriteOutcome.h"

#include <any>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quarlek {

class TranscriptionResult;

// Caller options handed to a writer; the writers here read none of them.
using ResultWriterOptions = std::map<std::string, std::any>;

// Saves a finished transcription as one file in the writer's folder.
//
// write() never throws: every failure comes back in the outcome. The folder
// is never created, and a file name holding "/" or ".." is refused, so a
// write cannot land outside the folder.
class ResultWriting {
public:
    // The folder is neither checked nor created here; a relative one is
    // taken from the current folder at each write.
    explicit ResultWriting(std::string outputDir)
        : outputDir_(std::move(outputDir))
    {
    }
    virtual ~ResultWriting() = default;

    const std::string& outputDir() const { return outputDir_; }

    // Writes `<outputDir>/<file><extension>`, replacing a file of that name;
    // on success the outcome holds its location ("file://" and the
    // percent-encoded absolute path).
    virtual WriteOutcome write(const TranscriptionResult& result, const std::string& file,
        const std::optional<ResultWriterOptions>& options = std::nullopt) const
        = 0;

    // "MM:SS<marker>mmm" under an hour unless hours are forced, else
    // "HH:MM:SS<marker>mmm". Float arithmetic with every part truncated, so a
    // time a float cannot hold exactly may print a millisecond low.
    virtual std::string formatTime(float seconds, bool alwaysIncludeHours, std::string_view decimalMarker) const;

    // One numbered SubRip cue (hours always shown, "," before milliseconds).
    std::string formatSegment(int64_t index, float start, float end, std::string_view text) const;
    // One WebVTT cue (hours from one hour on, "." before milliseconds).
    std::string formatTiming(float start, float end, std::string_view text) const;

protected:
    // Every failure of `produce` and of the write comes back in the outcome.
    // The text is made before any file is touched; the file is replaced
    // atomically, so readers never see half of it.
    template <typename Produce>
    WriteOutcome writeFile(const std::string& file, std::string_view extension, Produce&& produce) const
    {
        try {
            const auto target = targetPath(file, extension);
            const std::string text = produce();
            return {replaceFile(target, text), nullptr};
        } catch (...) {
            return {{}, std::current_exception()};
        }
    }

    // The cues of every segment: one per word where the segment has word
    // timings, else one for the segment, numbered from 1 across the result.
    using CueFormat = std::function<std::string(int64_t index, float start, float end, const std::string& text)>;
    static std::string subtitleCues(const TranscriptionResult& result, const CueFormat& cue);

private:
    // Throws platform::FileError for a refused name.
    std::filesystem::path targetPath(const std::string& file, std::string_view extension) const;
    // Throws platform::FileError when the folder is missing or the write fails.
    static std::string replaceFile(const std::filesystem::path& target, std::string_view text);

    const std::string outputDir_;
};

} // namespace quarlek
