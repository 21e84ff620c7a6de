#include "Platform/Files/AtomicFile.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Values/JsonError.h"
#include "VondrelMac/Library/LibraryEncoder.h"
#include "VondrelMac/Library/LibraryFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace vondrel;
using platform::Uuid;
namespace fs = std::filesystem;

namespace {

// Random libraries whose text needs every kind of escaping, whose dates and
// numbers have fractions or none, and whose audio paths lie inside the
// folder, outside it, or beside it under a name that shares its prefix.
class RandomLibrary {
public:
    RandomLibrary(uint32_t seed, fs::path folder)
        : random_(seed)
        , folder_(std::move(folder))
    {
    }

    std::string text(int maxLength = 24)
    {
        static const std::vector<std::string> kPieces = {"a", "Z", " ", "/", "\\", "\"", "\n", "\t", "\r", "\b", "\f",
            std::string(1, '\x01'), std::string(1, '\x1f'), "\x7f", "é", "日本", "😀", "</script>", "0", "-"};
        std::string result;
        const int length = pick(maxLength);
        for (int i = 0; i < length; ++i)
            result += kPieces[pick(static_cast<int>(kPieces.size()) - 1)];
        return result;
    }

    double number()
    {
        switch (pick(4)) {
        case 0: return static_cast<double>(pick(1000000)) - 500000;
        case 1: return std::ldexp(static_cast<double>(random_()), -pick(40));
        case 2: return -1e-7 * pick(1000);
        case 3: return 1e16 + pick(100);
        default: return 0.1 * pick(100);
        }
    }

    platform::Date date() { return platform::dateFromSecondsSinceReferenceDate(number()); }

    fs::path audioPath()
    {
        switch (pick(3)) {
        case 0: return folder_ / (text(6) + ".wav");
        case 1: return folder_ / "sub" / "dir" / "x.m4a";
        case 2: return fs::path(folder_.string() + "-sibling") / "y.wav";
        default: return "/elsewhere/" + text(4);
        }
    }

    std::optional<std::string> maybeText() { return pick(1) ? std::optional(text()) : std::nullopt; }

    TranscriptTurn turn()
    {
        const int64_t speaker = pick(6) - 2;
        return {Uuid::random(), text(), speaker, text(5), number(), text(60), pick(1) == 1};
    }

    template <typename Value, typename Make>
    SpeakerMap<Value> speakers(Make make)
    {
        SpeakerMap<Value> map;
        for (int i = pick(3); i > 0; --i)
            map[static_cast<int64_t>(random_()) - (int64_t(1) << 31)] = make();
        return map;
    }

    void addRecording(LibraryContents& library)
    {
        const Uuid id = Uuid::random();
        std::vector<std::string> initials;
        for (int i = pick(3); i > 0; --i)
            initials.push_back(text(2));
        library.recordings.push_back({id, text(), static_cast<RecordingSource>(pick(3)), text(8), text(8),
            maybeText(), initials, date()});
        if (pick(3))
            library.recordingURLs[id] = audioPath();
        if (pick(3))
            library.notes[id] = {text(200), maybeText(), maybeText()};
        if (pick(3)) {
            std::vector<TranscriptTurn> turns;
            for (int i = pick(8); i > 0; --i)
                turns.push_back(turn());
            library.transcripts[id] = turns;
        }
        if (pick(1))
            library.speakerNames[id] = speakers<std::string>([this] { return text(10); });
        if (library.speakerConfidence && pick(1))
            (*library.speakerConfidence)[id] = speakers<double>([this] { return number(); });
        if (library.folderAssignments && library.folders && !library.folders->empty() && pick(1))
            (*library.folderAssignments)[id] = (*library.folders)[pick(static_cast<int>(library.folders->size()) - 1)].id;
    }

    LibraryContents library()
    {
        LibraryContents library;
        if (pick(3))
            library.personalDictionary = PersonalDictionary{{text(8), text(8)}};
        if (pick(3))
            library.learnedSpeakers = std::vector<LearnedSpeaker>{{text(), pick(9), date()}};
        if (pick(3))
            library.recipes = std::vector<Recipe>{{Uuid::random(), text(), text(4), text(40), text(6), pick(1) == 1, date()}};
        if (pick(3))
            library.speakerConfidence.emplace();
        if (pick(3)) {
            library.folders.emplace();
            for (int i = pick(2); i > 0; --i)
                library.folders->push_back({Uuid::random(), text(), text(4), text(4), date()});
        }
        if (pick(3))
            library.folderAssignments.emplace();
        for (int i = pick(12); i > 0; --i)
            addRecording(library);
        return library;
    }

    // Changes one thing, as an edit of the program would.
    void edit(LibraryContents& library)
    {
        if (library.recordings.empty()) {
            addRecording(library);
            return;
        }
        const Uuid id = library.recordings[pick(static_cast<int>(library.recordings.size()) - 1)].id;
        switch (pick(6)) {
        case 0: library.notes[id].typed += text(); break;
        case 1: library.transcripts[id].push_back(turn()); break;
        case 2: library.speakerNames[id][pick(3)] = text(); break;
        case 3: library.recordingURLs[id] = audioPath(); break;
        case 4: addRecording(library); break;
        case 5:
            std::erase_if(library.recordings, [&](const RecordingDisplay& r) { return r.id == id; });
            library.notes.erase(id);
            library.transcripts.erase(id);
            break;
        default:
            if (library.personalDictionary)
                library.personalDictionary->terms.push_back(text(6));
            else
                library.personalDictionary = PersonalDictionary{{text(6)}};
        }
    }

    int pick(int max) { return static_cast<int>(random_() % static_cast<uint32_t>(max + 1)); }

private:
    std::mt19937 random_;
    fs::path folder_;
};

// A snapshot that shares every part of `before` that `after` left equal, as
// the library's own snapshots do.
LibrarySnapshot sharing(const LibrarySnapshot& before, const LibraryContents& after)
{
    LibrarySnapshot next = LibrarySnapshot::of(after);
    const auto keep = [](auto& part, const auto& previous) {
        if (part && previous && *part == *previous)
            part = previous;
    };
    keep(next.recordings, before.recordings);
    keep(next.recordingURLs, before.recordingURLs);
    keep(next.notes, before.notes);
    keep(next.transcripts, before.transcripts);
    keep(next.speakerNames, before.speakerNames);
    keep(next.personalDictionary, before.personalDictionary);
    keep(next.speakerConfidence, before.speakerConfidence);
    return next;
}

} // namespace

TEST(LibraryEncoder, WritesTheFullEncodersBytesForRandomLibraries)
{
    const fs::path folder = "/data/Recordings";
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        RandomLibrary random(seed, folder);
        const LibraryContents library = random.library();
        EXPECT_EQ(LibraryEncoder().encode(LibrarySnapshot::viewing(library), folder),
            LibraryFile::encode(library, folder))
            << "seed " << seed;
    }
}

TEST(LibraryEncoder, KeepsUnchangedEntriesAcrossEditsAndStillWritesTheFullEncodersBytes)
{
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        fs::path folder = "/data/Recordings";
        RandomLibrary random(seed, folder);
        LibraryContents library = random.library();
        LibraryEncoder encoder;
        LibrarySnapshot snapshot = LibrarySnapshot::of(library);
        for (int step = 0; step < 12; ++step) {
            ASSERT_EQ(encoder.encode(snapshot, folder), LibraryFile::encode(library, folder))
                << "seed " << seed << ", step " << step;
            random.edit(library);
            if (step == 6)
                folder = "/data"; // every stored audio path changes form
            snapshot = sharing(snapshot, library);
        }
    }
}

TEST(LibraryEncoder, AFailedEncodeKeepsNothingStale)
{
    const fs::path folder = "/data/Recordings";
    RandomLibrary random(7, folder);
    LibraryContents library = random.library();
    const Uuid id = Uuid::random();
    library.recordings.push_back({id, "t", RecordingSource::upload, "", "", {}, {}, {}});
    library.speakerConfidence = std::map<Uuid, SpeakerMap<double>>{{id, {{0, 0.5}}}};
    library.transcripts[id] = {random.turn(), random.turn()};
    LibraryEncoder encoder;
    LibrarySnapshot snapshot = LibrarySnapshot::of(library);
    encoder.encode(snapshot, folder);

    library.transcripts[id].push_back(random.turn());
    library.transcripts[id].back().startSec = NAN;
    snapshot = sharing(snapshot, library);
    EXPECT_THROW(encoder.encode(snapshot, folder), platform::JsonError);

    library.transcripts[id].back().startSec = 3;
    snapshot = sharing(snapshot, library);
    EXPECT_EQ(encoder.encode(snapshot, folder), LibraryFile::encode(library, folder));
}

TEST(LibraryEncoder, WritesTheFileItEncodes)
{
    platform::testsupport::TemporaryFolder folder;
    RandomLibrary random(3, folder.path());
    const LibraryContents library = random.library();
    LibraryEncoder().writeFile(LibrarySnapshot::viewing(library), folder.path() / "new");
    EXPECT_EQ(platform::readFile(LibraryFile::location(folder.path() / "new")),
        LibraryFile::encode(library, folder.path() / "new"));
}
