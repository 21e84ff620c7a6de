// The window loop of one transcription run.
#include "Quarlek/Engine/TranscribeTask.h"

#include "Quarlek/Audio/AudioProcessor.h"
#include "Quarlek/Engine/TranscribeTaskRunState.h"
#include "Quarlek/Models/Constants.h"
#include "Quarlek/Support/Logging.h"
#include "Quarlek/Support/Signposts.h"
#include "Quarlek/Support/WhisperError.h"

#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Values/Date.h"
#include "Platform/Values/NumberText.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <sstream>

namespace quarlek {
namespace {

// Wall-clock seconds, used for the pipeline's start and total so that they fit a start time
// recorded before this task. Durations of single stages use the steady TaskClock instead, which a
// change of the system clock doesn't disturb.
double absoluteNow() { return platform::secondsSinceReferenceDate(std::chrono::system_clock::now()); }

// Whole samples of `seconds`, truncated; nothing when they do not fit.
std::optional<int64_t> truncatedSamples(float seconds)
{
    // The cast drops the fraction: 1.00003 s gives 16000.48, hence 16000 samples. Truncation goes
    // towards zero, so a tiny negative such as -0.00001 s becomes 0 and passes run's check for
    // negative padding.
    const float samples = seconds * float(kTaskSampleRate);
    // Converting a float outside the int64_t range is undefined, so NaN, infinities and magnitudes
    // from 9.0e18 up are refused before the cast; the bound lies a little under the type's
    // maximum.
    if (!std::isfinite(samples) || std::abs(samples) >= 9.0e18f)
        return std::nullopt;
    return int64_t(samples);
}

std::string clipsText(const std::vector<std::pair<int64_t, int64_t>>& clips)
{
    std::ostringstream text;
    text << "[";
    for (size_t i = 0; i < clips.size(); ++i)
        text << (i ? ", (" : "(") << clips[i].first << ", " << clips[i].second << ")";
    text << "]";
    return text.str();
}

// The window id progress reports carry: windows that counted less the
// fallbacks of the last decoding.
int64_t windowId(const TranscriptionTimings& timings)
{
    // With 5 windows counted and 2 fallbacks the id is 3. The counters are floating point, so a
    // value that can't be converted falls back to 0.
    const double id = timings.totalDecodingWindows - timings.totalDecodingFallbacks;
    return std::isfinite(id) && std::abs(id) < 9.0e18 ? int64_t(id) : 0;
}

} // namespace

std::string promptTokenTexts(const std::vector<int64_t>& prompt, const WhisperTokenizer& tokenizer)
{
    std::string text = "[";
    // An id the tokenizer doesn't know shows as an empty pair of quotes, so the entries still line
    // up with the prompt's positions.
    for (size_t i = 0; i < prompt.size(); ++i)
        text += (i ? ", \"" : "\"") + tokenizer.convertIdToToken(prompt[i]).value_or("") + "\"";
    return text + "]";
}

// Only the progress and the audio processor get a substitute for null. The other stages are stored
// as given and run dereferences them, so the caller must supply them; a null tokenizer is accepted
// here and makes run throw. The tokenizer parameter hides the member of the same name and is moved
// from, so code added to the body would need this-> to reach the member.
TranscribeTask::TranscribeTask(TranscriptionTimings currentTimings, std::shared_ptr<Progress> progress,
    std::shared_ptr<AudioProcessing> audioProcessor, std::shared_ptr<AudioEncoding> audioEncoder,
    std::shared_ptr<FeatureExtracting> featureExtractor, std::shared_ptr<SegmentSeeking> segmentSeeker,
    std::shared_ptr<TextDecoding> textDecoder, std::shared_ptr<const WhisperTokenizer> tokenizer)
    : timings(currentTimings)
    , tokenizer(std::move(tokenizer))
    , progress_(progress ? std::move(progress) : Progress::make())
    , audioEncoder_(std::move(audioEncoder))
    , featureExtractor_(std::move(featureExtractor))
    , segmentSeeker_(std::move(segmentSeeker))
    , textDecoder_(std::move(textDecoder))
    , audioProcessor_(audioProcessor ? std::move(audioProcessor) : std::make_shared<AudioProcessor>())
{
}

void TranscribeTask::windowPreprocess(const AudioProcessorOutputType&, int64_t, int64_t) { }

// An override may drop or change segments. assembleWindow settles the next seek before it calls
// this, so the choice affects the text and segments of the result but not where the next window
// starts.
std::vector<TranscriptionSegment> TranscribeTask::windowPostProcess(int64_t, int64_t,
    std::vector<TranscriptionSegment> originalSegments)
{
    return originalSegments;
}

std::shared_ptr<TranscriptionResult> TranscribeTask::run(const std::vector<float>& audioArray,
    const std::optional<DecodingOptions>& decodeOptions, const TranscriptionCallback& callback)
{
    return run(platform::SampleSpanSource(audioArray), decodeOptions, callback);
}

std::shared_ptr<TranscriptionResult> TranscribeTask::run(const platform::AudioSampleSource& audio,
    const std::optional<DecodingOptions>& decodeOptions, const TranscriptionCallback& callback)
{
    ScopedSignpostInterval interval("TranscribeAudio", Signposter::transcribeTask());
    if (!tokenizer)
        throw WhisperError::tokenizerUnavailable("Tokenizer is unavailable");
    const auto& special = tokenizer->specialTokens();

    // An earlier start is kept, so the total also covers time spent before run; a start later than
    // now is pulled back to now.
    timings.pipelineStart = std::min(timings.pipelineStart, absoluteNow());
    if (Logging::isEnabled(Logging::Level::debug))
        Logging::debug("Starting pipeline at: ", platform::formatIso8601(std::chrono::system_clock::now()));

    // Both forms of the options are kept because assembleWindow resets the decoder inputs with the
    // caller's own sample length, and with the full token context when no options were given.
    RunState state;
    state.givenOptions = decodeOptions;
    state.options = decodeOptions.value_or(DecodingOptions{});
    state.options.verbose = Logging::level() != Logging::Level::none;
    // A padding that fits no sample count, or a seek limit that cannot move
    // the seek, would repeat one window for ever; a fallback count past the
    // limit would decode one window without end.
    const auto windowPadding = truncatedSamples(state.options.windowClipTime);
    if (!windowPadding || *windowPadding < 0)
        throw WhisperError::transcriptionFailed("Invalid windowClipTime");
    if (state.options.maxWindowSeek && *state.options.maxWindowSeek <= 0)
        throw WhisperError::transcriptionFailed("Invalid maxWindowSeek");
    if (state.options.temperatureFallbackCount < 0
        || state.options.temperatureFallbackCount > Constants::maxTemperatureFallbackCount)
        throw WhisperError::transcriptionFailed("Invalid temperatureFallbackCount");

    // Only the first clip's start is subtracted from the audio length: 480000 samples with a first
    // timestamp of 5 s count as 30 - 5 = 25 s. Gaps between later clips and an early clip end stay
    // included.
    const float firstClip
        = decodeOptions && !decodeOptions->clipTimestamps.empty() ? decodeOptions->clipTimestamps.front() : 0.0f;
    const int64_t sampleCount = audio.sampleCount();
    timings.inputAudioSeconds = double(sampleCount) / double(kTaskSampleRate) - double(firstClip);

    const auto initStart = TaskClock::now();
    // The decoder inputs start from the single start-of-transcript token. The init time is taken
    // before the optional prefill, so it doesn't contain the prefill.
    state.decoderInputs.emplace(textDecoder_->prepareDecoderInputs({special.startOfTranscriptToken}));
    timings.decodingInit = secondsSince(initStart);
    Logging::debug("Decoder init time: ", timings.decodingInit);
    if (state.options.usePrefillPrompt)
        textDecoder_->prefillDecoderInputs(*state.decoderInputs, state.options);
    if (Logging::isEnabled(Logging::Level::debug))
        Logging::debug("Prefill prompt: ", promptTokenTexts(state.decoderInputs->initialPrompt, *tokenizer));

    const auto clips = state.options.seekClips(sampleCount);
    if (Logging::isEnabled(Logging::Level::debug))
        Logging::debug("Decoding seek clips: ", clipsText(clips));
    // Progress is measured in samples of the clips, not of the whole audio: clips (0, 160000) and
    // (320000, 480000) make 320000 units.
    int64_t totalUnits = 0;
    for (const auto& [start, end] : clips)
        totalUnits += end - start;
    progress_->setTotalUnitCount(totalUnits);

    const auto loopStart = TaskClock::now();
    for (const auto& [clipStart, clipEnd] : clips) {
        state.clipStart = clipStart;
        state.clipEnd = clipEnd;
        // The base for this clip's progress: assembleWindow adds the distance covered inside the
        // clip to it, so the gaps between clips never count.
        state.progressAtClipStart = progress_->completedUnitCount();
        state.windowPadding = *windowPadding;
        state.windowLength = featureExtractor_->windowSamples().value_or(Constants::defaultWindowSamples);
        // An empty window would hold no samples, and the forced advance in assembleWindow could
        // then creep forward by one sample at a time.
        if (state.windowLength <= 0)
            throw WhisperError::transcriptionFailed("Invalid window length");
        state.seek = clipStart;
        // The loop ends because assembleWindow leaves the seek strictly larger after each window.
        // The last windowPadding samples of a clip start no window: with a clip end of 480000 and
        // a padding of 16000 the loop stops once the seek reaches 464000, and a clip no longer
        // than the padding runs no window.
        while (state.seek < clipEnd - state.windowPadding)
            runWindow(state, audio, callback);
    }

    // The count can be short here, since the padded tail of a clip and windows without a segment
    // list don't advance it.
    progress_->setCompletedUnitCount(progress_->totalUnitCount());
    timings.decodingLoop = secondsSince(loopStart);
    // Set before the result is built, because finalizeTranscriptionResult receives these timings
    // and passes them on to the result.
    timings.fullPipeline = absoluteNow() - timings.pipelineStart;
    auto result = finalizeTranscriptionResult(state.allTokens, state.allSegments, state.detectedLanguage, timings);
    interval.end();
    return result;
}

// Takes one window from samples to segments: cut, pad, mel, encode, decode, then assembleWindow,
// which stores the outcome and moves the seek. A stage that returns nothing ends the whole run
// with an exception, and its run counter isn't raised.
void TranscribeTask::runWindow(RunState& state, const platform::AudioSampleSource& audio,
    const TranscriptionCallback& callback)
{
    const int64_t count = audio.sampleCount();
    // The window stops at whichever comes first: its full length, the end of the audio or the end
    // of the clip. With a length of 480000, a seek of 400000, 600000 samples and a clip end of
    // 560000 the size is min(480000, 200000, 160000) = 160000. A clip beyond the audio gives zero
    // or less, hence the check before copying.
    state.segmentSize = std::min({state.windowLength, count - state.seek, state.clipEnd - state.seek});
    const float timeOffset = float(state.seek) / float(kTaskSampleRate);
    const float timeOffsetEnd = float(state.seek + state.segmentSize) / float(kTaskSampleRate);
    if (Logging::isEnabled(Logging::Level::debug)) {
        Logging::debug("Decoding Seek: ", state.seek, " (", platform::fixedText(timeOffset, 2), "s)");
        Logging::debug("Decoding Window Size: ", state.segmentSize, " (",
            platform::fixedText(timeOffsetEnd - timeOffset, 2), "s)");
    }

    const auto processingStart = TaskClock::now();
    // Declared outside the block so that the raw samples are released at its end, before the mel
    // and encoder stages run.
    std::optional<AudioProcessorOutputType> padded;
    {
        // A window that starts outside the audio has no samples: nothing
        // outside it is read.
        std::vector<float> window;
        if (state.seek >= 0 && state.segmentSize > 0) {
            window.resize(size_t(state.segmentSize));
            audio.copySamples(window.data(), state.seek, state.segmentSize);
        }
        padded = audioProcessor_->padOrTrim(window, 0, state.windowLength);
    }
    if (!padded)
        throw WhisperError::transcriptionFailed("Audio samples are nil");
    // The hook runs before the timer is read, so the time an override takes counts as audio
    // processing.
    windowPreprocess(*padded, state.seek, state.segmentSize);
    timings.audioProcessing += secondsSince(processingStart);
    timings.totalAudioProcessingRuns += 1;

    platform::checkCancellation();
    const auto melStart = TaskClock::now();
    const auto mel = featureExtractor_->logMelSpectrogram(*padded);
    if (!mel)
        throw WhisperError::transcriptionFailed("Mel output is nil");
    timings.logmels += secondsSince(melStart);
    timings.totalLogmelRuns += 1;

    platform::checkCancellation();
    const auto encoderStart = TaskClock::now();
    const auto encoderOutput = audioEncoder_->encodeFeatures(*mel);
    if (!encoderOutput)
        throw WhisperError::transcriptionFailed("Encoder output is nil");
    timings.encoding += secondsSince(encoderStart);
    timings.totalEncodingRuns += 1;

    Logging::info("Decoding ", platform::fixedText(timeOffset, 2), "s - ", platform::fixedText(timeOffsetEnd, 2), "s");

    // Without a caller's callback the decoder gets none either, rather than
    // one that never answers: it then composes no progress reports at all.
    TranscriptionCallback windowCallback;
    // The id is fixed before decoding starts, so reports from each temperature attempt on this
    // window carry the same one. The callback is captured by reference, which holds only while
    // this call is running.
    if (callback)
        windowCallback = [&callback, id = windowId(timings)](const TranscriptionProgress& report) {
            auto copy = report;
            copy.windowId = id;
            return callback(copy);
        };

    platform::checkCancellation();
    // The language and the decoder inputs are passed by reference from the run state, so what
    // decoding writes to them outlasts this window.
    const auto result
        = decodeWithFallback(*encoderOutput, state.options, *state.decoderInputs, state.detectedLanguage, windowCallback);
    assembleWindow(state, result);
}

} // namespace quarlek
