// The search overlay's cost per keystroke: on a generated library (by default
// 1 000 meetings of 900 transcript turns each, with typed and generated
// notes, about 60 MB of text), a query typed a letter at a time, each prefix
// searched through the application state (LibraryArea::search) and through
// the overlay's list model, against a floor from the same run: one memmem
// pass over the same texts already lower-cased, stopping where the search
// stops (a recording's first matching turn). Also prints what the first
// search after a change to the library costs. The query occurs in the last
// meeting's notes only, so long prefixes scan every text.
//
//   search_benchmark [meetings [turns per meeting]]      (default: 1000 900)

#include "bench/Support/ScratchFolders.h"
#include "bench/Support/Timing.h"

#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Secrets/InMemoryKeyStore.h"
#include "Platform/Text/TextCase.h"
#include "VondrelCore/Records/NotesContent.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelMac/App/ProgramEnvironment.h"
#include "VondrelMac/Knowledge/SearchResultListModel.h"
#include "VondrelMac/Records/SearchResult.h"
#include "VondrelMac/State/AppStateAreas.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace vondrel;
using ::bench::Clock;
using ::bench::secondsSince;
using ::bench::timeCalls;
using platform::Uuid;
namespace fs = std::filesystem;

namespace {

const char* const words[] = {"the", "Budget", "we", "agreed", "Next", "week", "Roadmap", "customer", "launch",
    "Review", "numbers", "team", "hiring", "Design", "ship", "Friday", "quarter", "sales", "Café", "über", "metrics",
    "deadline", "okay", "so", "and", "Then", "follow", "up", "with", "Legal"};

std::string sentence(std::mt19937& random, size_t length)
{
    std::uniform_int_distribution<size_t> pick(0, std::size(words) - 1);
    std::string text;
    while (text.size() < length) {
        if (!text.empty())
            text += ' ';
        text += words[pick(random)];
    }
    return text + ".";
}

// The search's walk over lower-cased copies: title, turns up to the first
// hit, notes; what the search must at least do.
struct LoweredMeeting {
    std::string title;
    std::vector<std::string> turns;
    std::string notes;
};

size_t floorPass(const std::vector<LoweredMeeting>& meetings, const std::string& query)
{
    const auto holds = [&](const std::string& text) {
        return ::memmem(text.data(), text.size(), query.data(), query.size()) != nullptr;
    };
    size_t hits = 0;
    for (const auto& meeting : meetings) {
        hits += holds(meeting.title);
        for (const auto& turn : meeting.turns)
            if (holds(turn)) {
                ++hits;
                break;
            }
        hits += holds(meeting.notes);
    }
    return hits;
}

} // namespace

int main(int argc, char** argv)
{
    const size_t meetings = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
    const size_t turnsPerMeeting = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 900;
    if (meetings < 1 || turnsPerMeeting < 1) {
        std::fprintf(stderr, "usage: %s [meetings [turns per meeting]]\n", argv[0]);
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    platform::TemporaryFolder scratch("vondrel-search-bench-");
    vondrel::bench::useScratchFolders(scratch.path());
    QApplication application(argc, argv);

    fs::create_directories(scratch / "Recordings");
    AppStateEnvironment environment;
    environment.settings = std::make_shared<SettingsStore>(scratch / "settings.conf");
    environment.settings->setString("vondrel.recordingsStoragePath", (scratch / "Recordings").string());
    environment.keyStore = std::make_shared<platform::InMemoryKeyStore>();
    environment.keyOptions.environment = [](const char*) -> std::optional<std::string> { return std::nullopt; };
    environment.keyOptions.supportFolder = scratch / "support";
    environment.accountFullName = [] { return std::string("Dana Scully"); };
    environment.liveTemporaryFolder = scratch / "live";
    environment.networkLogFile = scratch / "support" / "NetworkActivityLog.store";
    AppState state(programEnvironment(std::move(environment)));

    // The library.
    const std::string query = "Migration plan";
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> turnLength(30, 90);
    std::vector<RecordingDisplay> recordings;
    std::map<Uuid, std::vector<TranscriptTurn>> transcripts;
    std::map<Uuid, NotesContent> notes;
    size_t bytes = 0;
    const auto date = std::chrono::system_clock::now();
    for (size_t m = 0; m < meetings; ++m) {
        const Uuid id = Uuid::random();
        recordings.push_back({id, "Weekly " + sentence(random, 20), RecordingSource::macSystem, "9:05 AM", "45m 0s",
            std::nullopt, {}, date});
        auto& turns = transcripts[id];
        for (size_t t = 0; t < turnsPerMeeting; ++t) {
            turns.push_back({Uuid::random(), TranscriptTurn::speakerLabelFor(int64_t(t % 3)), int64_t(t % 3),
                TranscriptTurn::timestampFor(double(t) * 3), double(t) * 3, sentence(random, turnLength(random)), false});
            bytes += turns.back().text.size();
        }
        NotesContent content{sentence(random, 400), sentence(random, 2000), std::nullopt};
        if (m + 1 == meetings)
            content.typed += " " + query + ".";
        bytes += recordings.back().title.size() + content.typed.size() + content.enhanced->size();
        notes[id] = std::move(content);
    }
    auto start = Clock::now();
    state.library().setAllRecordings(recordings);
    state.library().setTranscriptByRecording(transcripts);
    state.library().setNotesByRecording(notes);
    std::printf("library: %zu meetings x %zu turns, %.1f MB of text, set in %.2f s (load %s)\n", meetings,
        turnsPerMeeting, double(bytes) / 1e6, secondsSince(start), ::bench::loadAverage().c_str());

    // The floor's lower-cased copies, made once.
    std::vector<LoweredMeeting> lowered;
    for (const auto& recording : recordings) {
        LoweredMeeting meeting{platform::lowercased(recording.title), {}, {}};
        for (const auto& turn : transcripts[recording.id])
            meeting.turns.push_back(platform::lowercased(turn.text));
        const auto& content = notes[recording.id];
        meeting.notes = platform::lowercased(content.typed + " " + content.enhanced.value_or(""));
        lowered.push_back(std::move(meeting));
    }

    // The first search after a change pays for whatever the search keeps.
    auto changed = state.library().transcriptByRecording();
    changed.begin()->second.front().text += " edited";
    state.library().setTranscriptByRecording(std::move(changed));
    start = Clock::now();
    state.library().search("zzz");
    std::printf("first search after a transcript change: %.1f ms\n", secondsSince(start) * 1000);

    SearchResultListModel& overlay = *state.knowledge().searchResultList();
    std::printf("%-16s %6s %12s %12s %12s %8s\n", "typed", "hits", "search ms", "keystroke ms", "floor ms", "ratio");
    double worst = 0;
    for (size_t typed = 1; typed <= query.size(); ++typed) {
        const std::string prefix = query.substr(0, typed);
        if (prefix.back() == ' ')
            continue;
        size_t hits = 0;
        const auto search = timeCalls(5, [&] { hits = state.library().search(prefix).size(); });
        // The overlay's keystroke: from the previous prefix's hits to these.
        std::vector<double> keystrokes;
        for (int round = 0; round < 5; ++round) {
            overlay.setQuery(QString::fromStdString(query.substr(0, typed - 1)));
            const auto keystroke = Clock::now();
            overlay.setQuery(QString::fromStdString(prefix));
            keystrokes.push_back(secondsSince(keystroke));
        }
        std::sort(keystrokes.begin(), keystrokes.end());
        const double model = keystrokes[keystrokes.size() / 2];
        const std::string loweredPrefix = platform::lowercased(prefix);
        size_t floorHits = 0;
        const auto floor = timeCalls(5, [&] { floorHits = floorPass(lowered, loweredPrefix); });
        if (floorHits != hits)
            std::printf("  (the floor found %zu hits, the search %zu)\n", floorHits, hits);
        const double ratio = search.median / floor.median;
        worst = std::max(worst, ratio);
        std::printf("%-16s %6zu %12.2f %12.2f %12.2f %8.1f\n", ("\"" + prefix + "\"").c_str(), hits,
            search.median * 1000, model * 1000, floor.median * 1000, ratio);
    }
    std::printf("worst search / floor: %.1fx (target: within 5x)\n", worst);
    return 0;
}
