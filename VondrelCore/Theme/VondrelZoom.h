#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vondrel {

// The interface zoom factor as an inherited attached property: an item reads
// `VondrelZoom.factor` and gets the value written on the nearest of itself,
// its ancestors or its window, or 1.0 when none wrote one. Views pass it as
// the `scale` of the font builders.
class VondrelZoom : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("VondrelZoom is an attached property")
    // Named in full so that QML's type tools find it.
    QML_ATTACHED(vondrel::VondrelZoom)
    Q_PROPERTY(qreal factor READ factor WRITE setFactor RESET resetFactor NOTIFY factorChanged)

public:
    static constexpr qreal kDefaultFactor = 1.0;

    explicit VondrelZoom(QObject* attachee);

    static VondrelZoom* qmlAttachedProperties(QObject* object);

    qreal factor() const { return written_.value_or(inherited_); }
    void setFactor(qreal factor);
    void resetFactor();

signals:
    void factorChanged();

private:
    void followAncestor();
    void setInherited(qreal factor);

    QObject* attachee_;
    std::optional<qreal> written_;
    qreal inherited_ = kDefaultFactor;
    QPointer<VondrelZoom> ancestor_;
    QMetaObject::Connection ancestorConnection_;
};

} // namespace vondrel
