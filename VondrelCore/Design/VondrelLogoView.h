#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vondrel {

// The drawn logo as a QML item, `size` points square. A larger item keeps
// the logo at `size`, centred; everything around it stays transparent.
class VondrelLogoView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal size READ logoSize WRITE setLogoSize NOTIFY logoSizeChanged)

public:
    explicit VondrelLogoView(QQuickItem* parent = nullptr);

    qreal logoSize() const { return size_; }
    void setLogoSize(qreal size);

    void paint(QPainter* painter) override;

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

signals:
    void logoSizeChanged();

private:
    qreal size_ = 64;
};

} // namespace vondrel
