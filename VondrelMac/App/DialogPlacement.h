#pragma once

class QWidget;
class QWindow;

namespace vondrel {

// The window a dialog is asked from: the one with the keys, else the first
// visible top-level window; none when the program shows no window.
QWindow* askingWindow();

// Makes `dialog` a window of the one that asked for it (askingWindow()):
// the window manager keeps it above that window, and it opens centred on
// it. Call before the dialog is shown; nothing without an asking window.
void placeAboveAskingWindow(QWidget& dialog);

} // namespace vondrel
