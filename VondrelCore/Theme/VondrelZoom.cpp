#include "VondrelCore/Theme/VondrelZoom.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqml.h>

namespace vondrel {

namespace {

// The object whose zoom an object inherits: the parent item, or for a
// window's root item the window itself.
QObject* inheritedFrom(QObject* object)
{
    if (auto* item = qobject_cast<QQuickItem*>(object))
        return item->parentItem() ? static_cast<QObject*>(item->parentItem()) : item->window();
    return nullptr;
}

} // namespace

VondrelZoom::VondrelZoom(QObject* attachee)
    : QObject(attachee)
    , attachee_(attachee)
{
    if (auto* item = qobject_cast<QQuickItem*>(attachee)) {
        connect(item, &QQuickItem::parentChanged, this, &VondrelZoom::followAncestor);
        connect(item, &QQuickItem::windowChanged, this, &VondrelZoom::followAncestor);
    }
    followAncestor();
}

VondrelZoom* VondrelZoom::qmlAttachedProperties(QObject* object)
{
    return new VondrelZoom(object);
}

void VondrelZoom::setFactor(qreal factor)
{
    const qreal before = this->factor();
    written_ = factor;
    if (!qFuzzyCompare(before, factor))
        emit factorChanged();
}

void VondrelZoom::resetFactor()
{
    const qreal before = factor();
    written_.reset();
    if (!qFuzzyCompare(before, factor()))
        emit factorChanged();
}

void VondrelZoom::followAncestor()
{
    disconnect(ancestorConnection_);
    ancestor_.clear();
    // Every link of the chain gets an attached object of its own, so a change
    // of parent anywhere above reaches the items below.
    if (QObject* ancestor = inheritedFrom(attachee_))
        ancestor_ = qobject_cast<VondrelZoom*>(qmlAttachedPropertiesObject<VondrelZoom>(ancestor, true));
    if (ancestor_)
        ancestorConnection_ = connect(ancestor_, &VondrelZoom::factorChanged, this,
            [this] { setInherited(ancestor_->factor()); });
    setInherited(ancestor_ ? ancestor_->factor() : kDefaultFactor);
}

void VondrelZoom::setInherited(qreal factor)
{
    const qreal before = this->factor();
    inherited_ = factor;
    if (!qFuzzyCompare(before, this->factor()))
        emit factorChanged();
}

} // namespace vondrel
