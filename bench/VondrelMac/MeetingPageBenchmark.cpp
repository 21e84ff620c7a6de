// One keystroke in a meeting's notes, through the application state: from
// LibraryArea::updateTypedNotes to the published change and the meeting
// page model's re-read, on generated libraries of 100, 500 and 2 000
// meetings against the floor of the same keystroke on a library of one
// meeting, measured in the same run. Prints the median and 90th percentile
// per size and the median's ratio to the floor (target: within 2 x at
// 2 000 meetings), and beside it the same keystroke made by replacing the
// whole notes part, as the library did before it changed one entry.
// Run it pinned to quiet cores (taskset).
//
//   meeting_page_benchmark [keystrokes [meetings...]]   (default: 400, 100 500 2000)

#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Secrets/InMemoryKeyStore.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelMac/App/ProgramEnvironment.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/MeetingPage/MeetingPageModel.h"
#include "VondrelMac/State/AppStateAreas.h"

#include "../Support/ScratchFolders.h"
#include "GeneratedLibrary.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace vondrel;
namespace fs = std::filesystem;

namespace {

struct Figures {
    double median = 0;
    double p90 = 0;
    // The keystroke as a replacement of the whole notes part.
    double wholePartMedian = 0;
};

double medianOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The state over a library of `meetings` generated meetings; `keystrokes`
// characters typed into the middle meeting's notes, each timed until the
// page model has read the new text.
Figures typeInto(const fs::path& scratch, int meetings, int keystrokes)
{
    const fs::path folder = scratch / ("library-" + std::to_string(meetings));
    fs::create_directories(folder / "Recordings");
    fs::create_directories(folder / "live");
    AppStateEnvironment environment;
    environment.settings = std::make_shared<SettingsStore>(folder / "settings.conf");
    environment.settings->setString("vondrel.recordingsStoragePath", (folder / "Recordings").string());
    environment.keyStore = std::make_shared<platform::InMemoryKeyStore>();
    environment.keyOptions.environment = [](const char*) -> std::optional<std::string> { return std::nullopt; };
    environment.keyOptions.supportFolder = folder / "support";
    environment.accountFullName = [] { return std::string("Dana Scully"); };
    environment.retrievalFolder = folder / "support";
    environment.liveTemporaryFolder = folder / "live";
    environment.networkLogFile = folder / "support" / "NetworkActivityLog.store";
    AppState state(programEnvironment(std::move(environment)));

    LibraryContents generated = bench::generatedLibrary(meetings, folder / "Recordings");
    LibraryArea& library = state.library();
    const platform::Uuid id = generated.recordings[generated.recordings.size() / 2].id;
    library.setAllRecordings(std::move(generated.recordings));
    library.setNotesByRecording(std::move(generated.notes));
    library.setTranscriptByRecording(std::move(generated.transcripts));
    library.setSpeakerNamesByRecording(std::move(generated.speakerNames));

    MeetingPageModel model;
    model.setLibrary(&library);
    model.setProcessing(&state.processing());
    model.setKnowledge(&state.knowledge());
    model.setAI(&state.ai());
    model.setRecordingID(QString::fromStdString(id.toString()));

    std::string typed = library.notesByRecording().at(id).typed;
    const auto type = [&](auto&& keystroke) {
        std::vector<double> times;
        times.reserve(keystrokes);
        for (int k = 0; k < keystrokes; ++k) {
            typed += static_cast<char>('a' + k % 26);
            const auto start = std::chrono::steady_clock::now();
            keystroke();
            times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            if (model.typedNotes() != QString::fromStdString(typed)) {
                std::fprintf(stderr, "the model did not read keystroke %d\n", k);
                std::exit(1);
            }
        }
        return times;
    };
    auto times = type([&] { library.updateTypedNotes(typed, id); });
    const auto wholePart = type([&] {
        auto notes = library.notesByRecording();
        notes[id].typed = typed;
        library.setNotesByRecording(std::move(notes));
        library.scheduleNotesSave();
    });
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[times.size() * 9 / 10], medianOf(wholePart)};
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    platform::TemporaryFolder scratch("vondrel-meeting-page-bench-");
    vondrel::bench::useScratchFolders(scratch.path());
    QApplication application(argc, argv);

    const int keystrokes = argc > 1 ? std::atoi(argv[1]) : 400;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {100, 500, 2000};

    const Figures floor = typeInto(scratch.path(), 1, keystrokes);
    std::printf("one keystroke in the notes, %d keystrokes a library (microseconds)\n", keystrokes);
    std::printf("%10s %10s %10s %10s %18s %10s\n", "meetings", "median", "p90", "x floor", "whole part median",
        "x floor");
    const auto print = [&](int meetings, const Figures& figures) {
        std::printf("%10d %10.1f %10.1f %10.2f %18.1f %10.2f\n", meetings, figures.median, figures.p90,
            figures.median / floor.median, figures.wholePartMedian, figures.wholePartMedian / floor.wholePartMedian);
    };
    print(1, floor);
    for (const int meetings : sizes)
        print(meetings, typeInto(scratch.path(), meetings, keystrokes));
}
