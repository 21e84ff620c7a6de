// The processing after a recording stops, through the application state as
// the stop runs it (the entry completed, then transcription, speaker
// identification, naming, indexing, title and notes), on a generated meeting
// of two or three synthetic voices with pauses in a 48 kHz mono float WAV.
// The program's own engines run on models of the real sizes with random
// weights (bench/VondrelMac/make_pipeline_models.py): the recogniser at base
// size with a fixed number of tokens a window, the offline diarizer from its
// public checkpoints at the released sizes, placed in the Hub's cache where
// a download puts them (the segmentation's weights built to tell the
// meeting's speech from its pauses and a bright voice from a dull one, the
// embedding's last layer and the PLDA to tell its voices apart), and a
// MiniLM-sized embedding model the benchmark writes. Title and notes come
// from a loopback stand-in for the Anthropic API that answers at once.
//
//   /usr/bin/python3 bench/VondrelMac/make_pipeline_models.py /tmp/pipeline-models
//   taskset -c 2-7 build/bench/VondrelMac/processing_benchmark /tmp/pipeline-models [--minutes 60] [--voices 3]
//       [--recogniser checkpoint|torchscript] [--recogniser-folder <dir>] [--diarizer checkpoint|torchscript] [--tokens 64]
//       [--no-floors] [--no-limits] [--log]
//
// --minutes: the recording's length (60 by default; 10 for a quick run), or
// several lengths (--minutes 60,180): each then runs in a process of its own
// without the floors, and the peaks are compared at the end (memory scaling:
// the longest run's peak at most 1.15 x the shortest's, and under 1.5 GB at
// 180 minutes); --no-floors: the processing alone; --no-limits: without the
// machine's bandwidth and product rates first (under a heap profiler, whose
// peak would otherwise be their gigabyte of test arrays);
// --voices: 2 or 3; --recogniser: the public-layout checkpoint the program
// downloads by default (scripted by a logits filter, --tokens word tokens a
// window), or the TorchScript folder (scripted when it was made);
// --recogniser-folder: a public checkpoint as the program downloads it (say
// openai/whisper-base: config.json, model.safetensors, tokenizer.json...) in
// place of the random weights, scripted by the same filter over its own
// tokenizer's words and special ids; the folder is only read;
// --diarizer: the public checkpoints the program downloads by default, or
// the TorchScript model folders (most frames speech); --log: the program's
// log lines on standard error.
//
// Prints the real-time factor (processing seconds per second of audio), the
// time of each stage as the state's published changes show it, the summed
// prediction time, the wall time predictions cover and the share outside
// them, the peak resident memory and the transcription's work as counted
// (windows encoded, decodings, decoder steps, the other decoder predictions).
// Then the stages' floors measured in the same run after the processing: a
// checkpoint window alone with as many decoder predictions as a window of the
// processing took, times the windows encoded, and the diarizer alone on the
// same file (the time its predictions cover), with the goals met or not.

#include "bench/Quarlek/CheckpointWindow.h"
#include "bench/Quarlek/RecogniserModels.h"
#include "bench/Support/MachineLimits.h"
#include "bench/Support/PeakMemory.h"
#include "bench/Support/PredictionSpans.h"
#include "bench/Support/ScratchFolders.h"
#include "bench/Support/Timing.h"
#include "bench/VondrelMac/GeneratedMeeting.h"
#include "bench/VondrelMac/NotesStandIn.h"
#include "bench/VondrelMac/ProcessingArguments.h"
#include "bench/VondrelMac/ProcessingTimeline.h"
#include "bench/VondrelMac/ScriptedWindowFilter.h"
#include "bench/VondrelMac/TranscriptionCounts.h"

#include "Platform/Concurrency/AvailableProcessors.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/DSP/Blas.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Log/Logging.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/ModelWaitPolicy.h"
#include "Platform/ML/Whisper/WhisperCheckpoint.h"
#include "Platform/ML/PredictionObserver.h"
#include "Platform/Values/NumberText.h"
#include "Platform/Net/Testing/LoopbackServer.h"
#include "Platform/Secrets/InMemoryKeyStore.h"
#include "Quarlek/Engine/Quarlek.h"
#include "Quarlek/TextDecoder/TextDecoding.h"
#include "VondrelCore/Onboarding/AISummaryModel.h"
#include "VondrelCore/Onboarding/RecordingMode.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Retrieval/BertTextEmbedder.h"
#include "VondrelCore/Retrieval/EmbeddingService.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelCore/Whisper/QuarlekEngine.h"
#include "VondrelMac/Records/LearnedSpeaker.h"
#include "VondrelMac/State/AppStateAreas.h"
#include "VondrelMac/App/ProgramEnvironment.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerCheckpoints.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerConfig.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerManager.h"

#include <QApplication>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace vondrel;
namespace fs = std::filesystem;
using ::bench::Clock;
using namespace vondrel::bench;

namespace {

// What the engines the program made did: their windows, decodings and steps.
TranscriptionCounters transcriptionCounters;

// Seconds the embedding model took to load, part of the indexing stage.
std::atomic<double> embeddingLoadSeconds{0};

// Its encodings count as predictions: the runner is not a compiled model,
// so the prediction observer does not see it.
class TimedEmbedder : public TextEmbedder {
public:
    explicit TimedEmbedder(std::shared_ptr<const TextEmbedder> inner)
        : inner_(std::move(inner))
    {
    }
    std::vector<float> encode(std::string_view text, int maxTokens) const override
    {
        const auto start = Clock::now();
        auto vector = inner_->encode(text, maxTokens);
        ::bench::PredictionSpans::record(start, Clock::now());
        return vector;
    }

private:
    std::shared_ptr<const TextEmbedder> inner_;
};

// The real clock, except that a wait of a minute or more lasts until it is
// cancelled: the diarization's timeout never fires, so a slow diarization is
// timed whole rather than replaced by basic labels.
class NoTimeoutClock : public platform::Clock {
public:
    Instant now() const override { return system_->now(); }
    std::chrono::system_clock::time_point wallNow() const override { return system_->wallNow(); }
    void sleepUntil(Instant deadline) override
    {
        if (deadline - now() < std::chrono::minutes(1))
            return system_->sleepUntil(deadline);
        for (;;)
            system_->sleepFor(std::chrono::hours(1));
    }

private:
    std::shared_ptr<platform::Clock> system_ = platform::Clock::system();
};

// The program's own services but for the recogniser's model folder, the
// embedding model's and a clock without the diarization timeout; keys,
// settings and folders in the scratch folder.
AppStateEnvironment benchEnvironment(const fs::path& scratch, const fs::path& recogniser, const fs::path& embedding,
    std::optional<int64_t> scriptedWords)
{
    auto settings = std::make_shared<SettingsStore>(scratch / "settings.conf");
    settings->setString("vondrel.recordingsStoragePath", (scratch / "Recordings").string());
    AppStateEnvironment environment;
    environment.settings = settings;
    environment.keyStore = std::make_shared<platform::InMemoryKeyStore>();
    environment.keyOptions.environment = [](const char* name) -> std::optional<std::string> {
        return std::string(name) == "ANTHROPIC_API_KEY" ? std::optional<std::string>("sk-ant-api03-bench") : std::nullopt;
    };
    environment.keyOptions.supportFolder = scratch / "support";
    environment.accountFullName = [] { return std::string("Dana Scully"); };
    environment.clock = std::make_shared<NoTimeoutClock>();
    environment.makeTranscriptionEngine = [recogniser, scriptedWords] {
        return std::make_shared<QuarlekEngine>([recogniser, scriptedWords](const std::string&) {
            auto engine = quarlek::Quarlek::create(quarlek::QuarlekConfig{
                .modelFolder = recogniser.string(), .verbose = true, .logLevel = quarlek::Logging::Level::info, .download = false});
            if (scriptedWords) {
                if (!engine->audioEncoder() || !engine->tokenizer())
                    throw std::runtime_error("the recogniser has no encoder to count or no tokenizer to script");
                const auto& tokenizer = *engine->tokenizer();
                auto words = scriptedWordTokens(tokenizer, kWordCount);
                std::printf("Scripted recogniser: %zu word tokens, ids %lld to %lld, end of text %lld\n", words.size(),
                    static_cast<long long>(words.front()), static_cast<long long>(words.back()),
                    static_cast<long long>(tokenizer.specialTokens().endToken));
                const auto filter = std::make_shared<vondrel::bench::ScriptedWindowFilter>(
                    tokenizer.specialTokens(), std::move(words), *scriptedWords);
                const auto encoder = std::make_shared<CountedEncoder>(engine->audioEncoder());
                engine->setAudioEncoder(encoder);
                engine->textDecoder()->setLogitsFilters(quarlek::LogitsFilterList{filter});
                transcriptionCounters.add(filter, encoder);
            }
            return engine;
        });
    };
    environment.makeEmbeddingService = [embedding](const std::string&) {
        EmbeddingService::Options options;
        options.loader = [](const fs::path& folder) {
            const auto start = Clock::now();
            auto model = loadBertTextEmbedder(folder);
            embeddingLoadSeconds = ::bench::secondsSince(start);
            return std::make_shared<TimedEmbedder>(std::move(model));
        };
        return std::make_shared<EmbeddingService>(embedding.string(), options);
    };
    environment.retrievalIndexing = true;
    environment.retrievalFolder = scratch / "support";
    environment.liveTemporaryFolder = scratch / "live";
    environment.networkLogFile = scratch / "support" / "NetworkActivityLog.store";
    fs::create_directories(scratch / "live");
    return programEnvironment(std::move(environment));
}

// The transcription's work as counted in the run: the decoder predictions a
// window takes, besides its encoder and window start, are its decoding's
// steps and any others (the language detection before each decoding).
struct TranscriptionWork {
    TranscriptionCounts counts;
    int64_t predictions = 0;
    double beforeFirstPrediction = 0; // from the transcription's start: the audio's conversion
    int64_t otherDecoderPredictions() const { return predictions - 2 * counts.windows - counts.steps; }
    int64_t decoderPredictionsPerWindow() const
    {
        return counts.windows > 0 ? (counts.steps + otherDecoderPredictions() + counts.windows / 2) / counts.windows : 0;
    }
};

TranscriptionWork transcriptionWork(const Timeline& timeline, const std::vector<::bench::PredictionSpans::Span>& spans)
{
    TranscriptionWork work{transcriptionCounters.totals()};
    if (!timeline.has("transcribing") || !timeline.has("identifying speakers"))
        return work;
    const auto from = timeline.at("transcribing"), to = timeline.at("identifying speakers");
    work.predictions = static_cast<int64_t>(::bench::PredictionSpans::totals(spans, from, to).count);
    std::optional<::bench::Clock::time_point> first;
    for (const auto& span : spans)
        if (span.first >= from && span.first < to && (!first || span.first < *first))
            first = span.first;
    if (first)
        work.beforeFirstPrediction = std::chrono::duration<double>(*first - from).count();
    return work;
}

void printTranscriptionWork(const TranscriptionWork& work)
{
    const auto& c = work.counts;
    std::printf("\nTranscription's work: %lld windows encoded, %lld decodings (%lld fallback re-decodes), %lld decoder steps "
                "in them, %lld other decoder predictions (language detection), %lld predictions in all: %lld decoder "
                "predictions a window; the first prediction %.2f s after the transcription started (the audio's conversion)\n",
        static_cast<long long>(c.windows), static_cast<long long>(c.attempts), static_cast<long long>(c.fallbacks()),
        static_cast<long long>(c.steps), static_cast<long long>(work.otherDecoderPredictions()),
        static_cast<long long>(work.predictions), static_cast<long long>(work.decoderPredictionsPerWindow()),
        work.beforeFirstPrediction);
}

// The stages' floors, measured alone after the processing in the same run,
// against the processing's own figures, with the goals. The transcription's
// floor is a checkpoint window with as many decoder predictions as the
// processing's windows took, times the windows it encoded.
void printFloors(const Timeline& timeline, const TranscriptionWork& work, const fs::path& recogniser, const fs::path& recording,
    double audio, double toNotes, long peak, int64_t tokens)
{
    const auto verdict = [](bool met) { return met ? "met" : "not met"; };
    const int64_t windows = work.counts.windows;
    const int64_t steps = work.decoderPredictionsPerWindow();
    const auto model = platform::WhisperCheckpoint::load(recogniser);
    const auto samples = ::bench::recogniser::testAudio().toVector<float>();
    const auto window = ::bench::recogniser::medianCheckpointWindow(*model, samples, steps, 3);
    const auto wordsAlone = ::bench::recogniser::medianCheckpointWindow(*model, samples, tokens, 3);
    const double transcriptionFloor = window.seconds * static_cast<double>(windows);

    zerrant::OfflineDiarizerManager diarizer(zerrant::OfflineDiarizerConfig::defaultConfig());
    diarizer.prepareModels();
    ::bench::PredictionSpans::shared().take();
    platform::setPredictionObserver(&::bench::PredictionSpans::record);
    const auto started = Clock::now();
    diarizer.process(recording);
    const double diarizerAlone = ::bench::secondsSince(started);
    platform::setPredictionObserver(nullptr);
    const auto predictions = ::bench::PredictionSpans::shared().takeTotals();
    const double diarizationFloor = predictions.covered;

    const double transcription = timeline.seconds("recogniser set-up", "identifying speakers");
    const double diarization = timeline.seconds("identifying speakers", "transcript stored");
    const double floors = transcriptionFloor + diarizationFloor;
    std::printf("\nFloors, measured alone after the processing (threads as the program sets them):\n");
    std::printf("  transcription: a checkpoint window with the processing's %lld decoder predictions %.3f s (of it mel and "
                "encoder %.3f s) x %lld windows encoded = %.1f s; inside the processing %.1f s (%.2f x); a window with %lld "
                "steps alone %.3f s\n",
        static_cast<long long>(steps), window.seconds, window.encoding, static_cast<long long>(windows), transcriptionFloor,
        transcription, transcription / transcriptionFloor, static_cast<long long>(tokens), wordsAlone.seconds);
    std::printf("  diarization: the diarizer alone on the same file %.1f s, its predictions cover %.1f s (%zu predictions, "
                "%.1f s summed); inside the processing %.1f s (%.2f x)\n",
        diarizerAlone, diarizationFloor, predictions.count, predictions.summed, diarization, diarization / diarizationFloor);
    std::printf("\nGoals:\n");
    std::printf("  to notes stored %.1f s, %.2f x the floors' sum %.1f s (goal 1.1 x: %s)\n", toNotes, toNotes / floors, floors,
        verdict(toNotes <= 1.1 * floors));
    std::printf("  to notes stored %.4f x real time (goal 0.08: %s)\n", toNotes / audio, verdict(toNotes / audio <= 0.08));
    std::printf("  diarization inside the processing %.2f x its floor (goal 1.1 x: %s)\n", diarization / diarizationFloor,
        verdict(diarization <= 1.1 * diarizationFloor));
    std::printf("  peak memory %.0f MB (goal under 1500 MB: %s)\n", peak / 1e6, verdict(peak < 1500e6));
}

// Each stage's wall time, the prediction time inside it and the share of it
// no prediction covers.
void printStages(const Timeline& timeline, const std::vector<::bench::PredictionSpans::Span>& spans)
{
    struct Stage {
        const char* name;
        const char* from;
        const char* to;
    };
    const std::vector<Stage> stages{{"transcription", "recogniser set-up", "identifying speakers"},
        {"  of it model load", "recogniser set-up", "transcribing"}, {"diarization", "identifying speakers", "transcript stored"}, {"  of it model load", "speaker models", "diarizing"},
        {"naming, index start", "transcript stored", "status cleared"}, {"save and hand-over", "status cleared", "title asked"},
        {"title", "title asked", "title stored"}, {"  title shown", "title stored", "title shown"},
        {"notes", "notes asked", "notes stored"}, {"indexing (beside)", "status cleared", "index saved"}};
    std::printf("\n%-22s %9s %9s %9s %9s\n", "stage", "wall s", "pred s", "covered", "outside");
    for (const auto& stage : stages) {
        if (!timeline.has(stage.from) || !timeline.has(stage.to))
            continue;
        const double seconds = timeline.seconds(stage.from, stage.to);
        const auto inside = ::bench::PredictionSpans::totals(spans, timeline.at(stage.from), timeline.at(stage.to));
        std::printf("%-22s %9.2f %9.2f %9.2f %8.1f%%\n", stage.name, seconds, inside.summed, inside.covered,
            seconds > 0 ? 100 * (1 - inside.covered / seconds) : 0.0);
    }
}


} // namespace

using processing_benchmark::Arguments;
using processing_benchmark::compareLengths;
using processing_benchmark::kPeakLine;
using processing_benchmark::parse;

int main(int argc, char** argv)
{
    const auto arguments = parse(argc, argv);
    if (!arguments) {
        std::fprintf(stderr,
            "usage: %s <models directory> [--minutes 60|30,120] [--voices 3] [--recogniser checkpoint|torchscript] "
            "[--recogniser-folder <downloaded checkpoint>] [--diarizer checkpoint|torchscript] [--tokens 64] "
            "[--no-floors] [--no-limits] [--log]\n",
            argv[0]);
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (arguments->lengths.size() > 1)
        return compareLengths(argv, *arguments);
    // As the program starts: its models' idle threads sleep at once.
    platform::restartWithModelWaitPolicy(argv);
    // The thread counts the program sets before its first model, so that the
    // limits are measured at the counts the run uses.
    platform::configureModelThreads();
    if (arguments->limits) {
        std::vector<int> counts{1};
        for (const int threads : {4, 8, platform::modelThreadCount()})
            if (threads <= platform::availableProcessors())
                counts.push_back(threads);
        ::bench::printMachineLimits(counts);
    }
    platform::TemporaryFolder scratch("vondrel-processing-bench-");
    // The program's folders live in the scratch folder: the diarizer finds
    // its models under the application support folder there.
    vondrel::bench::useScratchFolders(scratch.path());
    QApplication application(argc, argv);
    // The program's own log lines, for a look at what a run does.
    std::optional<platform::ScopedLogSink> log;
    if (arguments->log)
        log.emplace([](const platform::LogRecord& record) { std::fprintf(stderr, "%s\n", platform::Logging::formatLine(record).c_str()); });

    try {
        const fs::path models = fs::absolute(arguments->models);
        if (arguments->diarizerCheckpoint) {
            // Where a download of the public checkpoints puts them.
            const fs::path repository = zerrant::OfflineDiarizerCheckpoints::localFolder();
            fs::create_directories(repository);
            for (const char* entry : {"segmentation", "embedding", "plda", "config.yaml"})
                fs::create_symlink(models / "diarizer-repository" / entry, repository / entry);
        } else {
            const fs::path diarizerModels = scratch / "data" / "ZerrantAudio" / "Models";
            fs::create_directories(diarizerModels);
            fs::create_directory_symlink(models / "speaker-diarization", diarizerModels / "speaker-diarization");
        }
        const fs::path recogniser = scratch / "recogniser";
        fs::create_directories(recogniser);
        if (arguments->recogniserFolder) {
            // Every file of the download, its own tokenizer among them, linked
            // into a folder of the run's: nothing is ever written into the
            // download itself.
            const fs::path& download = *arguments->recogniserFolder;
            for (const char* file : {"config.json", "model.safetensors", "tokenizer.json"})
                if (!fs::is_regular_file(download / file))
                    throw std::runtime_error(download.string() + " holds no " + file + ": not a downloaded checkpoint");
            for (const auto& entry : fs::directory_iterator(download))
                if (entry.is_regular_file())
                    fs::create_symlink(entry.path(), recogniser / entry.path().filename());
        } else if (arguments->checkpoint) {
            for (const char* file : {"config.json", "generation_config.json", "model.safetensors"})
                fs::create_symlink(models / "recogniser-checkpoint" / "checkpoint" / file, recogniser / file);
        } else {
            for (const char* stage : {"MelSpectrogram.mlmodelc", "AudioEncoder.mlmodelc", "TextDecoder.mlmodelc"})
                fs::create_directory_symlink(models / "recogniser" / stage, recogniser / stage);
        }
        if (!arguments->recogniserFolder)
            platform::writeFileAtomically(recogniser / "tokenizer.json", recogniserTokenizerJson());
        const fs::path embedding = writeEmbeddingModel(scratch / "embedding");

        const auto anthropic = anthropicStandIn();
        AppState state(benchEnvironment(scratch.path(), recogniser, embedding,
            arguments->checkpoint ? std::optional<int64_t>(arguments->tokens) : std::nullopt));
        if (arguments->recogniserFolder)
            std::printf("Recogniser: downloaded checkpoint %s, its own tokenizer (float16 decoder weights)\n",
                arguments->recogniserFolder->c_str());
        else
            std::printf("Recogniser: %s\n", arguments->checkpoint ? "public-layout checkpoint, random weights (float16 decoder weights)" : "TorchScript folder");
        std::printf("Diarizer: %s\n", arguments->diarizerCheckpoint ? "public checkpoints (released sizes)" : "TorchScript folders");
        state.settings().setAISummaryModel(AISummaryModel::sonnet);
        // Two names seen in two recordings or more name the first speakers.
        state.library().setLearnedSpeakers({{"Ana", 3, std::chrono::system_clock::now()}, {"Bo", 2, std::chrono::system_clock::now()}});

        const fs::path file = scratch / "Recordings" / "meeting.wav";
        fs::create_directories(file.parent_path());
        auto started = Clock::now();
        writeMeeting(file, arguments->minutes, arguments->voices);
        std::printf("Generated %g min of %d voices (48 kHz mono float WAV, %.0f MB) in %.1f s\n", arguments->minutes,
            arguments->voices, static_cast<double>(fs::file_size(file)) / 1e6, ::bench::secondsSince(started));

        // The entry as the recording's start makes it.
        const auto id = platform::Uuid::random();
        state.library().setAllRecordings({RecordingDisplay{id, "Recording 9:05 AM", RecordingSource::iosMic, "9:05 AM", "Recording…",
            "Live", {"M"}, std::chrono::system_clock::now()}});
        state.library().setRecordingURLByDisplay({{id, file}});
        state.library().save();
        state.library().finishSavingLibrary();

        const std::string wait = platform::modelWaitPolicyInEffect();
        std::printf("Model threads (the program's defaults): %d intra-op, %d BLAS; cores allowed: %d; OMP_WAIT_POLICY=%s\n", platform::modelThreadCount(),
            platform::blas::threadCount(), platform::availableProcessors(), wait.empty() ? "(runtime default)" : wait.c_str());
        std::printf("BLAS: %s\n", platform::blas::libraryDescription().c_str());
        std::printf("Load average at start: %s\n", ::bench::loadAverage().c_str());
        Timeline timeline;
        watch(state, timeline, id);
        const fs::path chunks = scratch / "support" / "chunks.json";
        QTimer indexWatch;
        QObject::connect(&indexWatch, &QTimer::timeout, [&] {
            if (fs::exists(chunks))
                timeline.mark("index saved");
        });
        indexWatch.start(5);

        platform::setPredictionObserver(&::bench::PredictionSpans::record);
        ::malloc_trim(0);
        const long residentBefore = vondrel::bench::statusBytes("VmRSS:");
        vondrel::bench::resetPeakMemory();
        std::printf("\nSteps, in seconds after the stop:\n");
        started = Clock::now();
        timeline.mark("stopped");
        // What the stop does once the capture has ended.
        state.processing().finalizeRecordingEntry(id, file);
        state.processing().processRecording(id, file, RecordingMode::saveRecording);
        if (!state.waitForBackgroundWork(std::chrono::hours(4)))
            throw std::runtime_error("the processing did not end within four hours");
        application.processEvents();
        const double wall = ::bench::secondsSince(started);
        const long peak = timeline.peak();
        platform::setPredictionObserver(nullptr);
        const auto spans = ::bench::PredictionSpans::shared().take();
        indexWatch.stop();
        if (fs::exists(chunks))
            timeline.mark("index saved");

        const double audio = arguments->minutes * 60;
        const auto& turns = state.library().transcriptByRecording().at(id);
        std::set<int64_t> speakers;
        for (const auto& turn : turns)
            speakers.insert(turn.speakerLocalID);
        std::printf("\n%g min: %zu turns, %zu speakers, title \"%s\", notes %s, alert: %s\n", arguments->minutes, turns.size(),
            speakers.size(), state.library().allRecordings().front().title.c_str(), state.library().notesByRecording().contains(id) ? "stored" : "missing",
            state.sheets().alertMessage() ? state.sheets().alertMessage()->c_str() : "none");
        std::printf("Load average at end: %s\n", ::bench::loadAverage().c_str());
        const std::string last = timeline.has("notes stored") ? "notes stored" : "notes ended";
        const double toNotes = timeline.seconds("stopped", last);
        std::printf("Real-time factor %.4f (%.1f s for %.0f s of audio; to notes stored %.1f s, RTF %.4f)\n", wall / audio, wall,
            audio, toNotes, toNotes / audio);
        printStages(timeline, spans);
        std::printf("(the indexing stage includes %.2f s of loading the embedding model)\n", embeddingLoadSeconds.load());
        const auto all = ::bench::PredictionSpans::totals(spans);
        std::printf("\nPredictions: %zu calls, %.1f s summed, covering %.1f s of the %.1f s run; share outside predictions %.1f%%\n",
            all.count, all.summed, all.covered, wall, 100 * (1 - all.covered / wall));
        std::printf("Resident memory: %.0f MB before, peak %.0f MB (+%.0f MB)\n", residentBefore / 1e6, peak / 1e6,
            (peak - residentBefore) / 1e6);
        std::printf("Peak resident memory from each step to the next:\n");
        for (const auto& [step, bytes] : timeline.peaks())
            if (bytes > 0)
                std::printf("  %-22s %6.0f MB\n", step.c_str(), bytes / 1e6);
        std::printf("%s%ld (before %ld)\n", kPeakLine, peak, residentBefore);
        std::printf("Title and notes requests: %zu\n", anthropic->requestCount());
        const auto work = transcriptionWork(timeline, spans);
        if (arguments->checkpoint)
            printTranscriptionWork(work);
        if (!arguments->floors)
            std::printf("(floors: not measured)\n");
        else if (arguments->checkpoint)
            printFloors(timeline, work, recogniser, file, audio, toNotes, peak, arguments->tokens);
        else
            std::printf("(floors: with the checkpoint recogniser only)\n");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
