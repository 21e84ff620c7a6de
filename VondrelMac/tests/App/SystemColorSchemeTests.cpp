/*
 * Checks that the colour scheme follows the desktop's settings portal and falls back to the
 * application's palette without one. Each fake portal is registered under a bus name made for its
 * test, and the scheme under test is given the same name. Answers and changes come over the bus,
 * so expectations wait on the event loop. Without a session bus the tests are skipped.
 */
#include "VondrelCore/Testing/FakeSettingsPortal.h"
#include "VondrelCore/Testing/TestApplication.h"
#include "VondrelMac/App/SystemColorScheme.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QSignalSpy>

#include <memory>

namespace vondrel {
namespace {

using testsupport::FakeSettingsPortal;
using testsupport::turnEventLoopUntil;

// A bus name of this process alone, so parallel test programs never see
// each other's portal.
QString portalName(const char* test)
{
    // An element of a bus name may not begin with a digit, hence the "p": process 4211 and "Late"
    // give "org.vondrel.test.Portal.p4211.Late".
    return QStringLiteral("org.vondrel.test.Portal.p%1.%2").arg(QCoreApplication::applicationPid()).arg(test);
}

class SystemColorSchemeTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::application();
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
    }
};

TEST_F(SystemColorSchemeTests, FollowsThePortal)
{
    struct Case {
        const char* name;
        uint startValue;
        bool knowsReadOne;
    };
    // The last case has a portal without ReadOne; the scheme must still learn the dark start value
    // from it.
    const Case cases[]{{"ReadOneLight", 0, true}, {"ReadOneDark", 1, true}, {"ReadOnly", 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSettingsPortal portal({portalName(c.name), c.startValue, c.knowsReadOne});
        ASSERT_TRUE(portal.isRegistered());
        SystemColorScheme scheme(portalName(c.name));
        ASSERT_TRUE(turnEventLoopUntil([&] { return scheme.portalAnswered(); }));
        EXPECT_EQ(scheme.isDark(), c.startValue == 1);

        // Created after the first answer, so the step from the palette to the start value is not
        // counted.
        QSignalSpy changes(&scheme, &SystemColorScheme::isDarkChanged);
        // To dark, then "prefer light", then back to dark.
        for (uint value : {1u, 2u, 1u, 0u}) {
            SCOPED_TRACE(value);
            portal.setColorScheme(value);
            EXPECT_TRUE(turnEventLoopUntil([&] { return scheme.isDark() == (value == 1); }));
        }
        // Starting light, the values 1, 2, 1, 0 each flip the scheme, making 4 changes. Starting
        // dark, the first 1 changes nothing, leaving 3.
        EXPECT_EQ(changes.count(), c.startValue == 1 ? 3 : 4);
    }
}

TEST_F(SystemColorSchemeTests, WithoutAPortalThePaletteDecides)
{
    SystemColorScheme scheme(portalName("Absent"));
    // The bus answers that nobody owns the name.
    ASSERT_TRUE(turnEventLoopUntil([&] { return !scheme.isAsking(); }));
    // Asking can end without an answer, which is why the two states are checked separately.
    EXPECT_FALSE(scheme.portalAnswered());
    EXPECT_FALSE(scheme.isDark()) << "the test application's palette is light";
}

// A portal that starts after the program, and one that goes away.
TEST_F(SystemColorSchemeTests, PortalComingAndGoing)
{
    SystemColorScheme scheme(portalName("Late"));
    EXPECT_FALSE(scheme.isDark());
    {
        // The inner block bounds the portal's life: leaving it destroys the portal while the
        // scheme lives on.
        FakeSettingsPortal portal({portalName("Late"), 1, true});
        ASSERT_TRUE(portal.isRegistered());
        ASSERT_TRUE(turnEventLoopUntil([&] { return scheme.isDark(); }));
    }
    ASSERT_TRUE(turnEventLoopUntil([&] { return !scheme.portalAnswered(); }));
    // The portal said dark, so light here shows that its last value was dropped in favour of the
    // palette.
    EXPECT_FALSE(scheme.isDark());
}

} // namespace
} // namespace vondrel
