// Pen, brush, graphics and canvas over Qt's painter.
#include "report/graphics.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <algorithm>

#include "core/atomic_file.h"
#include "core/error.h"
#include "core/file_guards.h"
#include "report/font.h"

namespace report {

// The names under which scripts see the pen's Style values.
const core::EnumType kPenStyleType{
    "TPenStyle",
    {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"}};
const core::EnumType kPenModeType{
    "TPenMode",
    {"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy", "pmMergePenNot",
     "pmMaskPenNot", "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge", "pmMask",
     "pmNotMask", "pmXor", "pmNotXor"}};

namespace {

// Larger images than this are refused: a script's typo must not take the
// machine's memory (8192 x 8192 x 4 bytes is 256 MiB).
constexpr int kMaxSide = 8192;

// 0 is allowed, giving an empty picture, and so is 8192; -1 or 8193 throws before any image is
// allocated.
int CheckedSide(int v) {
  if (v < 0 || v > kMaxSide)
    throw core::Error("Invalid picture size: " + std::to_string(v));
  return v;
}

// The explicit length keeps bytes after an embedded NUL.
QString Q(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

// The low byte is red, the next green, the third blue: 0x0000FF gives (255, 0, 0) and 0xFF0000
// gives (0, 0, 255). A negative value gives black, and the top byte of a non-negative one is
// ignored.
QColor ColorOfTColor(int color) {
  if (color < 0) return QColor(Qt::black);
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// Swaps the red and blue bytes and keeps green in place: 0x112233 becomes 0x332211.
int TColorOfRgb(unsigned rgb) {
  return static_cast<int>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

// An empty text means the part may be freed; an owned part gives the reason it may not.
std::string TqdrOwnedPart::WhyNotFreeable() const {
  if (!owned_) return {};
  return "Cannot free " + std::string(ClassName()) + ": it belongs to another object";
}

// ---------------------------------------------------------------------------

const core::ClassInfo* TqdrPen::StaticClass() {
  static const core::ClassInfo* info =
      core::ClassBuilder<TqdrPen>("TPen", nullptr)
          .Factory<>()
          .Integer<&TqdrPen::Color, &TqdrPen::SetColor>("Color")
          .Enum<&TqdrPen::Mode, &TqdrPen::SetMode>("Mode", &kPenModeType)
          .Enum<&TqdrPen::Style, &TqdrPen::SetStyle>("Style", &kPenStyleType)
          .Integer<&TqdrPen::Width, &TqdrPen::SetWidth>("Width")
          .Done();
  return info;
}

void TqdrPen::SetWidth(int v) {
  // Widths outside 0..1000 are clamped; PreparePainter draws width 0 as 1.
  width_ = std::clamp(v, 0, 1000);
}

// Null, another type, or the pen itself leaves this pen unchanged.
void TqdrPen::Assign(const TqdrPersistent* source) {
  auto* p = dynamic_cast<const TqdrPen*>(source);
  if (!p || p == this) return;
  color_ = p->color_;
  width_ = p->width_;
  style_ = p->style_;
  mode_ = p->mode_;
}

const core::ClassInfo* TqdrBrush::StaticClass() {
  static const core::ClassInfo* info =
      core::ClassBuilder<TqdrBrush>("TBrush", nullptr)
          .Factory<>()
          .Integer<&TqdrBrush::Color, &TqdrBrush::SetColor>("Color")
          .Enum<&TqdrBrush::Style, &TqdrBrush::SetStyle>("Style", &kBrushStyleType)
          .Done();
  return info;
}

void TqdrBrush::Assign(const TqdrPersistent* source) {
  auto* b = dynamic_cast<const TqdrBrush*>(source);
  if (!b || b == this) return;
  color_ = b->color_;
  style_ = b->style_;
}

// ---------------------------------------------------------------------------

const core::ClassInfo* TqdrGraphic::StaticClass() {
  static const core::ClassInfo* info =
      core::ClassBuilder<TqdrGraphic>("TGraphic", nullptr).Factory<>().Done();
  return info;
}

TqdrGraphic::TqdrGraphic() = default;
TqdrGraphic::~TqdrGraphic() = default;

// Ending the canvas's painter writes its drawing into image_, so each method that reads, resizes
// or replaces the image calls this first.
void TqdrGraphic::Flush() const {
  if (canvas_) canvas_->Finish();
}

QImage& TqdrGraphic::MutableImage() {
  Flush();
  return image_;
}

int TqdrGraphic::Width() const {
  return width_;
}

int TqdrGraphic::Height() const {
  return height_;
}

// A new size keeps what fits of the drawing; new parts are white.
static void Resize(QImage& image, int w, int h) {
  if (w == image.width() && h == image.height()) return;
  QImage next(w, h, QImage::Format_ARGB32_Premultiplied);
  // A null image with both sides positive means the allocation failed; a zero side gives a null
  // image on purpose.
  if (next.isNull() && w > 0 && h > 0) core::ThrowOutOfMemory();
  next.fill(Qt::white);
  // The old drawing is copied at the top left: a 100x50 picture grown to 200x50 keeps its left 100
  // columns and gets white on the right, while shrinking crops.
  if (!image.isNull() && w > 0 && h > 0) {
    QPainter p(&next);
    p.drawImage(0, 0, image);
  }
  image = std::move(next);
}

void TqdrGraphic::SetWidth(int v) {
  Flush();
  // The flush comes first because Resize replaces image_, which an open painter may still be
  // drawing into.
  width_ = CheckedSide(v);
  Resize(image_, width_, height_);
}

void TqdrGraphic::SetHeight(int v) {
  Flush();
  height_ = CheckedSide(v);
  Resize(image_, width_, height_);
}

void TqdrGraphic::LoadFromBytes(std::string_view bytes) {
  Flush();
  QImage image;
  // The length is capped at INT32_MAX for Qt's int parameter.
  if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                          static_cast<int>(std::min<size_t>(bytes.size(), INT32_MAX))))
    throw core::Error("Unknown picture file format");
  // The size limit is checked after decoding, and the message gives the larger side.
  if (image.width() > kMaxSide || image.height() > kMaxSide)
    throw core::Error("Invalid picture size: " + std::to_string(std::max(image.width(), image.height())));
  // Stored in the same premultiplied format that Resize creates.
  image_ = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  width_ = image_.width();
  height_ = image_.height();
}

static std::string Encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // A null image encodes to no bytes without an error; only a failed save throws.
  if (!image.isNull() && !image.save(&buffer, format))
    throw core::Error("Cannot encode the picture");
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::string TqdrGraphic::SaveToBytes() const {
  Flush();
  return Encode(image_, "PNG");
}

void TqdrGraphic::PaintOn(QPainter& painter, const QRectF& target) const {
  Flush();
  // The image is stretched to fill the target rectangle.
  if (!image_.isNull()) painter.drawImage(target, image_);
}

QImage TqdrGraphic::ToImage() const {
  Flush();
  return image_;
}

void TqdrGraphic::Assign(const TqdrPersistent* source) {
  auto* g = dynamic_cast<const TqdrGraphic*>(source);
  if (!g || g == this) return;
  Flush();
  // The source's ToImage flushes the source's own canvas, and a metafile source is rasterised by
  // its ToImage.
  image_ = g->ToImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  width_ = image_.width();
  height_ = image_.height();
}

// ---------------------------------------------------------------------------

const core::ClassInfo* TqdrBitmap::StaticClass() {
  static const core::ClassInfo* info =
      core::ClassBuilder<TqdrBitmap>("TBitmap", TqdrGraphic::StaticClass())
          .Factory<>()
          .Object<&TqdrBitmap::Canvas>("Canvas", TqdrCanvas::StaticClass(), core::pfReadOnly)
          .Done();
  return info;
}

// The canvas is created on first use and bound to image_; being owned, a script cannot free it.
// Its drawing reaches image_ when a later read or resize flushes it.
TqdrCanvas* TqdrBitmap::Canvas() {
  if (!canvas_) {
    canvas_ = std::make_unique<TqdrCanvas>();
    canvas_->SetOwned(true);
    canvas_->BindImage(&image_);
  }
  return canvas_.get();
}

std::string TqdrBitmap::SaveToBytes() const {
  Flush();
  // Converted to RGB32 first, so the BMP carries no alpha.
  return Encode(image_.convertToFormat(QImage::Format_RGB32), "BMP");
}

// ---------------------------------------------------------------------------

const core::ClassInfo* TqdrMetafile::StaticClass() {
  static const core::ClassInfo* info =
      core::ClassBuilder<TqdrMetafile>("TMetafile", TqdrGraphic::StaticClass()).Factory<>().Done();
  return info;
}

// Only the size is recorded; the picture is left as it is, and PaintOn scales it by this size.
void TqdrMetafile::SetWidth(int v) {
  width_ = CheckedSide(v);
}

void TqdrMetafile::SetHeight(int v) {
  height_ = CheckedSide(v);
}

void TqdrMetafile::LoadFromBytes(std::string_view bytes) {
  QPicture picture;
  QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
  picture.setData(data.constData(), static_cast<uint>(data.size()));
  // Bytes that are not a recording are decoded as an image (unknown formats throw there) and
  // recorded as one drawImage. Empty bytes leave a null picture and take the size branch below.
  if (picture.isNull() && !bytes.empty()) {
    // Not a recording: an image played as the metafile's content.
    TqdrGraphic image;
    image.LoadFromBytes(bytes);
    QPicture recorded;
    {
      QPainter p(&recorded);
      p.drawImage(0, 0, image.ToImage());
    }
    picture = recorded;
    width_ = image.Width();
    height_ = image.Height();
  } else {
    const QRect r = picture.boundingRect();
    // The size reaches the bounding rectangle's far edge: right 99 gives width 100, clamped to the
    // picture limit.
    width_ = std::clamp(r.right() + 1, 0, kMaxSide);
    height_ = std::clamp(r.bottom() + 1, 0, kMaxSide);
  }
  picture_ = picture;
}

std::string TqdrMetafile::SaveToBytes() const {
  // A null picture gives no bytes.
  return std::string(picture_.data(), picture_.size());
}

void TqdrMetafile::PaintOn(QPainter& painter, const QRectF& target) const {
  // Without a size there is nothing to scale by, so nothing is drawn.
  if (width_ <= 0 || height_ <= 0) return;
  painter.save();
  painter.translate(target.topLeft());
  // The recorded size maps onto the target: width 200 into a 100-wide target scales by 0.5.
  painter.scale(target.width() / width_, target.height() / height_);
  painter.drawPicture(0, 0, picture_);
  painter.restore();
}

QImage TqdrMetafile::ToImage() const {
  // At least 1x1, so a metafile of size 0 gives one white pixel rather than a null image.
  QImage image(std::max(width_, 1), std::max(height_, 1), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) core::ThrowOutOfMemory();
  image.fill(Qt::white);
  QPainter p(&image);
  p.drawPicture(0, 0, picture_);
  return image;
}

void TqdrMetafile::Assign(const TqdrPersistent* source) {
  // A metafile source's recording is copied as it is; any other graphic is rasterised and recorded
  // as one image.
  if (auto* m = dynamic_cast<const TqdrMetafile*>(source)) {
    if (m == this) return;
    picture_ = m->picture_;
    width_ = m->width_;
    height_ = m->height_;
    return;
  }
  auto* g = dynamic_cast<const TqdrGraphic*>(source);
  if (!g) return;
  QPicture recorded;
  {
    QPainter p(&recorded);
    p.drawImage(0, 0, g->ToImage());
  }
  picture_ = recorded;
  width_ = g->Width();
  height_ = g->Height();
}

// ---------------------------------------------------------------------------

const core::ClassInfo* TqdrCanvas::StaticClass() {
  static const core::ClassInfo* info =
      core::ClassBuilder<TqdrCanvas>("TCanvas", nullptr)
          .Factory<>()
          .Object<&TqdrCanvas::Brush, &TqdrCanvas::SetBrush>("Brush", TqdrBrush::StaticClass())
          .Object<&TqdrCanvas::Font, &TqdrCanvas::SetFont>("Font", TqdrFont::StaticClass())
          .Object<&TqdrCanvas::Pen, &TqdrCanvas::SetPen>("Pen", TqdrPen::StaticClass())
          .Done();
  return info;
}

TqdrCanvas::TqdrCanvas()
    : font_(std::make_unique<TqdrFont>()),
      pen_(std::make_unique<TqdrPen>()),
      brush_(std::make_unique<TqdrBrush>()) {
  // The pen and brush are owned by the canvas and cannot be freed by a script; the font is not
  // marked.
  pen_->SetOwned(true);
  brush_->SetOwned(true);
}

TqdrCanvas::~TqdrCanvas() {
  Finish();
}

// The setters copy values into the canvas's own objects, so the canvas never points at the object
// passed in; null is ignored.
void TqdrCanvas::SetFont(TqdrFont* v) {
  if (v) font_->Assign(v);
}

void TqdrCanvas::SetPen(TqdrPen* v) {
  if (v) pen_->Assign(v);
}

void TqdrCanvas::SetBrush(TqdrBrush* v) {
  if (v) brush_->Assign(v);
}

// Binding ends the current painter first; a canvas has either an image or a device, never both.
void TqdrCanvas::BindImage(QImage* image) {
  Finish();
  image_ = image;
  device_ = nullptr;
}

void TqdrCanvas::BindDevice(QPaintDevice* device) {
  Finish();
  image_ = nullptr;
  device_ = device;
}

void TqdrCanvas::Finish() {
  if (painter_) painter_->end();
  painter_.reset();
}

// The painter is made on the first drawing call and kept until Finish. Null when nothing is bound,
// the bound image is null, or begin fails; antialiasing is off so lines cover whole pixels.
QPainter* TqdrCanvas::Painter() {
  if (painter_) return painter_.get();
  QPaintDevice* target = image_ ? static_cast<QPaintDevice*>(image_) : device_;
  if (!target || (image_ && image_->isNull())) return nullptr;
  auto p = std::make_unique<QPainter>();
  if (!p->begin(target)) return nullptr;
  p->setRenderHint(QPainter::Antialiasing, false);
  painter_ = std::move(p);
  return painter_.get();
}

void TqdrCanvas::PreparePainter(QPainter& p, bool fill) {
  QColor color = ColorOfTColor(pen_->Color());
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
  // Raster operations are used only on an image; on any other device these modes draw as a plain
  // copy.
  bool raster = image_ != nullptr;
  switch (pen_->Mode()) {
    // Black and white replace the pen colour and otherwise draw as a copy.
    case TPenMode::pmBlack: color = Qt::black; break;
    case TPenMode::pmWhite: color = Qt::white; break;
    case TPenMode::pmNot:
      if (raster) mode = QPainter::RasterOp_NotDestination;
      break;
    case TPenMode::pmNotCopy:
      if (raster) mode = QPainter::RasterOp_NotSource;
      break;
    case TPenMode::pmMerge:
      if (raster) mode = QPainter::RasterOp_SourceOrDestination;
      break;
    case TPenMode::pmMask:
      if (raster) mode = QPainter::RasterOp_SourceAndDestination;
      break;
    case TPenMode::pmXor:
      if (raster) mode = QPainter::RasterOp_SourceXorDestination;
      break;
    case TPenMode::pmNotXor:
      if (raster) mode = QPainter::RasterOp_NotSourceXorDestination;
      break;
    // These modes draw with plain source-over.
    case TPenMode::pmNop:
    case TPenMode::pmCopy:
    case TPenMode::pmMergePenNot:
    case TPenMode::pmMaskPenNot:
    case TPenMode::pmMergeNotPen:
    case TPenMode::pmMaskNotPen:
    case TPenMode::pmNotMerge:
    case TPenMode::pmNotMask:
      break;
  }
  p.setCompositionMode(mode);
  Qt::PenStyle style = Qt::SolidLine;
  switch (pen_->Style()) {
    case TPenStyle::psSolid: style = Qt::SolidLine; break;
    case TPenStyle::psDash: style = Qt::DashLine; break;
    case TPenStyle::psDot: style = Qt::DotLine; break;
    case TPenStyle::psDashDot: style = Qt::DashDotLine; break;
    case TPenStyle::psDashDotDot: style = Qt::DashDotDotLine; break;
    case TPenStyle::psClear: style = Qt::NoPen; break;
    case TPenStyle::psInsideFrame: style = Qt::SolidLine; break;
  }
  // pmNop draws no outline whatever the style is.
  if (pen_->Mode() == TPenMode::pmNop) style = Qt::NoPen;
  // Width 0 draws as 1, with square caps and mitred joins.
  QPen pen(color, std::max(pen_->Width(), 1), style, Qt::SquareCap, Qt::MiterJoin);
  p.setPen(pen);
  Qt::BrushStyle brush = Qt::SolidPattern;
  switch (brush_->Style()) {
    case TBrushStyle::bsSolid: brush = Qt::SolidPattern; break;
    case TBrushStyle::bsClear: brush = Qt::NoBrush; break;
    case TBrushStyle::bsHorizontal: brush = Qt::HorPattern; break;
    case TBrushStyle::bsVertical: brush = Qt::VerPattern; break;
    case TBrushStyle::bsFDiagonal: brush = Qt::FDiagPattern; break;
    case TBrushStyle::bsBDiagonal: brush = Qt::BDiagPattern; break;
    case TBrushStyle::bsCross: brush = Qt::CrossPattern; break;
    case TBrushStyle::bsDiagCross: brush = Qt::DiagCrossPattern; break;
  }
  // Without fill the brush is empty, so line drawing never fills.
  p.setBrush(fill ? QBrush(ColorOfTColor(brush_->Color()), brush) : QBrush());
}

// Only stores the position; LineTo draws from it and moves it even when no painter could be made.
void TqdrCanvas::MoveTo(int x, int y) {
  penX_ = x;
  penY_ = y;
}

void TqdrCanvas::LineTo(int x, int y) {
  if (QPainter* p = Painter()) {
    PreparePainter(*p, false);
    p->drawLine(penX_, penY_, x, y);
  }
  penX_ = x;
  penY_ = y;
}

// The figures cover x1..x2-1 and y1..y2-1, the outline inside.
static QRect Box(int x1, int y1, int x2, int y2) {
  // Example: (10, 10, 20, 15) gives a QRect from (10, 10) to (19, 14), 10 by 5; swapped corners
  // give the same box.
  return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
               QPoint(std::max(x1, x2) - 1, std::max(y1, y2) - 1));
}

void TqdrCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (QPainter* p = Painter()) {
    PreparePainter(*p, true);
    const QRect r = Box(x1, y1, x2, y2);
    // A QPainter outline covers one pixel more than the rectangle each way with a 1-pixel pen, so
    // shrinking by one keeps it inside x1..x2-1.
    p->drawRect(r.adjusted(0, 0, -1, -1));
  }
}

void TqdrCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (QPainter* p = Painter()) {
    PreparePainter(*p, true);
    p->drawEllipse(Box(x1, y1, x2, y2).adjusted(0, 0, -1, -1));
  }
}

void TqdrCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
  if (QPainter* p = Painter()) {
    PreparePainter(*p, true);
    // x3 and y3 are the full corner ellipse, so the radii are half of them.
    p->drawRoundedRect(Box(x1, y1, x2, y2).adjusted(0, 0, -1, -1), x3 / 2.0, y3 / 2.0);
  }
}

static QFont PixelFont(const TqdrFont& f) {
  QFont font = f.ToQFont();
  // Canvas pixels are screen pixels: the font's height in them.
  const int h = f.Height();
  // The sign of the height is ignored and it is clamped to 1..2000 pixels; height 0 keeps the size
  // ToQFont gave.
  if (h != 0) font.setPixelSize(std::clamp(h < 0 ? -h : h, 1, 2000));
  return font;
}

void TqdrCanvas::TextOut(int x, int y, const std::string& text) {
  QPainter* p = Painter();
  if (!p) return;
  const QFont font = PixelFont(*font_);
  p->setFont(font);
  QFontMetricsF m(font, p->device());
  const QString s = Q(text);
  // The box is the text's advance by the line height, with y as its top; the baseline goes at y
  // plus the ascent.
  const QRectF box(x, y, m.horizontalAdvance(s), m.height());
  // Reset because PreparePainter may have left a raster operation on the painter.
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (brush_->Style() != TBrushStyle::bsClear)
    p->fillRect(box, ColorOfTColor(brush_->Color()));
  p->setPen(ColorOfTColor(font_->Color()));
  p->drawText(QPointF(x, y + m.ascent()), s);
}

int TqdrCanvas::TextWidth(const std::string& text) {
  const QFont font = PixelFont(*font_);
  QPaintDevice* target = image_ ? static_cast<QPaintDevice*>(image_) : device_;
  if (target && (!image_ || !image_->isNull()))
    return static_cast<int>(QFontMetricsF(font, target).horizontalAdvance(Q(text)) + 0.5);
  return static_cast<int>(QFontMetricsF(font).horizontalAdvance(Q(text)) + 0.5);
}

int TqdrCanvas::TextHeight(const std::string& text) {
  (void)text;
  const QFont font = PixelFont(*font_);
  QPaintDevice* target = image_ ? static_cast<QPaintDevice*>(image_) : device_;
  if (target && (!image_ || !image_->isNull()))
    return static_cast<int>(QFontMetricsF(font, target).height() + 0.5);
  return static_cast<int>(QFontMetricsF(font).height() + 0.5);
}

void TqdrCanvas::Draw(int x, int y, const TqdrGraphic& graphic) {
  // Draws at the graphic's own size.
  StretchDraw(x, y, x + graphic.Width(), y + graphic.Height(), graphic);
}

void TqdrCanvas::StretchDraw(int x1, int y1, int x2, int y2, const TqdrGraphic& graphic) {
  // An empty graphic draws nothing.
  if (graphic.Width() <= 0 || graphic.Height() <= 0) return;
  QPainter* p = Painter();
  if (!p) return;
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  graphic.PaintOn(*p, QRectF(x1, y1, x2 - x1, y2 - y1));
}

int TqdrCanvas::Pixel(int x, int y) {
  // -1 for a canvas not bound to an image and for a point outside it; Finish first so pending
  // drawing is in the pixels.
  if (!image_) return -1;
  Finish();
  if (!image_->valid(x, y)) return -1;
  // Alpha is dropped and the colour turned into TColor byte order.
  return TColorOfRgb(image_->pixel(x, y) & 0xFFFFFF);
}

void TqdrCanvas::SetPixel(int x, int y, int color) {
  if (image_) {
    Finish();
    // An image is written directly, and points outside it are ignored; on a device the point is
    // drawn in that colour.
    if (image_->valid(x, y)) image_->setPixel(x, y, ColorOfTColor(color).rgb());
    return;
  }
  if (QPainter* p = Painter()) {
    p->setPen(ColorOfTColor(color));
    p->drawPoint(x, y);
  }
}

// ---------------------------------------------------------------------------

const core::ClassInfo* TqdrMetafileCanvas::StaticClass() {
  static const core::ClassInfo* info =
      core::ClassBuilder<TqdrMetafileCanvas>("TMetafileCanvas", TqdrCanvas::StaticClass()).Done();
  return info;
}

// The serial taken now lets the destructor check that the metafile still exists.
TqdrMetafileCanvas::TqdrMetafileCanvas(TqdrMetafile* metafile)
    : metafile_(metafile), metafileSerial_(metafile ? metafile->LiveSerial() : 0) {
  // Records into the canvas's own picture; the metafile's existing content is replayed into it
  // first.
  BindDevice(&recording_);
  // Drawing so far stays under the new one.
  if (metafile_)
    if (QPainter* p = Painter()) p->drawPicture(0, 0, metafile_->Picture());
}

TqdrMetafileCanvas::~TqdrMetafileCanvas() {
  // Ending the painter closes the recording before it is copied. A metafile that no longer exists
  // is left alone, and a size is set from the bounding rectangle only where it was 0.
  Finish();
  if (metafile_ && core::IsAlive(metafileSerial_)) {
    metafile_->Picture() = recording_;
    const QRect r = recording_.boundingRect();
    if (metafile_->Width() == 0) metafile_->SetWidth(std::clamp(r.right() + 1, 0, kMaxSide));
    if (metafile_->Height() == 0) metafile_->SetHeight(std::clamp(r.bottom() + 1, 0, kMaxSide));
  }
}

// ---------------------------------------------------------------------------

std::string ReadPictureFile(const std::string& fileName) {
  // Only regular files: a pipe named by a template would block the run for ever.
  return core::ReadInputFile(fileName, core::kMaxTextBytes, "File");
}

void WritePictureFile(const std::string& fileName, const std::string& bytes) {
  // The bytes become the file only at Commit, after the whole write.
  core::AtomicFile file(fileName);
  file.Write(bytes.data(), bytes.size());
  file.Commit();
}

}  // namespace report
