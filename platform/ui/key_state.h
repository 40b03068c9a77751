#pragma once

namespace ui {

// Whether a key is held down, as the application saw its press and release events. Tracking
// starts with the first call of trackKeyState and covers every window of the application.
void trackKeyState();
bool isKeyDown(int key); // a Qt::Key value

} // namespace ui
