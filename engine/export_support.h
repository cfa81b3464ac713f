// What the report export filters share: where a page's objects sit on its
// paper, memo lines as they are drawn, colours as RGB, and a view drawn on
// its own into an image for formats that cannot describe it.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <cstdint>
#include <string>
#include <vector>

namespace report {
class TqdrCustomMemoView;
class TqdrPage;
class TqdrView;
}  // namespace report

namespace engine {

// A page's paper in report units (pixels at 96 dpi) and the offset of its
// objects, the left (mirrored on even pages when asked) and top margins.
struct TqdrPaperPlacement {
  double width = 0, height = 0;
  double offsetX = 0, offsetY = 0;
};
TqdrPaperPlacement PaperPlacement(report::TqdrPage* page, int index);

// The picture view the export walk makes for the page's colour, frame and
// picture; it sits on the paper, not inside the margins.
bool IsPageBackground(const report::TqdrView& view);
// A page background without picture, colour or frame: it draws nothing.
bool IsBlankBackground(const report::TqdrView& view);

// 0xRRGGBB of a colour number; -1 for clTransparent.
int32_t RgbOf(int32_t color);

// The view drawn alone at `scale` on a transparent image with room for its
// frame and shadow. `origin` gets the image's top-left corner in unscaled
// page units (objects offset by `offsetX`, `offsetY`). A null image when the
// view draws nothing or would take more than 64 million pixels.
QImage RenderView(report::TqdrView& view, double scale, double offsetX, double offsetY,
                  QPointF& origin);
QByteArray PngBytes(const QImage& image);

}  // namespace engine
