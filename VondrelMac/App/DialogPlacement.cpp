/*
 * Picks the asking window from Qt's focus and window lists, then ties the dialog to it at QWindow
 * level, which also works when that window is not a widget.
 */
#include "VondrelMac/App/DialogPlacement.h"

#include <QGuiApplication>
#include <QRect>
#include <QWidget>
#include <QWindow>

namespace vondrel {

QWindow* askingWindow()
{
    if (QWindow* focused = QGuiApplication::focusWindow(); focused && focused->isVisible())
        return focused;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && window->type() != Qt::ToolTip)
            return window;
    return nullptr;
}

void placeAboveAskingWindow(QWidget& dialog)
{
    QWindow* asking = askingWindow();
    if (!asking)
        return;
    // The dialog's own window exists from here on, so it can name its parent.
    dialog.winId();
    if (QWindow* own = dialog.windowHandle(); own && own != asking)
        own->setTransientParent(asking);
    // The size must be settled before centring: a 400x300 dialog over a window centred at (800,
    // 500) gets its top left corner near (600, 350).
    dialog.adjustSize();
    QRect frame = dialog.frameGeometry();
    frame.moveCenter(asking->geometry().center());
    dialog.move(frame.topLeft());
}

} // namespace vondrel
