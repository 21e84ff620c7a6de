#pragma once

#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vondrel {

// The meeting page's rules as pure functions: what the live view, the page,
// its notes and the transcript panel show for given values. QML reaches
// them as a singleton; the page's models call the static forms.
class MeetingPageRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // ---- The live recording view and the page's live card ------------------

    // (end of the live rules)

    // ---- The page: title, details and speakers -----------------------------

    // (end of the page rules)

    // ---- The notes section ---------------------------------------------------

    // The notes column: the split's whole width without a summary, else its
    // share of it, never narrower than 200.
    Q_INVOKABLE static double notesColumnWidth(double splitWidth, double dividerPosition, bool hasSummary);
    // The summary column: the rest less the divider's 4, never narrower than
    // 200. Below 404 the two columns and the divider overflow the split.
    Q_INVOKABLE static double summaryColumnWidth(double splitWidth, double dividerPosition);
    // (The divider's drag is MainWindowRules::notesDividerPosition.)
    // The editors' font, not scaled by zoom.
    Q_INVOKABLE static QFont notesEditorFont();

    // (end of the notes rules)

    // ---- The transcript panel and the player ----------------------------------

    // (end of the panel rules)
};

} // namespace vondrel
