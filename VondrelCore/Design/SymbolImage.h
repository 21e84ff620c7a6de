#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QSvgRenderer;

namespace vondrel {

// A symbol from the desktop icon theme's symbolic icons, drawn in one colour
// at the item's size (kept square and centred). SymbolIcon shows it for the
// names of the theme table; `available` says whether `name` has a drawing.
class SymbolImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool available READ available NOTIFY nameChanged)

public:
    explicit SymbolImage(QQuickItem* parent = nullptr);
    ~SymbolImage() override;

    QString name() const { return name_; }
    void setName(const QString& name);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    bool available() const { return renderer_ != nullptr; }

    void paint(QPainter* painter) override;

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

signals:
    void nameChanged();
    void colorChanged();

private:
    QString name_;
    QColor color_ = Qt::black;
    std::unique_ptr<QSvgRenderer> renderer_;
};

} // namespace vondrel
