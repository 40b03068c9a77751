#pragma once
#include <QSize>

class QDialog;
class QWidget;

namespace widgets {

// A window with a fixed client size and a dialog border (close button only), optionally
// staying on top of other windows.
void makeFixedDialogWindow(QWidget* window, QSize clientSize, bool stayOnTop);

// Keeps the window at the top-left corner of the screen: every move is followed by a move
// back to 0,0.
void pinToTopLeft(QWidget* window);

// Runs the dialog modally above the window it is opened from (its parent's window, else the
// active modal window or the active window), also when that window stays on top of others;
// when the run ends, that window is activated again and has the keyboard back, as on Windows.
// Keys typed from the start of the run until the dialog has the keyboard reach the dialog, in
// order (platform/ui/modal_keys.h). Opened with no such window (at start-up), the dialog
// stands on its own.
int execModal(QDialog* dialog);

} // namespace widgets
