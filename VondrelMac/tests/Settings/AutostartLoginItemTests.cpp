/*
 * Checks the desktop entry that starts the program at log-in: what apply(true) writes, what
 * apply(false) removes and which entries count as present. The tests let an AutostartLoginItem
 * write into a temporary folder, then look at entryFile() through execArguments(), a small reader
 * of the Exec line, or ask isPresent() and isTurnedOffByDesktop(). An apply() result that converts
 * to true is a failure, so success is tested with the FALSE macros.
 */
#include "VondrelMac/Settings/AutostartLoginItem.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace vondrel;
namespace fs = std::filesystem;

namespace {

// The Exec line's arguments as a desktop reads them: the string escapes
// undone first, then the quoting, then the field codes.
std::vector<std::string> execArguments(const std::string& entry)
{
    std::istringstream lines(entry);
    std::string value;
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("Exec="))
            value = line.substr(5);
    // This pass has to come before the quoting: a literal backslash inside quotes takes four in
    // the file, which become two here and one in the next pass. A backslash that ends the value
    // has nothing to escape and stays.
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            unescaped += value[i];
            continue;
        }
        const char next = value[++i];
        unescaped += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
    }
    std::vector<std::string> arguments;
    std::string current;
    bool inQuotes = false, inArgument = false;
    for (size_t i = 0; i < unescaped.size(); ++i) {
        const char c = unescaped[i];
        if (inQuotes) {
            // Inside quotes a backslash escapes only these four characters; before any other it is
            // kept as text.
            if (c == '\\' && i + 1 < unescaped.size() && std::string_view("\"`$\\").find(unescaped[i + 1]) != std::string_view::npos)
                current += unescaped[++i];
            else if (c == '"')
                inQuotes = false;
            else
                current += c;
        } else if (c == ' ') {
            if (inArgument)
                arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            // Set for an opening quote too, so an empty pair of quotes still counts as an
            // argument, while a run of spaces adds none.
            inArgument = true;
            if (c == '"')
                inQuotes = true;
            else
                current += c;
        }
    }
    if (inArgument)
        arguments.push_back(current);
    // Field codes: "%%" is a "%"; any other ("%f", "%u"...) stands for the
    // files opened, none at log-in.
    for (auto& argument : arguments) {
        // A code is dropped together with its letter, so a path written with a bare %f would come
        // back as /opt//vondrel and fail the comparison.
        std::string expanded;
        for (size_t i = 0; i < argument.size(); ++i) {
            if (argument[i] != '%')
                expanded += argument[i];
            else if (++i < argument.size() && argument[i] == '%')
                expanded += '%';
        }
        argument = expanded;
    }
    return arguments;
}

} // namespace

TEST(AutostartLoginItem, TheProgramPathIsOneArgumentOfTheExecLine)
{
    platform::TemporaryFolder scratch;
    for (const std::string program : {"/opt/vondrel/bin/vondrel", "/opt/my apps/vondrel", "/opt/say \"hi\"/vondrel",
             "/opt/$HOME/vondrel", "/opt/100%/vondrel", "/opt/%f/vondrel", "/opt/back\\slash/vondrel",
             "/opt/`id`/it's; vondrel", "/opt/tab\there/vondrel"}) {
        const AutostartLoginItem item(scratch / "autostart", program);
        ASSERT_FALSE(item.apply(true)) << program;
        // Comparing with a one-element list catches a path that was split as well as one that was
        // changed.
        EXPECT_EQ(execArguments(platform::readFile(item.entryFile())), std::vector<std::string>{program});
    }
}

TEST(AutostartLoginItem, OffRemovesTheEntryAndOnRepairsAStaleOne)
{
    platform::TemporaryFolder scratch;
    const AutostartLoginItem moved(scratch / "autostart", "/old/place/vondrel");
    // Same folder as the item above and another program: both work on one entry file.
    const AutostartLoginItem item(scratch / "autostart", "/new/place/vondrel");
    ASSERT_FALSE(moved.apply(true));
    EXPECT_TRUE(item.isPresent()) << "an older program's entry is an entry too";
    ASSERT_FALSE(item.apply(true));
    EXPECT_EQ(execArguments(platform::readFile(item.entryFile())), std::vector<std::string>{"/new/place/vondrel"});
    EXPECT_FALSE(item.apply(false));
    EXPECT_FALSE(fs::exists(item.entryFile()));
    EXPECT_FALSE(item.apply(false)) << "no entry is what off asks for";
    EXPECT_FALSE(item.isPresent());
    fs::create_directories(item.entryFile() / "held");
    EXPECT_FALSE(item.isPresent()) << "a folder under the entry's name starts nothing";
    // The checks for unknown programs below expect nothing at this same path, so the folder has to
    // go first.
    fs::remove_all(item.entryFile());

    platform::writeFileAtomically(scratch / "blocked", "a file where the folder goes");
    // A regular file holds the folder's name, so the entry cannot be created and on reports a
    // failure. Off still succeeds, as there is no entry to remove.
    const AutostartLoginItem blocked(scratch / "blocked", "/new/place/vondrel");
    EXPECT_TRUE(blocked.apply(true));
    EXPECT_FALSE(blocked.apply(false));

    // On fails for an empty program and for a bare name without a folder, and leaves no entry
    // behind.
    for (const char* unknown : {"", "vondrel"}) {
        EXPECT_TRUE(AutostartLoginItem(scratch / "autostart", unknown).apply(true)) << unknown;
        EXPECT_FALSE(fs::exists(item.entryFile()));
    }
}

// The desktop's start-up settings switch an entry off by a key in its group;
// such an entry starts nothing, and switching on again writes it afresh.
TEST(AutostartLoginItem, AnEntryTheDesktopTurnedOffIsNoEntry)
{
    platform::TemporaryFolder scratch;
    const AutostartLoginItem item(scratch / "autostart", "/usr/bin/vondrel");
    struct Case {
        const char* name;
        // Takes the place of the switch line. Empty just drops that line, and the entry still
        // counts as on.
        std::string appended;
        bool turnedOff;
    };
    const Case cases[] = {
        {"hidden", "Hidden=true\n", true},
        {"not enabled, with a line end of another system", "X-GNOME-Autostart-enabled=false\r\n", true},
        {"hidden false", "Hidden=false\n", false},
        {"as written", "", false},
        {"in another group", "[Desktop Action Quit]\nHidden=true\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(item.apply(true));
        // What a desktop writes in place of the program's own switch line.
        std::string text = platform::readFile(item.entryFile());
        const std::string own = "X-GNOME-Autostart-enabled=true\n";
        // replace() throws when find() gives npos, so the test fails at once if the entry stops
        // carrying this exact line. In the last case the new group header lands here, which puts
        // the Hidden key after it in that group and not in the entry's own.
        text.replace(text.find(own), own.size(), c.appended);
        platform::writeFileAtomically(item.entryFile(), text);
        EXPECT_EQ(item.isTurnedOffByDesktop(), c.turnedOff);
        EXPECT_EQ(item.isPresent(), !c.turnedOff);
        ASSERT_FALSE(item.apply(true));
        EXPECT_FALSE(item.isTurnedOffByDesktop()) << "on writes the entry afresh";
        EXPECT_EQ(platform::readFile(item.entryFile()), item.entryText());
    }
}
