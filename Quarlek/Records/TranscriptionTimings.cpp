/*
 * Turns the timings of one transcription into a readable report and into JSON. Both JSON
 * directions run through one constexpr field table, so a key is spelled in one place for writing
 * and reading. The report is built from top to bottom as a single string: small lambdas pad a
 * label, format the figures with `snprintf` and append a line. It reads the stored fields and the
 * rates derived from them in the header, and changes nothing.
 */
#include "Quarlek/Records/TranscriptionTimings.h"

#include "Platform/Values/JsonFields.h"
#include "Platform/Values/NumberText.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace quarlek {
namespace {

using platform::jsonField;
using T = TranscriptionTimings;

// Pairs a JSON key with the member it belongs to. A field added to the struct must be added here
// too: the defaulted == would compare it at once, but without an entry it is neither written nor
// read, so a record could differ from its own round trip.
constexpr platform::JsonFields kTranscriptionTimingsFields{
    jsonField("pipelineStart", &T::pipelineStart),
    jsonField("firstTokenTime", &T::firstTokenTime),
    jsonField("inputAudioSeconds", &T::inputAudioSeconds),
    jsonField("modelLoading", &T::modelLoading),
    jsonField("prewarmLoadTime", &T::prewarmLoadTime),
    jsonField("encoderLoadTime", &T::encoderLoadTime),
    jsonField("decoderLoadTime", &T::decoderLoadTime),
    jsonField("encoderSpecializationTime", &T::encoderSpecializationTime),
    jsonField("decoderSpecializationTime", &T::decoderSpecializationTime),
    jsonField("tokenizerLoadTime", &T::tokenizerLoadTime),
    jsonField("audioLoading", &T::audioLoading),
    jsonField("audioProcessing", &T::audioProcessing),
    jsonField("logmels", &T::logmels),
    jsonField("encoding", &T::encoding),
    jsonField("decodingInit", &T::decodingInit),
    jsonField("decodingLoop", &T::decodingLoop),
    jsonField("decodingPredictions", &T::decodingPredictions),
    jsonField("decodingFiltering", &T::decodingFiltering),
    jsonField("decodingSampling", &T::decodingSampling),
    jsonField("decodingFallback", &T::decodingFallback),
    jsonField("decodingWindowing", &T::decodingWindowing),
    jsonField("decodingKvCaching", &T::decodingKvCaching),
    jsonField("decodingWordTimestamps", &T::decodingWordTimestamps),
    jsonField("decodingNonPrediction", &T::decodingNonPrediction),
    jsonField("totalAudioProcessingRuns", &T::totalAudioProcessingRuns),
    jsonField("totalLogmelRuns", &T::totalLogmelRuns),
    jsonField("totalEncodingRuns", &T::totalEncodingRuns),
    jsonField("totalDecodingLoops", &T::totalDecodingLoops),
    jsonField("totalKVUpdateRuns", &T::totalKVUpdateRuns),
    jsonField("totalTimestampAlignmentRuns", &T::totalTimestampAlignmentRuns),
    jsonField("totalDecodingFallbacks", &T::totalDecodingFallbacks),
    jsonField("totalDecodingWindows", &T::totalDecodingWindows),
    jsonField("fullPipeline", &T::fullPipeline),
};

// The arguments pass through C varargs, where nothing converts them to what the pattern asks for:
// an integer handed to a %f pattern is undefined behaviour. The callers here pass doubles to match
// their %f patterns. Output longer than 255 characters is cut to fit the buffer.
template <typename... Args>
std::string format(const char* pattern, Args... args)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

std::string padded(std::string_view label, std::size_t width)
{
    std::string text(label);
    // A label as long as the column or longer is kept whole, with no space added, so a new label
    // should stay shorter than the width passed in (21 for rows, 31 for values) to keep the
    // columns aligned.
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

} // namespace

std::string TranscriptionTimings::report(int64_t totalTokens) const
{
    // The base of the percentages is the larger of the two totals, so the decoding loop's row
    // cannot exceed 100% when the loop time is larger than the pipeline time.
    const double fullMs = std::max(decodingLoop, fullPipeline) * 1000.0;
    auto row = [&](std::string_view label, double seconds, double runs) {
        const double ms = seconds * 1000.0;
        // With `seconds` 0.5, 20 runs and a base of 2000 ms, the row shows 500.00 ms, 20 runs,
        // 25.00 ms/run and 25.00%. A stage that never ran shows 0.00 ms/run instead of dividing by
        // zero.
        return padded(label, 21)
            + format("%8.2f ms / %6.0f runs (%8.2f ms/run) %5.2f%%", ms, runs, runs > 0 ? ms / runs : 0.0,
                ms / fullMs * 100.0)
            + "\n";
    };
    auto value = [](std::string_view label, const std::string& text) { return padded(label, 31) + text; };
    auto seconds = [&](std::string_view label, double amount) {
        return value(label, format("%.2f", amount) + " seconds") + "\n";
    };

    std::string text = "---- Transcription Timings ----\n";
    text += row("Audio Load:", audioLoading, 1);
    text += row("Audio Processing:", audioProcessing, totalAudioProcessingRuns);
    text += row("Mels:", logmels, totalLogmelRuns);
    text += row("Encoding:", encoding, totalEncodingRuns);
    text += row("Matrices Init:", decodingInit, 1);
    text += row("Decoding:", decodingPredictions, totalDecodingLoops);
    text += row("Non-inference:", decodingNonPrediction, totalDecodingLoops);
    text += row("- Logit Filtering:", decodingFiltering, totalDecodingLoops);
    text += row("- Sampling:", decodingSampling, totalDecodingLoops);
    text += row("- Kv Caching:", decodingKvCaching, totalKVUpdateRuns);
    text += row("- Word Timestamps:", decodingWordTimestamps, totalTimestampAlignmentRuns);
    // Word timestamps have a row of their own, so their time is taken out here: 0.5 s of windowing
    // with 0.2 s of word timestamps prints 300.00 ms.
    text += row("- Windowing:", decodingWindowing - decodingWordTimestamps, totalDecodingWindows);
    text += row("Fallbacks:", decodingFallback, totalDecodingFallbacks);
    text += row("Decoding Full Loop:", decodingLoop, totalDecodingLoops);
    text += "-------------------------------\n";
    text += seconds("Model Load Time:", modelLoading);
    text += seconds("- Prewarm:", prewarmLoadTime);
    text += seconds("- Encoder:", encoderLoadTime);
    text += seconds("- Decoder:", decoderLoadTime);
    text += seconds("- Tokenizer:", tokenizerLoadTime);
    text += seconds("Inference Duration (Global):", fullPipeline);
    text += seconds("- Decoding Loop (Avg/window):", decodingLoop / totalAudioProcessingRuns);
    text += value("- Audio Windows:", format("%.2f", totalAudioProcessingRuns)) + "\n";
    // Both stamps start as the same largest double, so a run that set neither prints 0.00 seconds
    // here.
    text += seconds("Time to first token:", firstTokenTime - pipelineStart);
    text += value("Total Tokens:", std::to_string(totalTokens)) + "\n";
    // The rate divides decoding loops by pipeline time and does not use `totalTokens`: 200 loops
    // in 4 s print 50.00 tok/s, whatever the line above says.
    text += value("Tokens per Second:", format("%.2f", tokensPerSecond()) + " tok/s") + "\n";
    text += value("Real Time Factor:", format("%.3f", realTimeFactor())) + "\n";
    text += value("Speed Factor:", format("%.3f", 1.0 / realTimeFactor())) + "\n";
    // The last line has no newline, so the caller decides what follows the report.
    text += value("Fallbacks:", platform::shortestText(totalDecodingFallbacks));
    return text;
}

void to_json(platform::Json& json, const TranscriptionTimings& timings) { kTranscriptionTimingsFields.encode(json, timings); }
void from_json(const platform::Json& json, TranscriptionTimings& timings) { kTranscriptionTimingsFields.decode(json, timings); }

} // namespace quarlek
