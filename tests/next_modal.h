// Answering the modal windows a test's next action opens, as a user would.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>
#include <memory>

namespace testutil {

// Runs `act` on the next modal window of type W once it shows. The window
// runs its own event loop, so it is looked for from a timer; when none
// shows within five seconds `act` gets null.
template <class W = QWidget>
void OnNextModal(std::function<void(W*)> act) {
  auto* poll = new QTimer;
  auto ticks = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, [poll, ticks, act] {
    W* modal = qobject_cast<W*>(QApplication::activeModalWidget());
    if (!modal && ++*ticks < 500) return;
    poll->stop();
    poll->deleteLater();
    act(modal);
  });
  poll->start(10);
}

}  // namespace testutil
