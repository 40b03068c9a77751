#pragma once
#include <QSize>

class QWidget;

namespace ui {

// A window with a fixed client size and a dialog border (close button only), optionally
// staying on top of other windows.
void makeFixedDialogWindow(QWidget* window, QSize clientSize, bool stayOnTop);

// Keeps the window at the top-left corner of the screen: every move is followed by a move
// back to 0,0.
void pinToTopLeft(QWidget* window);

} // namespace ui
