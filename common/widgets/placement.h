#pragma once
// Where a window opens.

class QWidget;

namespace tavrel::widgets {

// Moves `window` (at its current size) to the middle of the primary screen.
void centreOnScreen(QWidget *window);

} // namespace tavrel::widgets
