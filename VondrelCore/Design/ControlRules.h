#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vondrel {

// The colour and text decisions of the buttons, badges and labels, apart
// from how they are drawn. Faces are compared by value, so a colour made
// from the same hex digits elsewhere counts as the palette's own.
class ControlRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The label colour of a PressButton: ink of the scheme when `inkText`
    // is set; white on tomato, violet, mint and ink faces; else ink of the
    // scheme.
    Q_INVOKABLE static QColor pressButtonForeground(const QColor& face, bool inkText, bool isDark);

    // The label colour of a PillBadge: ink of the scheme when `inkText` is
    // set or the ground is mustard, white on every other ground.
    Q_INVOKABLE static QColor pillBadgeForeground(const QColor& ground, bool inkText, bool isDark);

    // The text and colour of a SourcePill: "Call", "Memo" or "Inbox" by the
    // kind's group, in the group's source colour.
    Q_INVOKABLE static QString sourcePillText(const QString& source);
    Q_INVOKABLE static QColor sourcePillColor(const QString& source);

    // Captions are upper-cased by full Unicode mapping ("straße" to "STRASSE").
    Q_INVOKABLE static QString uppercased(const QString& text);

    // "1 speaker", "2 speakers": the plural rule of every count (countText).
    Q_INVOKABLE static QString countText(qint64 count, const QString& singular, const QString& plural);

    // The monospaced caption face of badges and eyebrows: `size` points at
    // scale 1, `weight` (a QFont::Weight), letters `tracking` points apart.
    Q_INVOKABLE static QFont captionFont(qreal size, int weight, qreal tracking);

    // A download's progress (a fraction) as whole percent text and as the
    // part of a bar its fill covers; see ProgressText.
    Q_INVOKABLE static QString percentText(double progress);
    Q_INVOKABLE static double barFraction(double progress);
};

} // namespace vondrel
