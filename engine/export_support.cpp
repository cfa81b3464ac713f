// Placement, texts, colours and images for the export filters.
#include "engine/export_support.h"

#include <QBuffer>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/text_util.h"
#include "report/frame.h"
#include "report/page.h"
#include "report/picture.h"
#include "report/types.h"
#include "report/view.h"

namespace engine {

namespace {
// Caps the image area RenderView will allocate: 64 × 1024 × 1024 = 67,108,864 pixels.
constexpr double kMaxPixels = 64.0 * 1024 * 1024;
}  // namespace

TqdrPaperPlacement PaperPlacement(report::TqdrPage* page, int index) {
  // A page that is not a report page falls back to 210 × 297 paper with its objects at the paper's
  // corner.
  TqdrPaperPlacement p{210 * report::qr01cm, 297 * report::qr01cm, 0, 0};
  if (auto* rp = dynamic_cast<report::TqdrReportPage*>(page)) {
    p.width = rp->PaperWidth() * report::qr01cm;
    p.height = rp->PaperHeight() * report::qr01cm;
    // With mirrored margins, odd zero-based indexes (the second, fourth… page) take the right
    // margin as their left offset; index 1 with margins 10/20 offsets by 20.
    p.offsetX = (rp->MirrorMargins() && index % 2 == 1 ? rp->RightMargin() : rp->LeftMargin()) *
                report::qr01cm;
    p.offsetY = rp->TopMargin() * report::qr01cm;
  }
  return p;
}

bool IsPageBackground(const report::TqdrView& view) {
  // Only a parentless view with this exact name counts, so a band's object that happens to share
  // the name is still exported as a view.
  return !view.Parent() && view.Name() == "_pagebackground";
}

bool IsBlankBackground(const report::TqdrView& view) {
  auto* picture = dynamic_cast<const report::TqdrPictureView*>(&view);
  return picture && picture->Picture()->IsEmpty() && view.Color() == report::clTransparent &&
         view.Frame()->Typ() == 0;
}

int32_t RgbOf(int32_t color) {
  if (color == report::clTransparent) return -1;
  // Swaps the low and high bytes and drops anything above 24 bits: 0x00332211 becomes 0x112233.
  return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

QImage RenderView(report::TqdrView& view, double scale, double offsetX, double offsetY,
                  QPointF& origin) {
  const report::TqdrRect r = view.GetAbsoluteBounds();
  // Frames are drawn centred on the edges and shadows outside them.
  const double margin = std::ceil(view.Frame()->Width() + view.Frame()->ShadowWidth()) + 2;
  const double left = offsetX + r.Left - margin, top = offsetY + r.Top - margin;
  const double width = (r.Right - r.Left + 2 * margin) * scale;
  const double height = (r.Bottom - r.Top + 2 * margin) * scale;
  origin = QPointF(left, top);
  // The negated test also rejects NaN sizes.
  if (!(width >= 1 && height >= 1) || width * height > kMaxPixels) return QImage();
  QImage image(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)),
               QImage::Format_ARGB32_Premultiplied);
  // A failed allocation gives a null image, returned as if the view drew nothing.
  if (image.isNull()) return image;
  image.fill(Qt::transparent);
  QPainter painter(&image);
  // Shifting by offsetX − left (the margin plus the view's left, scaled) lands the view's bounds
  // inside the margin of the image.
  view.Draw(painter, scale, scale, (offsetX - left) * scale, (offsetY - top) * scale);
  return image;
}

QByteArray PngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

}  // namespace engine
