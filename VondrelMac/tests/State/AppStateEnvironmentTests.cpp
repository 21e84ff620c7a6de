/*
 * Checks that an application state cannot be made from an environment with a gap, and that the gap
 * is named. Each case empties one member of the fixture's complete environment, then expects
 * emptyMembers() and the constructor's exception to give the same name.
 */
#include "VondrelMac/tests/State/AppStateFixture.h"

#include <gmock/gmock.h>

using namespace vondrel;
using namespace vondrel::test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using AppStateEnvironmentTest = AppStateTest;

// The state fills in nothing itself: a member left empty is refused by name
// before any area is made, so a test never runs on the program's own by
// accident.
TEST_F(AppStateEnvironmentTest, AnEmptyMemberIsRefusedByName)
{
    EXPECT_THAT(makeEnvironment().emptyMembers(), IsEmpty());

    struct Case {
        const char* name;
        std::function<void(AppStateEnvironment&)> empty;
    };
    const std::vector<Case> cases = {
        {"settings", [](AppStateEnvironment& e) { e.settings = nullptr; }},
        {"printer", [](AppStateEnvironment& e) { e.printer = nullptr; }},
        {"libraryFileRead", [](AppStateEnvironment& e) { e.libraryFileRead = nullptr; }},
        {"networkLogFile", [](AppStateEnvironment& e) { e.networkLogFile.reset(); }},
        {"loginItem", [](AppStateEnvironment& e) { e.loginItem = nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, since it is moved into the state below and ElementsAre accepts
        // exactly one missing name.
        auto environment = makeEnvironment();
        c.empty(environment);
        EXPECT_THAT(environment.emptyMembers(), ElementsAre(c.name));
        try {
            AppState state(std::move(environment));
            ADD_FAILURE() << "made a state without " << c.name;
        } catch (const std::invalid_argument& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.name));
        }
    }

    // A default environment reports 24 names, from settings to loginItem. A further required
    // member changes this count, and one placed at either end changes the names below.
    const auto all = AppStateEnvironment{}.emptyMembers();
    ASSERT_EQ(all.size(), 24u);
    EXPECT_EQ(all.front(), "settings");
    EXPECT_EQ(all.back(), "loginItem");
}
