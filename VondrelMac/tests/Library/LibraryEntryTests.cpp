#include "VondrelMac/tests/State/AppStateFixture.h"

#include "VondrelMac/Library/Library.h"
#include "VondrelMac/Library/LibraryFile.h"
#include "VondrelMac/Library/LibraryWriter.h"

#include <condition_variable>
#include <mutex>

using namespace vondrel;
using platform::Uuid;
namespace fs = std::filesystem;

namespace {

// A library file write that waits until the test lets it go, holding the
// snapshot it was given meanwhile.
struct HeldEntryWrite {
    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    LibraryWriter::FileWrite write()
    {
        return [this](LibraryEncoder& encoder, const LibrarySnapshot& snapshot, const fs::path& folder) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [this] { return released; });
            }
            LibraryWriter::writeFile(encoder, snapshot, folder);
        };
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
};

} // namespace

using LibraryEntry = test::AppStateTest;

TEST_F(LibraryEntry, AnEntryEditChangesOnlyThatEntryAndNeverWhatASaveIsWriting)
{
    const fs::path recordings = folder / "Recordings";
    HeldEntryWrite held;
    Library library([&] { return recordings; }, clock, held.write());
    const auto a = test::recordingTitled("A");
    const auto b = test::recordingTitled("B");
    library.set(&LibrarySnapshot::recordings, {a, b});
    library.set(&LibrarySnapshot::notes, {{a.id, NotesContent{"a", std::string("ai"), std::string("ai")}}});
    const auto typeInto = [&](const Uuid& id, const std::string& text) {
        return library.changeEntry(&LibrarySnapshot::notes, id, [&](NotesContent& notes) { notes.typed = text; });
    };

    // Unchanged text changes nothing; a new entry has only the typed text.
    EXPECT_FALSE(typeInto(a.id, "a"));
    EXPECT_TRUE(typeInto(b.id, "b"));
    EXPECT_EQ(*library.parts().notes, (std::map<Uuid, NotesContent>{
        {a.id, {"a", std::string("ai"), std::string("ai")}}, {b.id, {"b", std::nullopt, std::nullopt}}}));

    // While a save holds the notes, an edit goes to a copy: the file gets
    // what was there when the save was asked for.
    const auto saving = library.parts().notes;
    library.save();
    EXPECT_TRUE(typeInto(a.id, "a, then more"));
    EXPECT_NE(library.parts().notes, saving);
    EXPECT_EQ(saving->at(a.id).typed, "a");
    held.release();
    library.finishSaving();
    EXPECT_EQ(LibraryFile::read(recordings)->notes.at(a.id).typed, "a");

    // Unshared again, the next edit changes the part where it is.
    const auto* before = library.parts().notes.get();
    EXPECT_TRUE(typeInto(a.id, "a, then more and more"));
    EXPECT_EQ(library.parts().notes.get(), before);
    EXPECT_EQ(library.parts().notes->at(a.id).typed, "a, then more and more");
    EXPECT_EQ(library.parts().notes->at(b.id).typed, "b");
    library.save();
    library.finishSaving();
    EXPECT_EQ(LibraryFile::read(recordings)->notes.at(a.id).typed, "a, then more and more");
}
