#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Uuid.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <string>
#include <string_view>

class QJSEngine;
class QQmlEngine;

namespace vondrel {

class LibraryArea;

// The rules of the main window's view state: the window keeps the values
// (MainWindowState.qml), these say how they change. Each rule is a plain
// function of its inputs; only the person test reads the library.
class MainWindowRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double zoomStep READ zoomStep CONSTANT)
    Q_PROPERTY(double zoomMin READ zoomMin CONSTANT)
    Q_PROPERTY(double zoomMax READ zoomMax CONSTANT)
    Q_PROPERTY(double compactThreshold READ compactThreshold CONSTANT)
    // Raw values in declaration order (the layout switcher lists the modes so).
    Q_PROPERTY(QStringList chatModes READ chatModes CONSTANT)
    Q_PROPERTY(QStringList sidebarFilters READ sidebarFilters CONSTANT)

public:
    static constexpr double zoomStepValue = 0.1;
    static constexpr double zoomMinValue = 0.7;
    static constexpr double zoomMaxValue = 1.5;
    static constexpr double compactThresholdValue = 500;
    // Neither notes pane is made narrower than this while the width allows.
    static constexpr double notesPaneMinimumWidth = 200;
    // The meeting title counts as scrolled away above this offset.
    static constexpr double titleHiddenBelowY = -10;

    // Without a library the person test finds no one.
    explicit MainWindowRules(const LibraryArea* library, QObject* parent = nullptr);

    // QML's instance, reading the library of the state provided to `engine`.
    static MainWindowRules* create(QQmlEngine* engine, QJSEngine*);

    static double zoomStep() { return zoomStepValue; }
    static double zoomMin() { return zoomMinValue; }
    static double zoomMax() { return zoomMaxValue; }
    static double compactThreshold() { return compactThresholdValue; }
    static QStringList chatModes();
    static QStringList sidebarFilters();

    // Plain sums clamped at the limits, never snapped to the step.
    Q_INVOKABLE static double zoomedIn(double level);
    Q_INVOKABLE static double zoomedOut(double level);
    Q_INVOKABLE static double resetZoom() { return 1.0; }

    // The layout width below which the window shows the compact recorder.
    Q_INVOKABLE static bool isCompact(double width) { return width < compactThresholdValue; }

    // Exactly one of the raw values.
    Q_INVOKABLE static bool isChatMode(const QString& text);
    // Whether the chat is expanded after choosing `mode`: the side and full
    // layouts expand it, the bottom one leaves it as it was.
    Q_INVOKABLE static bool chatExpandedAfterChoosing(const QString& mode, bool expanded);

    // The notes divider for a drag at `x` in a split view `width` wide, as a
    // fraction of the width; a width that is not positive and finite, or an
    // x that is not finite, leaves `current`.
    Q_INVOKABLE static double notesDividerPosition(double x, double width, double current);

    // Whether the title at `minY` (in the meeting page's scroll space) counts
    // as hidden, and whether that differs from what is stored: the value is
    // written only on a change, so its animation runs only then.
    Q_INVOKABLE static bool isTitleHidden(double minY) { return minY < titleHiddenBelowY; }
    Q_INVOKABLE static bool titleHiddenChanges(double minY, bool hidden) { return isTitleHidden(minY) != hidden; }

    // The empty list's heading for the sidebar's `filter` (a raw value) and
    // its `value` (a person's name): "Your library is empty." only where the
    // filter admits every recording; a folder, the calls, the voice memos or
    // a person that has none says so.
    Q_INVOKABLE static QString emptyListHeading(const QString& filter, const QString& value);

    // "m:ss" with the minutes counting on past an hour; a negative count shows 0:00.
    Q_INVOKABLE static QString elapsedTimeLabel(qint64 seconds);

    // The home screen's date line: "March 5, 2026", the day of `now` in the
    // local time zone, in the user's locale.
    Q_INVOKABLE static QString homeDateText(const QDateTime& now);
    // The same in `locale` (an ICU name; empty for the user's).
    static std::string homeDateText(platform::Date now, std::string_view locale);

    // Whether a speaker of the recording is called `name`: its stored name,
    // else the turn's label. A recording without a transcript has none.
    Q_INVOKABLE bool recordingHasSpeakerNamed(const QString& recordingID, const QString& name) const;
    bool recordingHasSpeakerNamed(const platform::Uuid& recordingID, std::string_view name) const;
    // The same test over `library` (the recordings filter has no rules object).
    static bool recordingHasSpeakerNamed(const LibraryArea& library, const platform::Uuid& recordingID, std::string_view name);

private:
    QPointer<const LibraryArea> library_;
};

} // namespace vondrel
