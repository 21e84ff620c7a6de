#include "VondrelMac/ContentView/MainWindowRules.h"
#include "VondrelMac/MeetingPage/MeetingPageRules.h"

#include <gtest/gtest.h>

using vondrel::MainWindowRules;
using vondrel::MeetingPageRules;

TEST(NotesRules, ColumnWidthsKeepTwoHundredEachAndTakeTheDividerFromTheSummary)
{
    struct Case {
        double width;
        double position;
        bool hasSummary;
        double notes;
        double summary; // only with a summary
    };
    const Case cases[] = {
        {800, 0.5, false, 800, 0}, // the notes alone fill the split, whatever the divider
        {800, 0.1, false, 800, 0},
        {800, 0.5, true, 400, 396},
        {1000, 0.3, true, 300, 696},
        {800, 0.1, true, 200, 716}, // the notes column stops at 200
        {800, 0.9, true, 720, 200}, // and so does the summary column
        {404, 0.5, true, 202, 200}, // the middle of 404 leaves the summary 198: it keeps 200
        {300, 0.5, true, 200, 200}, // below 404 the split overflows
        {150, 0.5, false, 150, 0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(MeetingPageRules::notesColumnWidth(c.width, c.position, c.hasSummary), c.notes, 1e-9)
            << c.width << " at " << c.position << (c.hasSummary ? " with" : " without") << " a summary";
        if (c.hasSummary) {
            EXPECT_NEAR(MeetingPageRules::summaryColumnWidth(c.width, c.position), c.summary, 1e-9)
                << c.width << " at " << c.position;
        }
    }
    // What the columns and the divider take together after a drag (the
    // window's clamp keeps the divider 200 from either edge): the split's
    // width while both columns are above 200; the drag's clamp leaves the
    // summary column 196, so at the right edge it keeps 200 and overflows by
    // the divider's 4; below 404 every position overflows.
    struct Drag {
        double width;
        double x;
        double total;
    };
    const Drag drags[] = {
        {640, 0, 640},
        {640, 320, 640},
        {1200, 700, 1200},
        {404, 0, 404},
        {640, 640, 644},
        {404, 202, 406},
        {403, 0, 404},
        {300, 150, 404},
    };
    for (const auto& d : drags) {
        const double position = MainWindowRules::notesDividerPosition(d.x, d.width, 0.5);
        EXPECT_NEAR(MeetingPageRules::notesColumnWidth(d.width, position, true) + 4
                + MeetingPageRules::summaryColumnWidth(d.width, position),
            d.total, 1e-9)
            << d.width << " dragged to " << d.x;
    }
}
