#pragma once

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

    // (end of the notes rules)

    // ---- The transcript panel and the player ----------------------------------

    // (end of the panel rules)
};

} // namespace vondrel
