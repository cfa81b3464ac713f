// The progress window.
#include "preview/progress_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "report/resources.h"

namespace engine {

namespace {
// Fixed client size that the child geometries below are laid out against; for example the bar is
// inset 12 pixels on each side, so it is 271 - 24 = 247 wide.
constexpr int kWidth = 271, kHeight = 101;
}

// Creates a frameless top-level window that stays on top; it stays hidden until Start shows it.
TqdrProgress::TqdrProgress(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setFixedSize(kWidth, kHeight);
  label_ = new QLabel(this);
  label_->setAlignment(Qt::AlignCenter);
  label_->setGeometry(8, 15, kWidth - 16, 18);
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 100);
  bar_->setTextVisible(false);
  bar_->setGeometry(12, 40, kWidth - 24, 16);
  cancel_ = new QPushButton(QString::fromStdString(report::Resources().Lookup(2)), this);
  // Centred horizontally: (271 - 75) / 2 = 98.
  cancel_->setGeometry((kWidth - 75) / 2, 66, 75, 25);
  // Cancel does not stop any work itself: the caller polls Terminated(), and the hide triggers
  // hideEvent, which re-enables the window Start disabled.
  connect(cancel_, &QPushButton::clicked, this, [this] {
    terminated_ = true;
    hide();
  });
  // Without a primary screen the window keeps its default position.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(kWidth / 2, kHeight / 2));
  }
}

// Re-enables the owner in case the window is destroyed while still shown.
TqdrProgress::~TqdrProgress() {
  EnableOwner();
}

// disabled_ is a QPointer, so it reads null once that window is destroyed and nothing dangling is
// touched.
void TqdrProgress::EnableOwner() {
  if (disabled_) disabled_->setEnabled(true);
  disabled_ = nullptr;
}

// The maximum is ignored: the bar's range stays 0 to 100.
void TqdrProgress::Start(int, const std::string& message, bool showBar, bool showCancel) {
  terminated_ = false;
  cancel_->setVisible(showCancel);
  bar_->setVisible(showBar);
  // With the bar hidden, the label drops to 35 and takes the bar's place.
  label_->move(label_->x(), showBar ? 15 : 35);
  bar_->setValue(0);
  label_->setText(QString::fromStdString(message));
  QWidget* active = QApplication::activeWindow();
  // Only the first active window is kept: a second Start before a hide leaves disabled_ as it is,
  // and an already disabled window is skipped, so EnableOwner never enables a window that was
  // disabled elsewhere.
  if (active && active != this && !disabled_ && active->isEnabled()) {
    disabled_ = active;
    active->setEnabled(false);
  }
  show();
  raise();
  // Lets the window paint before the caller's work blocks the event loop; the later calls do the
  // same and so deliver Cancel clicks.
  QCoreApplication::processEvents();
}

void TqdrProgress::SetMessage(const std::string& message) {
  label_->setText(QString::fromStdString(message));
  QCoreApplication::processEvents();
}

void TqdrProgress::SetPosition(int position) {
  bar_->setValue(position);
  raise();
  QCoreApplication::processEvents();
}

int TqdrProgress::Position() const {
  return bar_->value();
}

void TqdrProgress::hideEvent(QHideEvent* event) {
  EnableOwner();
  QWidget::hideEvent(event);
}

// A frameless window has no title bar, so it is dragged by its body; this keeps the cursor's
// offset inside the window.
void TqdrProgress::mousePressEvent(QMouseEvent* event) {
  dragStart_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TqdrProgress::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - dragStart_);
}

void TqdrProgress::paintEvent(QPaintEvent*) {
  // Borderless: draw a raised edge so the window stands out.
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  // Light top and left edges and dark right and bottom edges give the raised look.
  p.setPen(palette().light().color());
  p.drawLine(0, 0, width() - 1, 0);
  p.drawLine(0, 0, 0, height() - 1);
  p.setPen(palette().dark().color());
  p.drawLine(width() - 1, 0, width() - 1, height() - 1);
  p.drawLine(0, height() - 1, width() - 1, height() - 1);
}

}  // namespace engine
