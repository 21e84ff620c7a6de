/*
 * Carries the picker button's measures to QML as a value type, with AudioSourceRules::sizes()
 * filling in the numbers for either form. The properties are CONSTANT, so QML can read them but
 * not assign them.
 */
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vondrel {

// The measures of the source picker's button in one of its two forms (points).
struct AudioSourcePickerSizes {
    // Q_GADGET provides property access without a QObject base, so the struct stays copyable. The
    // macro ends in a private section, hence the explicit public one before the fields.
    Q_GADGET
    QML_VALUE_TYPE(audioSourcePickerSizes)
    Q_PROPERTY(qreal spacing MEMBER spacing CONSTANT)
    Q_PROPERTY(qreal horizontalInset MEMBER horizontalInset CONSTANT)
    Q_PROPERTY(qreal verticalInset MEMBER verticalInset CONSTANT)
    Q_PROPERTY(qreal cornerRadius MEMBER cornerRadius CONSTANT)
    Q_PROPERTY(qreal tileSide MEMBER tileSide CONSTANT)
    Q_PROPERTY(qreal tileCornerRadius MEMBER tileCornerRadius CONSTANT)
    Q_PROPERTY(qreal tileSymbolSize MEMBER tileSymbolSize CONSTANT)
    Q_PROPERTY(qreal overlineSize MEMBER overlineSize CONSTANT)
    // Before the zoom.
    Q_PROPERTY(qreal deviceLineSize MEMBER deviceLineSize CONSTANT)

public:
    // sizes() uses designated initializers, which must follow the order of these declarations.
    qreal spacing = 0;
    qreal horizontalInset = 0;
    qreal verticalInset = 0;
    qreal cornerRadius = 0;
    qreal tileSide = 0;
    qreal tileCornerRadius = 0;
    qreal tileSymbolSize = 0;
    qreal overlineSize = 0;
    qreal deviceLineSize = 0;

    friend bool operator==(const AudioSourcePickerSizes&, const AudioSourcePickerSizes&) = default;
};

} // namespace vondrel
