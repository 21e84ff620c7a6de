#pragma once

#include "VondrelCore/Theme/VondrelTheme.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string_view>

namespace vondrel {

// A soft decorative backdrop: its backdrop colour with three large round
// colour blobs blended in, darkening it (multiply) in the light scheme and
// lightening it (screen) in the dark one, at `meshOpacity`. It takes no
// pointer events, so controls under or over it work as if it were not there.
class MeshBackground : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Variant variant READ variant WRITE setVariant NOTIFY variantChanged)
    // Item's own opacity would fade the backdrop too; this fades only the blobs.
    Q_PROPERTY(qreal meshOpacity READ meshOpacity WRITE setMeshOpacity NOTIFY meshOpacityChanged)
    // A light theme of its own until set.
    Q_PROPERTY(vondrel::VondrelTheme* theme READ theme WRITE setTheme NOTIFY themeChanged)
    // Until set, the theme's background.
    Q_PROPERTY(QColor backdrop READ backdrop WRITE setBackdrop RESET resetBackdrop NOTIFY backdropChanged)

public:
    enum class Variant {
        A,
        B,
        C
    };
    Q_ENUM(Variant)

    // One blob: a circle of `radius` around `centre`, filled with a radial
    // gradient from `color` (alpha included) at the centre to clear at
    // `gradientRadius`, which lies beyond the circle's edge.
    struct Blob {
        QColor color;
        QPointF centre;
        qreal radius = 0;
        qreal gradientRadius = 0;
    };

    explicit MeshBackground(QQuickItem* parent = nullptr);

    static std::string_view rawValue(Variant variant);
    static std::optional<Variant> fromRawValue(std::string_view raw);
    // The variant's three colours, first to third.
    static QList<QColor> colors(Variant variant);
    // The blobs for an area, in drawing order (the last on top).
    static QList<Blob> blobs(Variant variant, QSizeF area);

    Variant variant() const { return variant_; }
    void setVariant(Variant variant);
    qreal meshOpacity() const { return meshOpacity_; }
    // Clamped to 0 to 1.
    void setMeshOpacity(qreal opacity);
    VondrelTheme* theme() const { return theme_; }
    void setTheme(VondrelTheme* theme);
    QColor backdrop() const;
    void setBackdrop(const QColor& color);
    void resetBackdrop();

    void paint(QPainter* painter) override;

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

signals:
    void variantChanged();
    void meshOpacityChanged();
    void themeChanged();
    void backdropChanged();

private:
    bool isDark() const;
    void schemeChanged();

    Variant variant_ = Variant::A;
    qreal meshOpacity_ = 1;
    QPointer<VondrelTheme> theme_;
    std::optional<QColor> backdrop_;
    QMetaObject::Connection themeConnection_;
};

} // namespace vondrel
