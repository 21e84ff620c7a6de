#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vondrel {

// The interface's three type families, each with a system fallback for when
// the family is not installed. Sizes are design points: one point is one
// logical pixel, the unit every layout measure uses; the size asked for is
// multiplied by `scale`, the interface zoom. No font file is bundled.
class VondrelFonts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QFont body READ body CONSTANT)
    Q_PROPERTY(QFont label READ label CONSTANT)
    Q_PROPERTY(QFont title READ title CONSTANT)

public:
    using QObject::QObject;

    // Whether a face, named as the font system knows it
    // ("FamiljenGrotesk-Regular"), can be used.
    using FaceProbe = std::function<bool(const QString& face)>;

    // `weight` is a QFont::Weight (QML's Font.Medium and so on).
    Q_INVOKABLE static QFont sans(qreal size, int weight = QFont::Normal, qreal scale = 1.0);
    Q_INVOKABLE static QFont serifItalic(qreal size, qreal scale = 1.0);
    Q_INVOKABLE static QFont mono(qreal size, qreal scale = 1.0);
    // The system serif, with no custom face.
    Q_INVOKABLE static QFont serif(qreal size, qreal scale = 1.0);

    static QFont sans(qreal size, int weight, qreal scale, const FaceProbe& probe);
    static QFont serifItalic(qreal size, qreal scale, const FaceProbe& probe);
    static QFont mono(qreal size, qreal scale, const FaceProbe& probe);

    // The probe the builders use by default: asks the platform's font
    // database for the face's family and style.
    static bool isFaceInstalled(const QString& face);

    // Whether Latin text in `font` sets in one width. Some monospaced faces
    // carry a few double-width glyphs, so fontconfig leaves their spacing
    // unset and Qt's fixed-pitch flag calls them proportional.
    static bool isMonospaced(const QFont& font);

    // The face the sans builder takes for a weight when the family is there.
    static QString sansFace(int weight);

    // `font` at `size` design points times `scale`.
    static QFont sized(QFont font, qreal size, qreal scale = 1.0);
    // A font's size in design points (logical pixels).
    Q_INVOKABLE static qreal designSize(const QFont& font);

    // `font` with letters spaced `spacing` points further apart.
    Q_INVOKABLE static QFont tracked(QFont font, qreal spacing);

    static QFont body() { return sans(13, QFont::Normal); }
    static QFont label() { return sans(11, QFont::DemiBold); }
    static QFont title() { return sans(14.5, QFont::DemiBold); }
};

} // namespace vondrel
