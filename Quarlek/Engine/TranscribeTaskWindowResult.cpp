// What a decoded window leaves behind: its segments, the next seek, and the
// run's result after the last window.
#include "Quarlek/Engine/TranscribeTask.h"

#include "Quarlek/Engine/TranscribeTaskRunState.h"
#include "Quarlek/Models/Constants.h"
#include "Quarlek/Results/TranscriptionUtilities.h"
#include "Quarlek/Support/Logging.h"

#include "Platform/Text/TextCase.h"
#include "Platform/Values/NumberText.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace quarlek {
namespace {

// Three significant digits, not three decimals: 12.3456 becomes 12.3, 123.456 becomes 123 and 1234
// becomes 1.23e+03.
std::string threeDigits(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", double(value));
    return text;
}

void logWords(const std::optional<std::vector<TranscriptionSegment>>& segments)
{
    Logging::debug("Word timestamps:");
    // Leaves before the loop when debug logging is off, so no text is formatted for lines that
    // wouldn't be shown.
    if (!segments || !Logging::isEnabled(Logging::Level::debug))
        return;
    for (const auto& segment : *segments)
        for (const auto& word : segment.words.value_or(std::vector<WordTiming>{}))
            Logging::debug("[", threeDigits(word.start), " -> ", threeDigits(word.end),
                "] prob: ", platform::shortestText(word.probability), ", word: ", word.word);
}

} // namespace

void TranscribeTask::assembleWindow(RunState& state, const DecodingResult& result)
{
    const auto windowingStart = TaskClock::now();
    const auto& special = tokenizer->specialTokens();
    const int64_t previousSeek = state.seek;
    auto [seekerSeek, segments] = segmentSeeker_->findSeekPointAndSegments(result, state.options,
        int64_t(state.allSegments.size()), previousSeek, state.segmentSize, kTaskSampleRate, special.timeTokenBegin,
        special.specialTokenBegin, *tokenizer);
    // The seek never moves backwards, even if the seeker proposes an earlier position.
    int64_t newSeek = std::max(seekerSeek, previousSeek);

    if (state.options.wordTimestamps && result.cache && result.cache->alignmentWeights) {
        const auto wordStart = TaskClock::now();
        // The weights hold a row per position of the whole prompt; the
        // window's tokens begin at its start-of-transcript token.
        segments = segmentSeeker_->addWordTimestamps(segments.value_or(std::vector<TranscriptionSegment>{}),
            *result.cache->alignmentWeights,
            alignmentRowOfFirstToken(state.decoderInputs->initialPrompt, special), *tokenizer, previousSeek,
            state.segmentSize, Constants::defaultPrependPunctuations, Constants::defaultAppendPunctuations,
            float(previousSeek) / float(kTaskSampleRate), state.options, timings);
        timings.decodingWordTimestamps += secondsSince(wordStart);
        timings.totalTimestampAlignmentRuns += 1;
        if (segments) {
            // Removes segments of zero or negative length, such as 4.2 to 4.2; the negated
            // comparison also catches NaN times. It has to come before the last segment's end is
            // used for the seek.
            std::erase_if(*segments, [](const TranscriptionSegment& segment) { return !(segment.start < segment.end); });
            // Word times can only push the seek forward: a last end of 12.5 s is sample 200000,
            // which replaces a seeker position of 192000 but not one of 208000.
            if (!segments->empty())
                newSeek = std::max(newSeek, int64_t(segments->back().end * float(kTaskSampleRate)));
        }
        if (state.options.verbose)
            logWords(segments);
    }

    // The advance is compared, not the sum: a limit near the integer range
    // would overflow the seek.
    if (state.options.maxWindowSeek && newSeek - previousSeek > *state.options.maxWindowSeek)
        newSeek = previousSeek + *state.options.maxWindowSeek;
    if (newSeek <= previousSeek) {
        // Nothing moved the seek: the next window starts after this one
        // rather than decoding it again.
        Logging::error("Seek did not advance from ", previousSeek, ", skipping the window");
        // Skips the window's real length, or the limit if that is smaller: 480000 samples with a
        // limit of 160000 advance by 160000. An empty window still advances by one sample.
        newSeek = previousSeek
            + std::max<int64_t>(1, std::min(state.segmentSize, state.options.maxWindowSeek.value_or(state.segmentSize)));
    }

    // The next window decodes from a fresh cache whether or not this one's
    // segments count: one judged silent still filled it.
    state.decoderInputs->reset(state.givenOptions ? state.givenOptions->sampleLength : Constants::maxTokenContext);
    // No list differs from an empty one: without a list the window isn't added to the counters or
    // the progress here and no callback runs, while an empty list passes through all the steps
    // below.
    if (!segments) {
        state.seek = newSeek;
        return;
    }
    auto kept = windowPostProcess(previousSeek, state.segmentSize, std::move(*segments));
    if (state.options.verbose && Logging::isEnabled(Logging::Level::debug)) {
        Logging::debug("Segments for window:");
        for (const auto& line : TranscriptionUtilities::formatSegments(kept, true))
            Logging::debug(line);
    }
    // Must precede the loop below, which moves the segments out of the list.
    if (segmentDiscoveryCallback)
        segmentDiscoveryCallback(kept);
    for (auto& segment : kept) {
        // The tokens are copied before the segment is moved away with them.
        state.allTokens.insert(state.allTokens.end(), segment.tokens.begin(), segment.tokens.end());
        state.allSegments.push_back(std::move(segment));
    }
    timings.decodingWindowing += secondsSince(windowingStart);
    timings.totalDecodingWindows += 1;
    // The seek may pass the clip's end, so it is clamped: with a base of 160000, a clip (320000,
    // 480000) and a new seek of 500000 the count is 160000 + 480000 - 320000 = 320000.
    progress_->setCompletedUnitCount(
        state.progressAtClipStart + std::min(state.clipEnd, newSeek) - state.clipStart);
    state.seek = newSeek;
}

std::shared_ptr<TranscriptionResult> TranscribeTask::finalizeTranscriptionResult(const std::vector<int64_t>& tokens,
    std::vector<TranscriptionSegment> segments, const std::optional<std::string>& language,
    const TranscriptionTimings& runTimings)
{
    // Ids from this one upwards are left out of the text; the segments keep their own token lists
    // unchanged.
    const int64_t specialBegin = tokenizer->specialTokens().specialTokenBegin;
    std::vector<int64_t> textTokens;
    std::copy_if(tokens.begin(), tokens.end(), std::back_inserter(textTokens),
        [specialBegin](int64_t token) { return token < specialBegin; });
    return std::make_shared<TranscriptionResult>(platform::trimmingHorizontalWhitespace(tokenizer->decode(textTokens)),
        std::move(segments), language.value_or(std::string(Constants::defaultLanguageCode)), runTimings);
}

} // namespace quarlek
