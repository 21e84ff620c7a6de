#include "Platform/Files/AtomicFile.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Values/JsonError.h"
#include "VondrelMac/Library/LibraryEncoder.h"
#include "VondrelMac/Library/LibraryFile.h"
#include "VondrelMac/tests/Library/RandomLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace vondrel;
using platform::Uuid;
using vondrel::testsupport::RandomLibrary;
namespace fs = std::filesystem;

namespace {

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
