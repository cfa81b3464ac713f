// Draw of the non-text views: the plain view (background and frame), lines,
// shapes, pictures and sub-report placeholders. Memos draw in memo_text.cpp.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "report/draw_sink.h"
#include "report/font.h"
#include "report/frame.h"
#include "report/picture.h"
#include "report/view.h"
#include "report/view_draw.h"

namespace report {
namespace {

int Rnd(double v) {
  return static_cast<int>(std::nearbyint(v));
}

// Pen of a frame: its colour and style; dashed styles are one pixel wide.
QPen FramePen(const TqdrFrame& f, int width) {
  // A transparent colour or a zero frame width gives no pen, so shapes that use this pen draw only
  // their fill.
  if (f.Color() == clTransparent || f.Width() <= 0) return QPen(Qt::NoPen);
  const Qt::PenStyle style = PenStyleOf(f.Style());
  // Solid frames use the scaled width but never less than one pixel, so a frame scaled to 0 still
  // shows. Every dashed or dotted style is forced to one pixel whatever its width.
  return QPen(ToQColor(f.Color()), style == Qt::SolidLine ? std::max(1, width) : 1, style,
              Qt::FlatCap, Qt::MiterJoin);
}

}  // namespace

void TqdrView::Draw(QPainter& canvas, double scaleX, double scaleY, double offsetX,
                    double offsetY) {
  // Background goes first so the frame is painted over it.
  const TqdrDrawRect r = BeginDraw(*this, scaleX, scaleY, offsetX, offsetY);
  DrawBackground(canvas, *this, r);
  DrawFrame(canvas, *this, r);
}

void TqdrCustomLineView::Draw(QPainter& canvas, double scaleX, double scaleY, double offsetX,
                              double offsetY) {
  if (!Diagonal()) {
    // FitToEdge runs before BeginDraw, so the rectangle is taken from the view as FitToEdge leaves
    // it. A straight line is then drawn as that rectangle's frame.
    FitToEdge();
    DrawFrame(canvas, *this, BeginDraw(*this, scaleX, scaleY, offsetX, offsetY));
    return;
  }
  const TqdrDrawRect r = BeginDraw(*this, scaleX, scaleY, offsetX, offsetY);
  const TqdrFrame& f = *Frame();
  // The diagonal ignores the frame width and is always a one-pixel pen. A transparent colour draws
  // nothing at all.
  if (f.Color() == clTransparent) return;
  canvas.save();
  canvas.setPen(QPen(ToQColor(f.Color()), 1, PenStyleOf(f.Style())));
  canvas.drawLine(r.x, r.y, r.x1, r.y1);
  canvas.restore();
}

void TqdrShapeView::Draw(QPainter& canvas, double scaleX, double scaleY, double offsetX,
                         double offsetY) {
  const TqdrDrawRect r = BeginDraw(*this, scaleX, scaleY, offsetX, offsetY);
  const TqdrFrame& f = *Frame();
  canvas.save();
  canvas.setPen(FramePen(f, r.frameWidth));
  // A fill colour takes precedence over the hatch. A hatch is drawn in the frame's colour, not the
  // view's.
  if (Color() != clTransparent)
    canvas.setBrush(QBrush(ToQColor(Color())));
  else if (HatchOf(BrushStyle()) != Qt::NoBrush)
    canvas.setBrush(QBrush(ToQColor(f.Color()), HatchOf(BrushStyle())));
  else
    canvas.setBrush(Qt::NoBrush);
  // QRect built from two corner points includes both of them, so its width is x1 - x + 1.
  const QRect box(QPoint(r.x, r.y), QPoint(r.x1, r.y1));
  // Integer division truncates the midpoints: for x = 10 and x1 = 15, midX is 12.
  const int midX = (r.x + r.x1) / 2, midY = (r.y + r.y1) / 2;
  switch (Shape()) {
    case TqdrShapeKind::skRectangle:
      canvas.drawRect(box);
      break;
    case TqdrShapeKind::skRoundRectangle: {
      // A positive Curve scales with scaleX. Otherwise the corner is a quarter of the shorter
      // side: an 80 by 40 box gives 10, drawn as radii of 5.
      const double corner =
          Curve() > 0 ? Curve() * 10 * scaleX : std::min(box.width(), box.height()) / 4.0;
      canvas.drawRoundedRect(box, corner / 2, corner / 2);
      break;
    }
    case TqdrShapeKind::skEllipse:
      canvas.drawEllipse(box);
      break;
    case TqdrShapeKind::skTriangle:
      // The apex sits at the top middle and the base runs along the bottom edge.
      canvas.drawPolygon(QPolygon({QPoint(midX, r.y), QPoint(r.x1, r.y1), QPoint(r.x, r.y1)}));
      break;
    case TqdrShapeKind::skDiamond:
      canvas.drawPolygon(
          QPolygon({QPoint(midX, r.y), QPoint(r.x1, midY), QPoint(midX, r.y1), QPoint(r.x, midY)}));
      break;
    case TqdrShapeKind::skDiagonal1:
      // skDiagonal1 runs from bottom-left to top-right. skDiagonal2 runs from top-left to
      // bottom-right.
      canvas.drawLine(r.x, r.y1, r.x1, r.y);
      break;
    case TqdrShapeKind::skDiagonal2:
      canvas.drawLine(r.x, r.y, r.x1, r.y1);
      break;
  }
  canvas.restore();
}

void TqdrPictureView::Draw(QPainter& canvas, double scaleX, double scaleY, double offsetX,
                           double offsetY) {
  const TqdrDrawRect r = BeginDraw(*this, scaleX, scaleY, offsetX, offsetY);
  DrawBackground(canvas, *this, r);
  // Only a painter whose device is a TqdrDrawSink can take the JPEG data directly. On any other
  // device sink is null and jpeg is false.
  auto* sink = dynamic_cast<TqdrDrawSink*>(canvas.device());
  const bool jpeg = sink && Picture()->GraphicClass() == "TJPEGImage";
  // An empty picture yields a null image, which skips the image drawing entirely. The background
  // and frame are still drawn.
  const QImage image = Picture()->IsEmpty() ? QImage() : Picture()->ToImage();
  if (!image.isNull()) {
    const QRectF box(r.x, r.y, r.x1 - r.x, r.y1 - r.y);
    // Without stretching, the image keeps its own pixel size, scaled and placed at the box's
    // top-left.
    QRectF target(box.topLeft(), QSizeF(image.width() * scaleX, image.height() * scaleY));
    if (Stretched()) {
      target = box;
      if (KeepAspectRatio() && image.width() > 0 && image.height() > 0) {
        // The smaller ratio keeps the whole image inside the box. For a 200 by 100 box and a 400
        // by 100 image, k is 0.5 and the image is drawn 200 by 50.
        const double k = std::min(box.width() / image.width(), box.height() / image.height());
        target.setSize(QSizeF(image.width() * k, image.height() * k));
      }
    }
    // Centering applies in every mode. An image larger than the box is centred and then clipped on
    // all sides.
    if (Center()) target.moveCenter(box.center());
    canvas.save();
    // The clip keeps an oversized image inside the box. restore() removes the clip again before
    // the frame is drawn.
    canvas.setClipRect(box, Qt::IntersectClip);
    // A document takes the JPEG file as it is; other devices the decoded pixels.
    if (!jpeg || !sink->DrawJpeg(canvas, target, Picture()->Data())) canvas.drawImage(target, image);
    canvas.restore();
  }
  DrawFrame(canvas, *this, r);
}

void TqdrSubreport::Draw(QPainter& canvas, double scaleX, double scaleY, double offsetX,
                         double offsetY) {
  const TqdrDrawRect r = BeginDraw(*this, scaleX, scaleY, offsetX, offsetY);
  DrawBackground(canvas, *this, r);
  DrawFrame(canvas, *this, r);
  canvas.save();
  QFont font(QString::fromStdString(Font()->Name()));
  // Points become pixels at 96 per inch before scaling: 10 points at scaleY 1 gives 13.33, rounded
  // to 13. The result is never below 1.
  font.setPixelSize(std::max(1, Rnd(Font()->Size() * scaleY * 96 / 72)));
  canvas.setFont(font);
  canvas.setPen(ToQColor(Font()->Color()));
  // Text is drawn at its baseline, so adding the ascent puts the text's top 2 pixels inside the
  // box.
  canvas.drawText(QPoint(r.x + 2, r.y + 2 + QFontMetrics(font).ascent()),
                  QString::fromStdString(Name()));
  canvas.restore();
}

}  // namespace report
