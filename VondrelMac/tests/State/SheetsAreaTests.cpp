#include "VondrelMac/Sheets/SheetsArea.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

using namespace vondrel;

// The delayed raise a closing screen leaves behind: the area's own timer
// sets the flag later, and only named Boolean flags can be raised.
TEST(SheetsArea, RaisesANamedFlagLaterAndNothingElse)
{
    SheetsArea sheets;
    sheets.raiseLater(QStringLiteral("showNetworkActivity"), 50);
    EXPECT_FALSE(sheets.showNetworkActivity()) << "not at once";
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheets.showNetworkActivity(); }, 5000));

    QSignalSpy alerts(&sheets, &SheetsArea::alertMessageChanged);
    for (const char* name : {"noSuchFlag", "alertMessage", ""})
        sheets.raiseLater(QString::fromLatin1(name), 0);
    QTest::qWait(20);
    EXPECT_EQ(alerts.count(), 0);
    EXPECT_FALSE(sheets.property("noSuchFlag").isValid()) << "no property is made up";
    EXPECT_FALSE(sheets.showModelHub());
    EXPECT_FALSE(sheets.showSettings());
}
