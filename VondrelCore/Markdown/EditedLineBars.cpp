/*
 * Draws a thin bar beside each visual line of the blocks marked as edited. Signals from the
 * highlighter and the document layout end in refresh, which asks for a polish; updatePolish then
 * measures the bars, and updatePaintNode turns them into rectangles. The bars_ list is what passes
 * from measuring to painting, so a change that moves bars must go through refresh, while a change
 * of colour needs only a repaint.
 */
#include "VondrelCore/Markdown/EditedLineBars.h"

#include "VondrelCore/Markdown/MarkdownHighlighter.h"

#include <QAbstractTextDocumentLayout>
#include <QSGSimpleRectNode>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace vondrel {

EditedLineBars::EditedLineBars(QQuickItem* parent) : QQuickItem(parent)
{
    // Without this flag Qt Quick does not call updatePaintNode and nothing is drawn.
    setFlag(ItemHasContents);
}

void EditedLineBars::setHighlighter(MarkdownHighlighter* highlighter)
{
    if (highlighter == highlighter_)
        return;
    highlighter_ = highlighter;
    // Connects to the new highlighter before the change is announced, so listeners find the item
    // already following it.
    follow();
    emit highlighterChanged();
}

void EditedLineBars::setTextOrigin(QPointF origin)
{
    if (origin == textOrigin_)
        return;
    textOrigin_ = origin;
    refresh();
    emit textOriginChanged();
}

void EditedLineBars::setColor(const QColor& color)
{
    if (color == color_)
        return;
    color_ = color;
    // The colour does not affect geometry, so measuring is skipped.
    update();
    emit colorChanged();
}

// The marks change with each restyle, the places with each layout.
void EditedLineBars::follow()
{
    // Drops the old connections first. This method also runs each time the highlighter's document
    // changes, and would otherwise stack up duplicates and keep listening to the former layout.
    for (const auto& connection : connections_)
        disconnect(connection);
    connections_.clear();
    if (highlighter_) {
        connections_ << connect(highlighter_, &MarkdownHighlighter::restyled, this, &EditedLineBars::refresh);
        connections_ << connect(highlighter_, &QSyntaxHighlighter::destroyed, this, &EditedLineBars::refresh);
        connections_ << connect(highlighter_, &MarkdownHighlighter::textDocumentChanged, this, &EditedLineBars::follow);
        if (const QTextDocument* document = highlighter_->document()) {
            const QAbstractTextDocumentLayout* layout = document->documentLayout();
            connections_ << connect(layout, &QAbstractTextDocumentLayout::update, this, &EditedLineBars::refresh);
            connections_ << connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, this, &EditedLineBars::refresh);
        }
    }
    refresh();
}

// Layout signals come in bursts; the bars are measured once per frame.
void EditedLineBars::refresh()
{
    polish();
}

void EditedLineBars::updatePolish()
{
    QList<QRectF> bars;
    // With no highlighter or no document the list stays empty, which removes bars drawn earlier.
    // The highlighter is held in a QPointer, so a destroyed one reads as null here.
    const QTextDocument* document = highlighter_ ? highlighter_->document() : nullptr;
    if (document) {
        QAbstractTextDocumentLayout* layout = document->documentLayout();
        // With a text origin of x = 10 this gives 10 - 2 - 2 = 6: the bar covers 6 to 8 and leaves
        // a gap of 2 before the text.
        const qreal x = textOrigin_.x() - kGap - kBarWidth;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            if (!MarkdownHighlighter::isMarkedEdited(block))
                continue;
            // Asking for the block's rectangle lays the document out that far.
            const QPointF top = layout->blockBoundingRect(block).topLeft() + textOrigin_;
            // Read only after the rectangle above was requested, since a block not yet laid out
            // has no lines. A wrapped paragraph has several, and each gets its own bar.
            const QTextLayout* lines = block.layout();
            for (int index = 0; index < lines->lineCount(); ++index) {
                const QTextLine line = lines->lineAt(index);
                // A line's y counts from the top of its block, so the block's position is added.
                bars.append(QRectF(x, top.y() + line.y(), kBarWidth, line.height()));
            }
        }
    }
    // Many refreshes change nothing visible; stopping here saves a repaint and a needless
    // barsChanged.
    if (bars == bars_)
        return;
    bars_ = bars;
    update();
    emit barsChanged();
}

QSGNode* EditedLineBars::updatePaintNode(QSGNode* node, UpdatePaintNodeData*)
{
    // The node from the last frame comes back in and is reused; it is null the first time.
    if (!node)
        node = new QSGNode;
    // Old rectangles are thrown away and rebuilt, so a new colour or a smaller number of bars
    // needs no special handling. A child is detached before it is deleted.
    while (QSGNode* child = node->firstChild()) {
        node->removeChildNode(child);
        delete child;
    }
    for (const QRectF& bar : bars_) {
        auto* rect = new QSGSimpleRectNode(bar, color_);
        // Lets the parent node delete the rectangle when the scene graph tears the parent down.
        rect->setFlag(QSGNode::OwnedByParent);
        node->appendChildNode(rect);
    }
    return node;
}

} // namespace vondrel
