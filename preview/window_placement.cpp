/*
 * Gives a window the primary screen's available area before maximising it, for sessions without a
 * window manager.
 */
#include "preview/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace engine {

void ShowMaximizedOnScreen(QWidget& window) {
  if (QScreen* screen = QGuiApplication::primaryScreen())
    window.setGeometry(screen->availableGeometry());
  window.showMaximized();
}

}  // namespace engine
