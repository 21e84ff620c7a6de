#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace vondrel {

class MarkdownHighlighter;

// The accent bars beside the lines a MarkdownHighlighter marks as edited:
// 2 points wide, 2 points left of where the text starts, along every visual
// line of a marked line. Laid over the text field it belongs to (filling it),
// so the text itself never moves for a bar.
class EditedLineBars : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("MarkdownHighlighter.h")
    Q_PROPERTY(vondrel::MarkdownHighlighter* highlighter READ highlighter WRITE setHighlighter NOTIFY highlighterChanged)
    // Where the document's top left corner lies in this item (the field's
    // left and top padding).
    Q_PROPERTY(QPointF textOrigin READ textOrigin WRITE setTextOrigin NOTIFY textOriginChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QList<QRectF> bars READ bars NOTIFY barsChanged)

public:
    static constexpr qreal kBarWidth = 2;
    static constexpr qreal kGap = 2;

    explicit EditedLineBars(QQuickItem* parent = nullptr);

    MarkdownHighlighter* highlighter() const { return highlighter_; }
    void setHighlighter(MarkdownHighlighter* highlighter);
    QPointF textOrigin() const { return textOrigin_; }
    void setTextOrigin(QPointF origin);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    QList<QRectF> bars() const { return bars_; }

signals:
    void highlighterChanged();
    void textOriginChanged();
    void colorChanged();
    void barsChanged();

protected:
    void updatePolish() override;
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData*) override;

private:
    void follow();
    void refresh();

    QPointer<MarkdownHighlighter> highlighter_;
    QPointF textOrigin_;
    QColor color_;
    QList<QRectF> bars_;
    QList<QMetaObject::Connection> connections_;
};

} // namespace vondrel
