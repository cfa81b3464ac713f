// Ruler ticks: whole units labelled, tenths (cm, inch) or 10 pixels marked.
#include "designer/design_ruler.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace designer {

TqdrDesignRuler::TqdrDesignRuler(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), orientation_(orientation) {
  setAutoFillBackground(true);
  setObjectName(orientation == Qt::Horizontal ? "hruler" : "vruler");
}

QSize TqdrDesignRuler::sizeHint() const {
  return orientation_ == Qt::Horizontal ? QSize(100, 20) : QSize(24, 100);
}

void TqdrDesignRuler::paintEvent(QPaintEvent*) {
  // Nothing is drawn until the owner has set all three callbacks.
  if (!Origin || !Zoom || !Units) return;
  QPainter p(this);
  p.fillRect(rect(), QColor(236, 236, 236));
  const TqdrUnits units = Units();
  const double unit = PixelsPerUnit(units);
  // Labelled every unit; for pixels every 100, marked every 10.
  const double major = units == TqdrUnits::Pixels ? 100 : unit;
  const double minor = units == TqdrUnits::Pixels ? 10 : unit / 10;
  const double scale = Zoom() * minor;
  // When marks would be under two device pixels apart, only the background is painted.
  if (scale < 2) return;
  const double origin = Origin();
  const bool h = orientation_ == Qt::Horizontal;
  const int length = h ? width() : height();
  const int thick = h ? height() : width();
  QFont f = font();
  f.setPointSizeF(7);
  p.setFont(f);
  p.setPen(QColor(60, 60, 60));
  // i counts minor marks from the origin and can be negative left of it: with origin 30, scale 10
  // and length 200, i runs from -3 to 17.
  const long first = static_cast<long>(std::floor(-origin / scale));
  const long last = static_cast<long>(std::ceil((length - origin) / scale));
  const long perMajor = std::lround(major / minor);
  for (long i = first; i <= last; ++i) {
    const double at = origin + i * scale;
    // For pixels perMajor is 10, so every tenth mark is long and every fifth is medium; multiples
    // still give 0 under % when i is negative.
    const bool isMajor = perMajor > 0 && i % perMajor == 0;
    const int tick =
        isMajor ? thick / 2 : (i % (perMajor / 2 ? perMajor / 2 : 1) == 0 ? thick / 3 : thick / 5);
    if (h)
      p.drawLine(QPointF(at, thick - tick), QPointF(at, thick));
    else
      p.drawLine(QPointF(thick - tick, at), QPointF(thick, at));
    if (isMajor) {
      // For pixels, i=30 gives the label "300"; for units the label is the whole unit count.
      const QString label = QString::number(i / perMajor * (units == TqdrUnits::Pixels ? 100 : 1));
      if (h)
        p.drawText(QPointF(at + 2, 9), label);
      else
        p.drawText(QPointF(1, at + 10), label);
    }
  }
  p.drawLine(h ? QLineF(0, thick - 1, length, thick - 1) : QLineF(thick - 1, 0, thick - 1, length));
}

void TqdrDesignRuler::mousePressEvent(QMouseEvent* event) {
  // A left press starts a drag straight away, with no movement threshold.
  if (event->button() != Qt::LeftButton || !OnGuideDrag) return;
  dragging_ = true;
  OnGuideDrag(event->globalPosition().toPoint(), false);
}

void TqdrDesignRuler::mouseMoveEvent(QMouseEvent* event) {
  // The ruler keeps the mouse while the button is down, over the workspace too.
  if (dragging_) OnGuideDrag(event->globalPosition().toPoint(), false);
}

void TqdrDesignRuler::mouseReleaseEvent(QMouseEvent* event) {
  // Only the left button ends the drag; the final call carries drop=true so the receiver can
  // commit the guide.
  if (!dragging_ || event->button() != Qt::LeftButton) return;
  dragging_ = false;
  OnGuideDrag(event->globalPosition().toPoint(), true);
}

}  // namespace designer
