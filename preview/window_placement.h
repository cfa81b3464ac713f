// Placing top-level windows on the screen the same way in every window.
#pragma once

class QWidget;

namespace engine {

// Shows `window` maximised. Without a window manager (a kiosk session, a
// virtual display) the state alone leaves the window at its small default
// size, so it is given the screen's available area first.
void ShowMaximizedOnScreen(QWidget& window);

}  // namespace engine
