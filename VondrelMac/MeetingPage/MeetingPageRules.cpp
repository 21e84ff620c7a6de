#include "VondrelMac/MeetingPage/MeetingPageRules.h"

#include "VondrelMac/ContentView/MainWindowRules.h"
#include "VondrelMac/Records/DisplayUtilities.h"

#include <algorithm>

namespace vondrel {

// ---- The live recording view and the page's live card ------------------------

// (end of the live rules)

// ---- The page: title, details and speakers -----------------------------------

// (end of the page rules)

// ---- The notes section ---------------------------------------------------------

namespace {
constexpr double kNotesDividerWidth = 4;
} // namespace

double MeetingPageRules::notesColumnWidth(double splitWidth, double dividerPosition, bool hasSummary)
{
    if (!hasSummary)
        return splitWidth;
    return std::max(splitWidth * dividerPosition, MainWindowRules::notesPaneMinimumWidth);
}

double MeetingPageRules::summaryColumnWidth(double splitWidth, double dividerPosition)
{
    return std::max(splitWidth * (1 - dividerPosition) - kNotesDividerWidth, MainWindowRules::notesPaneMinimumWidth);
}

QFont MeetingPageRules::notesEditorFont() { return notesEditorDefaults().font; }

// (end of the notes rules)

// ---- The transcript panel and the player ----------------------------------------

// (end of the panel rules)

} // namespace vondrel
