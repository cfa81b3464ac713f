// The PDF paint device and its paint engine: QPainter calls become content
// stream operators in device pixels under one page transform.
#include "engine/pdf_paint_device.h"

#include <QBrush>
#include <QGlyphRun>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QRawFont>
#include <QTextItem>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

#include "core/error.h"

namespace engine {

namespace {

uint32_t RgbOf(const QColor& c) {
  return static_cast<uint32_t>(c.red()) << 16 | static_cast<uint32_t>(c.green()) << 8 |
         static_cast<uint32_t>(c.blue());
}

// Each object sets its colours: the 256 component values are formatted once.
void AppendColor(std::string& out, uint32_t rgb, const char* op) {
  static const std::array<std::string, 256> kComponents = [] {
    std::array<std::string, 256> texts;
    for (size_t i = 0; i < texts.size(); ++i) {
      AppendNumber(texts[i], static_cast<double>(i) / 255.0, 3);
      texts[i] += ' ';
    }
    return texts;
  }();
  for (int shift = 16; shift >= 0; shift -= 8) out += kComponents[(rgb >> shift) & 0xFF];
  out += op;
  out += '\n';
}

void AppendMatrix(std::string& out, const QTransform& m, const char* op) {
  AppendNumber(out, m.m11(), 5);
  out += ' ';
  AppendNumber(out, m.m12(), 5);
  out += ' ';
  AppendNumber(out, m.m21(), 5);
  out += ' ';
  AppendNumber(out, m.m22(), 5);
  out += ' ';
  AppendNumber(out, m.dx());
  out += ' ';
  AppendNumber(out, m.dy());
  out += ' ';
  out += op;
  out += '\n';
}

void AppendInt(std::string& out, long long v) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, end);
}

void AppendPoint(std::string& out, const QPointF& p, const char* op) {
  AppendNumber(out, p.x());
  out += ' ';
  AppendNumber(out, p.y());
  out += ' ';
  out += op;
  out += '\n';
}

void AppendPathOps(std::string& out, const QPainterPath& path) {
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element& e = path.elementAt(i);
    switch (e.type) {
      case QPainterPath::MoveToElement:
        AppendPoint(out, e, "m");
        break;
      case QPainterPath::LineToElement:
        AppendPoint(out, e, "l");
        break;
      case QPainterPath::CurveToElement:
        if (i + 2 < path.elementCount()) {
          AppendNumber(out, e.x);
          out += ' ';
          AppendNumber(out, e.y);
          out += ' ';
          const QPainterPath::Element& c2 = path.elementAt(i + 1);
          AppendNumber(out, c2.x);
          out += ' ';
          AppendNumber(out, c2.y);
          out += ' ';
          AppendPoint(out, path.elementAt(i + 2), "c");
          i += 2;
        }
        break;
      case QPainterPath::CurveToDataElement:
        break;
    }
  }
}

// A path of one axis-aligned rectangle (as QPainterPath::addRect and clip
// rectangles give it): its box, for the short "re" operator.
bool IsBox(const QPainterPath& path, QRectF& box) {
  if (path.elementCount() != 5) return false;
  for (int i = 1; i < 5; ++i) {
    const QPainterPath::Element& a = path.elementAt(i - 1);
    const QPainterPath::Element& b = path.elementAt(i);
    if (b.type != QPainterPath::LineToElement || (a.x != b.x && a.y != b.y)) return false;
  }
  const QPainterPath::Element& first = path.elementAt(0);
  const QPainterPath::Element& last = path.elementAt(4);
  if (first.x != last.x || first.y != last.y) return false;
  box = path.boundingRect();
  return true;
}

void AppendBox(std::string& out, const QRectF& box) {
  AppendNumber(out, box.x());
  out += ' ';
  AppendNumber(out, box.y());
  out += ' ';
  AppendNumber(out, box.width());
  out += ' ';
  AppendNumber(out, box.height());
  out += " re\n";
}

// Path operators of a path, a rectangle as one "re".
void AppendShape(std::string& out, const QPainterPath& path) {
  QRectF box;
  if (!IsBox(path, box)) {
    AppendPathOps(out, path);
    return;
  }
  AppendBox(out, box);
}

size_t& LastPageSize() {
  thread_local size_t size = 0;
  return size;
}

uint64_t HashBytes(const void* data, size_t size, uint64_t h = 1469598103934665603ull) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// Width, height and component count from a JPEG's frame header; false when
// the bytes are not a baseline or progressive JPEG a PDF reader takes as is.
bool JpegFrame(const std::string& j, int& width, int& height, int& components) {
  if (j.size() < 4 || static_cast<uint8_t>(j[0]) != 0xFF || static_cast<uint8_t>(j[1]) != 0xD8)
    return false;
  size_t at = 2;
  while (at + 4 <= j.size()) {
    if (static_cast<uint8_t>(j[at]) != 0xFF) return false;
    const uint8_t marker = static_cast<uint8_t>(j[at + 1]);
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    const size_t length =
        static_cast<size_t>(static_cast<uint8_t>(j[at + 2]) << 8 | static_cast<uint8_t>(j[at + 3]));
    if (length < 2) return false;
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
      if (at + 10 > j.size()) return false;
      height = static_cast<uint8_t>(j[at + 5]) << 8 | static_cast<uint8_t>(j[at + 6]);
      width = static_cast<uint8_t>(j[at + 7]) << 8 | static_cast<uint8_t>(j[at + 8]);
      components = static_cast<uint8_t>(j[at + 9]);
      return width > 0 && height > 0 && (components == 1 || components == 3) &&
             static_cast<uint8_t>(j[at + 4]) == 8;
    }
    if (marker == 0xDA ||
        (marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC))
      return false;  // scan before a frame header, or a coding PDF readers lack
    at += 2 + length;
  }
  return false;
}

}  // namespace

class TqdrPdfPaintEngine : public QPaintEngine {
 public:
  explicit TqdrPdfPaintEngine(TqdrPdfPaintDevice* device)
      : QPaintEngine(QPaintEngine::AllFeatures &
                     ~(QPaintEngine::PorterDuff | QPaintEngine::PerspectiveTransform |
                       QPaintEngine::BlendModes | QPaintEngine::RasterOpModes)),
        device_(device) {}

  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return static_cast<Type>(QPaintEngine::User + 18); }

  void updateState(const QPaintEngineState& state) override {
    const DirtyFlags flags = state.state();
    if (flags & DirtyPen) pen_ = state.pen();
    if (flags & DirtyBrush) brush_ = state.brush();
    if (flags & DirtyTransform) xf_ = state.transform();
    if (flags & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled)) clipDirty_ = true;
  }

  void drawRects(const QRectF* rects, int count) override {
    for (int i = 0; i < count; ++i) {
      QPainterPath path;
      path.addRect(rects[i]);
      drawPath(path);
    }
  }
  void drawRects(const QRect* rects, int count) override {
    for (int i = 0; i < count; ++i) drawRects(&static_cast<const QRectF&>(QRectF(rects[i])), 1);
  }
  void drawLines(const QLineF* lines, int count) override {
    if (!PenOn()) return;
    Prepare();
    SetStroke();
    for (int i = 0; i < count; ++i) {
      AppendPoint(content_, xf_.map(lines[i].p1()), "m");
      AppendPoint(content_, xf_.map(lines[i].p2()), "l");
    }
    content_ += "S\n";
  }
  void drawLines(const QLine* lines, int count) override {
    for (int i = 0; i < count; ++i) {
      const QLineF l(lines[i]);
      drawLines(&l, 1);
    }
  }
  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
    if (count < 2) return;
    QPainterPath path(points[0]);
    for (int i = 1; i < count; ++i) path.lineTo(points[i]);
    if (mode == PolylineMode) {
      if (!PenOn()) return;
      Prepare();
      SetStroke();
      AppendPathOps(content_, xf_.map(path));
      content_ += "S\n";
      return;
    }
    path.closeSubpath();
    path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
    drawPath(path);
  }
  void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override {
    std::vector<QPointF> p(points, points + count);
    drawPolygon(p.data(), count, mode);
  }

  void drawPath(const QPainterPath& logical) override {
    const bool stroke = PenOn();
    const bool solid = brush_.style() == Qt::SolidPattern && brush_.color().alpha() > 0;
    const bool hatch = brush_.style() != Qt::SolidPattern && brush_.style() != Qt::NoBrush;
    if (!stroke && !solid && !hatch) return;
    Prepare();
    const QPainterPath path = xf_.map(logical);
    const bool evenOdd = path.fillRule() == Qt::OddEvenFill;
    if (hatch) FillHatch(path);
    if (solid) SetFill(RgbOf(brush_.color()));
    if (stroke) SetStroke();
    AppendShape(content_, path);
    content_ += solid && stroke ? (evenOdd ? "B*\n" : "B\n")
                : solid         ? (evenOdd ? "f*\n" : "f\n")
                : stroke        ? "S\n"
                                : "n\n";
  }

  void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override {
    drawImage(r, pm.toImage(), sr, Qt::AutoColor);
  }

  void drawImage(const QRectF& r, const QImage& image, const QRectF& sr,
                 Qt::ImageConversionFlags) override {
    if (image.isNull() || r.isEmpty()) return;
    Prepare();
    const QRect part = sr.toAlignedRect().intersected(image.rect());
    const QImage img = part == image.rect() ? image : image.copy(part);
    if (img.isNull()) return;
    const QImage rgb = img.convertToFormat(QImage::Format_RGB888);
    uint64_t key = HashBytes(rgb.constBits(), static_cast<size_t>(rgb.sizeInBytes()));
    const bool alpha = img.hasAlphaChannel();
    QImage mask;
    if (alpha) {
      mask = img.convertToFormat(QImage::Format_Alpha8);
      key = HashBytes(mask.constBits(), static_cast<size_t>(mask.sizeInBytes()), key);
    }
    key = HashBytes(&part, sizeof part,
                    key ^ (static_cast<uint64_t>(img.width()) << 32 | img.height()));
    TqdrPdfDocument& doc = *device_->doc_;
    int index = 0;
    std::unique_lock<std::recursive_mutex> shared(doc.Mutex());  // one object per image
    if (!doc.HasImage(key, index)) {
      const std::string size = " /Width " + std::to_string(img.width()) + " /Height " +
                               std::to_string(img.height()) + " /BitsPerComponent 8";
      std::string smask;
      if (alpha) {
        const int maskId = doc.AddStream("<< /Type /XObject /Subtype /Image" + size +
                                             " /ColorSpace /DeviceGray /Filter /FlateDecode >>",
                                         Deflate(Rows(mask, 1)));
        smask = " /SMask " + std::to_string(maskId) + " 0 R";
      }
      const int id =
          doc.AddStream("<< /Type /XObject /Subtype /Image" + size +
                            " /ColorSpace /DeviceRGB /Filter /FlateDecode" + smask + " >>",
                        Deflate(Rows(rgb, 3)));
      index = doc.AddImage(key, id);
    }
    shared.unlock();
    PlaceImage(r, index);
  }

  // What drawPath gives a rectangle QPainter::fillRect hands over (no pen,
  // a solid brush, the path's odd-even rule) under a transform that keeps
  // it a box.
  void FillBox(const QTransform& xf, const QRectF& r, const QColor& color) {
    if (color.alpha() == 0) return;
    xf_ = xf;
    Prepare();
    SetFill(RgbOf(color));
    AppendBox(content_, xf.mapRect(r));
    content_ += "f*\n";
  }

  void PlaceImage(const QRectF& r, int index) {
    content_ += "q\n";
    AppendMatrix(content_,
                 QTransform(r.width(), 0, 0, -r.height(), r.x(), r.y() + r.height()) * xf_, "cm");
    content_ += "/I" + std::to_string(index) + " Do\nQ\n";
  }

  bool Jpeg(const QTransform& xf, const QRectF& r, const std::string& jpeg) {
    int width = 0, height = 0, components = 0;
    if (!JpegFrame(jpeg, width, height, components)) return false;
    xf_ = xf;
    Prepare();
    const uint64_t key = HashBytes(jpeg.data(), jpeg.size(), 0x6a706567ull);
    TqdrPdfDocument& doc = *device_->doc_;
    int index = 0;
    std::unique_lock<std::recursive_mutex> shared(doc.Mutex());  // one object per image
    if (!doc.HasImage(key, index)) {
      const int id = doc.AddStream(
          "<< /Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
              std::to_string(height) + " /BitsPerComponent 8 /ColorSpace " +
              (components == 1 ? "/DeviceGray" : "/DeviceRGB") + " /Filter /DCTDecode >>",
          jpeg);
      index = doc.AddImage(key, id);
    }
    shared.unlock();
    PlaceImage(r, index);
    return true;
  }

  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    // Text drawn with QPainter::drawText: laid out by Qt, so characters the
    // font lacks come from the face Qt falls back to.
    const QString text = item.text();
    if (text.isEmpty()) return;
    QTextLayout layout(text, item.font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) return;
    const QList<uint> chars = text.toUcs4();
    const QTransform xf = xf_;
    for (const QGlyphRun& run : layout.glyphRuns()) {
      const QList<quint32> glyphs = run.glyphIndexes();
      const QList<QPointF> positions = run.positions();
      // One glyph per character maps back exactly; otherwise the first character stands for all.
      std::vector<char32_t> cps(static_cast<size_t>(glyphs.size()), chars.value(0, U'\uFFFD'));
      if (glyphs.size() == chars.size())
        for (qsizetype i = 0; i < glyphs.size(); ++i) cps[static_cast<size_t>(i)] = chars[i];
      Text(xf, QPointF(p.x(), p.y() - line.ascent()), run.rawFont(), glyphs.constData(),
           positions.constData(), cps.data(), static_cast<int>(glyphs.size()), pen_.color(),
           item.font().underline(), item.font().strikeOut());
    }
  }

  void Text(const QTransform& xf, const QPointF& origin, const QRawFont& raw,
            const uint32_t* glyphs, const QPointF* positions, const char32_t* chars, int count,
            const QColor& color, bool underline, bool strikeOut) {
    if (count <= 0 || color.alpha() == 0) return;
    xf_ = xf;
    if (clipDirty_) SyncClip();
    TqdrPdfFont& font = FontOf(raw);
    const double size = raw.pixelSize();
    if (size <= 0) return;
    const uint32_t rgb = RgbOf(color);
    if (!font.Embeddable()) {
      // A face we cannot embed: its glyphs as filled outlines.
      EndText();
      QPainterPath outlines;
      for (int i = 0; i < count; ++i)
        outlines.addPath(raw.pathForGlyph(glyphs[i]).translated(origin + positions[i]));
      SetFill(rgb);
      AppendPathOps(content_, xf.map(outlines));
      content_ += "f\n";
      return;
    }
    device_->UseGlyphs(font, glyphs, chars, count);
    // Colours, line width, font and render mode may change inside a text
    // object: consecutive texts share one BT ... ET.
    SetFill(rgb);
    const bool bold = font.SyntheticBold(raw);
    if (bold) {
      SetStrokeColor(rgb);
      const double scale = std::sqrt(std::fabs(xf.determinant()));
      SetLineWidth(size / 24 * scale);
    }
    if (!inText_) {
      content_ += "BT\n";
      inText_ = true;
      lineSet_ = false;
    }
    // Font, size and render mode belong to the graphics state: set on change only.
    if (font.Index() != emitted_.textFont || size != emitted_.textSize) {
      emitted_.textFont = font.Index();
      emitted_.textSize = size;
      content_ += "/F";
      AppendInt(content_, font.Index());
      content_ += ' ';
      AppendNumber(content_, size);
      content_ += " Tf\n";
    }
    if (const int mode = bold ? 2 : 0; mode != emitted_.renderMode) {
      emitted_.renderMode = mode;
      content_ += bold ? "2 Tr\n" : "0 Tr\n";
    }
    // The text matrix of a run: the glyph space (slanted for a synthetic
    // italic, y up) under the page transform, placed at the run's start.
    const QTransform slant =
        font.SyntheticItalic(raw) ? QTransform(1, 0, 0.2126, 1, 0, 0) : QTransform();
    const QTransform linear = slant * QTransform(1, 0, 0, -1, 0, 0) * xf;
    // Upright text in whole units moves by whole-unit Td steps from the run before.
    const bool upright = linear.m11() == 1 && linear.m12() == 0 && linear.m21() == 0 &&
                         linear.m22() == -1;
    const double thousandths = 1000.0 / size;
    for (int i = 0; i < count;) {
      // One run of glyphs on the same baseline: one matrix, then advances.
      const QPointF at = xf.map(origin + positions[i]);
      const bool whole = at.x() == std::trunc(at.x()) && at.y() == std::trunc(at.y()) &&
                         std::fabs(at.x()) < 1e9 && std::fabs(at.y()) < 1e9;
      if (upright && whole && lineSet_) {
        AppendInt(content_, static_cast<long long>(at.x() - line_.x()));
        content_ += ' ';
        AppendInt(content_, static_cast<long long>(line_.y() - at.y()));
        content_ += " Td\n";
      } else if (upright && whole) {
        content_ += "1 0 0 -1 ";
        AppendInt(content_, static_cast<long long>(at.x()));
        content_ += ' ';
        AppendInt(content_, static_cast<long long>(at.y()));
        content_ += " Tm\n";
      } else {
        AppendMatrix(content_, QTransform(linear.m11(), linear.m12(), linear.m21(),
                                          linear.m22(), at.x(), at.y()),
                     "Tm");
      }
      lineSet_ = upright && whole;
      line_ = at;
      int k = i + 1;
      while (k < count && positions[k].y() == positions[i].y()) ++k;
      AppendShow(font, glyphs + i, positions + i, k - i, size, thousandths);
      i = k;
    }
    if (underline || strikeOut) {
      EndText();
      const double start = positions[0].x();
      const double end = positions[count - 1].x() + font.Advance(glyphs[count - 1]) * size / 1000.0;
      const double thickness = std::max(raw.lineThickness(), 1.0);
      QPainterPath lines;
      const double baseline = positions[0].y();
      if (underline)
        lines.addRect(start, baseline + raw.underlinePosition(), end - start, thickness);
      if (strikeOut) lines.addRect(start, baseline - raw.ascent() / 3, end - start, thickness);
      SetFill(rgb);
      AppendPathOps(content_, xf.map(lines.translated(origin)));
      content_ += "f\n";
    }
  }

  // The operators of one drawn object, from BeginObject on: kept as a form
  // on the first page, a reference to an identical form on the others. The
  // object starts and ends outside a text object and sets all the state it
  // uses, so that its operators do not depend on the objects before it. A
  // reference leaves the graphics state as it was before the object, as a
  // form does.
  void BeginObject() {
    EndText();
    before_ = emitted_;
    emitted_ = Emitted::Unknown();
    objectStart_ = content_.size();
    objectClips_ = clipChanges_;
    objectClipped_ = clipOn_;
  }
  void EndObject() {
    if (objectStart_ == kNoObject || forms_ == Forms::kNone) return;
    EndText();
    const size_t start = std::exchange(objectStart_, kNoObject);
    // Shorter runs cost more as a form than they save.
    constexpr size_t kLeastFormBytes = 48;
    if (content_.size() - start < kLeastFormBytes) return;
    std::string_view ops(content_.data() + start, content_.size() - start);
    const int clips = clipChanges_ - objectClips_;
    if (clips == 1 && !objectClipped_ && clipOn_) {
      // The object clipped itself (a memo's overflowing text). Its "Q q"
      // went back to the page's first state: the operators after it set
      // again all the state they use but the two the page starts with, which
      // a form sets instead; the clip then ends with the form.
      const size_t at = lastClipAt_ - start;
      formOps_.assign(ops.substr(0, at));
      formOps_ += "[] 0 d\n0 Tr\n";
      formOps_.append(ops.substr(at + 4));
      ops = formOps_;
    } else if (clips != 0) {
      return;  // a clip set before it or changed twice: its Q/q would leave a form
    }
    TqdrPdfDocument& doc = *device_->doc_;
    if (forms_ == Forms::kRecord) {
      doc.RecordForm(ops);
      return;
    }
    if (!formsReady_) {
      doc.WaitForForms();
      formsReady_ = true;
    }
    const int form = doc.FindForm(ops);
    if (!form) return;
    content_.resize(start);
    content_ += "/Fo";
    AppendInt(content_, form);
    content_ += " Do\n";
    emitted_ = before_;
    if (clips == 1) {  // the object's own clip ended with the form
      clipOn_ = false;
      clip_ = QPainterPath();
    }
  }
  enum class Forms { kNone, kRecord, kUse };
  void SetForms(Forms forms) { forms_ = forms; }

  // The page being drawn.
  void StartPage(double heightPt, int resolution) {
    content_.clear();
    // A page's stream is built without regrowing: the size of the last page
    // this thread drew (workers draw one page per device), up to a bound.
    content_.reserve(std::min<size_t>(LastPageSize(), size_t{1} << 22));
    const double k = 72.0 / resolution;
    AppendNumber(content_, k, 6);
    content_ += " 0 0 ";
    AppendNumber(content_, -k, 6);
    content_ += " 0 ";
    AppendNumber(content_, heightPt, 3);
    content_ += " cm\nq\n";
    ResetEmitted();
    inText_ = false;
    objectStart_ = kNoObject;
    clipOn_ = false;
    clip_ = QPainterPath();
    clipDirty_ = true;
    pageOpen_ = true;
  }
  bool PageOpen() const { return pageOpen_; }
  std::string TakePage() {
    pageOpen_ = false;
    EndText();
    content_ += "Q\n";
    LastPageSize() = content_.size() + content_.size() / 8;
    return std::move(content_);
  }
  // Brings the emitted clip in line with the painter's (state the painter
  // has not handed over yet included).
  void SyncClip() {
    clipDirty_ = false;
    QPainter* p = painter();
    const bool on = p && p->hasClipping();
    if (!on && !clipOn_) return;
    QPainterPath want;
    if (on) want = p->combinedTransform().map(p->clipPath());
    if (on == clipOn_ && want == clip_) return;
    EndText();
    ++clipChanges_;
    lastClipAt_ = content_.size();
    content_ += "Q\nq\n";
    ResetEmitted();
    if (on) {
      if (want.isEmpty())
        content_ += "0 0 0 0 re\n";
      else
        AppendShape(content_, want);
      content_ += want.fillRule() == Qt::OddEvenFill ? "W* n\n" : "W n\n";
    }
    clipOn_ = on;
    clip_ = want;
  }
  bool ClipMayChange(const QPainter& p) const { return clipOn_ || p.hasClipping(); }

 private:
  static std::string Rows(const QImage& image, int bytesPerPixel) {
    std::string out;
    const size_t row = static_cast<size_t>(image.width()) * static_cast<size_t>(bytesPerPixel);
    out.reserve(row * static_cast<size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y)
      out.append(reinterpret_cast<const char*>(image.constScanLine(y)), row);
    return out;
  }

  TqdrPdfFont& FontOf(const QRawFont& raw) {
    for (const auto& [known, font] : fonts_)
      if (known == raw) return *font;
    TqdrPdfFont& font = device_->doc_->FontFor(raw);
    fonts_.emplace_back(raw, &font);
    return font;
  }

  // "[<glyphs> adjustment <glyphs>] TJ" of `count` glyphs on one baseline:
  // where a glyph stands off its advance from the one before, the difference
  // in thousandths of the size. Written in place into room made for the
  // longest form (the hot loop of a page).
  void AppendShow(TqdrPdfFont& font, const uint32_t* glyphs, const QPointF* positions, int count,
                  double size, double thousandths) {
    static const char kHex[] = "0123456789ABCDEF";
    constexpr size_t kMostPerGlyph = 4 + 2 + 20;  // hex, "><", an adjustment
    const size_t start = content_.size();
    content_.resize(start + 8 + static_cast<size_t>(count) * kMostPerGlyph);
    char* out = content_.data() + start;
    *out++ = '[';
    *out++ = '<';
    for (int k = 0; k < count; ++k) {
      if (k > 0) {
        const double expected = font.Advance(glyphs[k - 1]) * size / 1000.0;
        const double actual = positions[k].x() - positions[k - 1].x();
        const long adjust = std::lround((expected - actual) * thousandths);
        if (adjust) {
          *out++ = '>';
          out = std::to_chars(out, out + 20, adjust).ptr;
          *out++ = '<';
        }
      }
      const uint32_t g = glyphs[k];
      out[0] = kHex[(g >> 12) & 15];
      out[1] = kHex[(g >> 8) & 15];
      out[2] = kHex[(g >> 4) & 15];
      out[3] = kHex[g & 15];
      out += 4;
    }
    static constexpr char kEnd[] = ">] TJ\n";
    std::memcpy(out, kEnd, sizeof kEnd - 1);
    out += sizeof kEnd - 1;
    content_.resize(static_cast<size_t>(out - content_.data()));
  }

  // Before any operator but a text's: the open text object ends.
  void Prepare() {
    EndText();
    if (clipDirty_) SyncClip();
  }
  void EndText() {
    if (!inText_) return;
    content_ += "ET\n";
    inText_ = false;
  }

  bool PenOn() const {
    return pen_.style() != Qt::NoPen && pen_.brush().style() != Qt::NoBrush &&
           pen_.color().alpha() > 0;
  }

  void ResetEmitted() {
    emitted_ = Emitted();
  }

  void SetFill(uint32_t rgb) {
    if (rgb == emitted_.fill) return;
    emitted_.fill = rgb;
    AppendColor(content_, rgb, "rg");
  }
  void SetStrokeColor(uint32_t rgb) {
    if (rgb == emitted_.stroke) return;
    emitted_.stroke = rgb;
    AppendColor(content_, rgb, "RG");
  }
  void SetLineWidth(double w) {
    if (w == emitted_.lineWidth) return;
    emitted_.lineWidth = w;
    AppendNumber(content_, w, 3);
    content_ += " w\n";
  }

  void SetStroke() {
    SetStrokeColor(RgbOf(pen_.color()));
    const double scale = pen_.isCosmetic() ? 1.0 : std::sqrt(std::fabs(xf_.determinant()));
    const double width = pen_.widthF() * scale;
    SetLineWidth(width);
    const int cap = pen_.capStyle() == Qt::FlatCap ? 0 : pen_.capStyle() == Qt::RoundCap ? 1 : 2;
    if (cap != emitted_.cap) {
      emitted_.cap = cap;
      content_ += std::to_string(cap) + " J\n";
    }
    const int join = pen_.joinStyle() == Qt::RoundJoin   ? 1
                     : pen_.joinStyle() == Qt::BevelJoin ? 2
                                                         : 0;
    if (join != emitted_.join) {
      emitted_.join = join;
      content_ += std::to_string(join) + " j\n";
    }
    std::string dash = "[";
    if (pen_.style() != Qt::SolidLine) {
      const double unit = std::max(width, 1.0);
      for (qreal d : pen_.dashPattern()) {
        AppendNumber(dash, d * unit);
        dash += ' ';
      }
    }
    dash += "] 0 d";
    if (dash != emitted_.dash) {
      emitted_.dash = dash;
      content_ += dash + "\n";
    }
  }

  // Hatched brushes: lines 8 screen pixels apart clipped to the path.
  void FillHatch(const QPainterPath& path) {
    const Qt::BrushStyle style = brush_.style();
    const bool horizontal = style == Qt::HorPattern || style == Qt::CrossPattern;
    const bool vertical = style == Qt::VerPattern || style == Qt::CrossPattern;
    const bool forward = style == Qt::FDiagPattern || style == Qt::DiagCrossPattern;
    const bool backward = style == Qt::BDiagPattern || style == Qt::DiagCrossPattern;
    if (!horizontal && !vertical && !forward && !backward) {
      // Dense and gradient brushes: a plain fill in the brush's colour.
      const uint32_t saved = emitted_.fill;
      content_ += "q\n";
      AppendColor(content_, RgbOf(brush_.color()), "rg");
      AppendPathOps(content_, path);
      content_ += "f\nQ\n";
      emitted_.fill = saved;
      return;
    }
    const double step = 8.0 * device_->Resolution() / 96.0;
    const QRectF box = path.boundingRect();
    content_ += "q\n";
    AppendPathOps(content_, path);
    content_ += "W n\n";
    AppendColor(content_, RgbOf(brush_.color()), "RG");
    AppendNumber(content_, device_->Resolution() / 96.0);
    content_ += " w\n";
    if (horizontal)
      for (double y = std::floor(box.top() / step) * step; y <= box.bottom(); y += step) {
        AppendPoint(content_, QPointF(box.left(), y), "m");
        AppendPoint(content_, QPointF(box.right(), y), "l");
      }
    if (vertical)
      for (double x = std::floor(box.left() / step) * step; x <= box.right(); x += step) {
        AppendPoint(content_, QPointF(x, box.top()), "m");
        AppendPoint(content_, QPointF(x, box.bottom()), "l");
      }
    const double span = box.width() + box.height();
    for (int dir : {1, -1}) {
      if ((dir == 1 && !forward) || (dir == -1 && !backward)) continue;
      // Forward diagonals run down from left to right.
      for (double d = -span; d <= span; d += step) {
        const double x0 = box.left() + d;
        AppendPoint(content_, QPointF(x0, dir == 1 ? box.top() : box.bottom()), "m");
        AppendPoint(content_, QPointF(x0 + span, dir == 1 ? box.top() + span : box.bottom() - span),
                    "l");
      }
    }
    content_ += "S\nQ\n";
  }

  TqdrPdfPaintDevice* device_;
  std::string content_;
  QPen pen_;
  QBrush brush_;
  QTransform xf_;
  bool clipDirty_ = true, clipOn_ = false, pageOpen_ = false;
  QPainterPath clip_;
  // The graphics state the operators so far leave, as far as they set it;
  // the defaults are the state right after "q" at the page's start.
  struct Emitted {
    uint32_t fill = UINT32_MAX, stroke = UINT32_MAX;
    double lineWidth = -1;
    int cap = -1, join = -1;
    std::string dash = "[] 0 d";
    int textFont = -1;
    double textSize = -1;
    int renderMode = 0;  // Tr
    // Nothing known: every state an operator needs is set first.
    static Emitted Unknown() {
      Emitted e;
      e.dash.clear();  // no dash operator is empty
      e.renderMode = -1;
      return e;
    }
  };
  Emitted emitted_, before_;
  static constexpr size_t kNoObject = SIZE_MAX;
  size_t objectStart_ = kNoObject;
  int clipChanges_ = 0, objectClips_ = 0;
  size_t lastClipAt_ = 0;  // where the last "Q q" of a clip change starts
  bool objectClipped_ = false;
  std::string formOps_;  // an object's operators as its form holds them
  Forms forms_ = Forms::kNone;
  bool formsReady_ = false;
  // A BT is open; the line start of its last run, when set in whole units
  // with the upright matrix (the next run may move from it with Td).
  bool inText_ = false, lineSet_ = false;
  QPointF line_;
  std::vector<std::pair<QRawFont, TqdrPdfFont*>> fonts_;
};

TqdrPdfPaintDevice::TqdrPdfPaintDevice(int resolution)
    : resolution_(std::max(72, resolution)),
      own_(std::make_unique<TqdrPdfDocument>()),
      doc_(own_.get()),
      engine_(std::make_unique<TqdrPdfPaintEngine>(this)) {}

TqdrPdfPaintDevice::TqdrPdfPaintDevice(TqdrPdfDocument& doc, int resolution)
    : resolution_(std::max(72, resolution)),
      doc_(&doc),
      engine_(std::make_unique<TqdrPdfPaintEngine>(this)) {}

TqdrPdfPaintDevice::~TqdrPdfPaintDevice() = default;

void TqdrPdfPaintDevice::Open(const std::string& fileName) {
  doc_->Open(fileName);
  engine_ = std::make_unique<TqdrPdfPaintEngine>(this);
  StartPage(true);
  pageOnWorker_ = false;
}

void TqdrPdfPaintDevice::StartPage(bool first) {
  engine_->StartPage(heightPt_, resolution_);
  engine_->SetForms(first ? TqdrPdfPaintEngine::Forms::kRecord
                          : TqdrPdfPaintEngine::Forms::kUse);
}

void TqdrPdfPaintDevice::BeginPage() {
  StartPage(doc_->PageCount() == 0);
}

void TqdrPdfPaintDevice::BeginObject(QPainter& painter) {
  // A clip the object before left goes first, outside this object.
  if (engine_->ClipMayChange(painter)) engine_->SyncClip();
  engine_->BeginObject();
}

void TqdrPdfPaintDevice::EndObject() {
  engine_->EndObject();
}

std::string TqdrPdfPaintDevice::TakePage() {
  return engine_->PageOpen() ? engine_->TakePage() : std::string();
}

void TqdrPdfPaintDevice::UseGlyphs(TqdrPdfFont& font, const uint32_t* glyphs, const char32_t* chars,
                                   int count) {
  if (!uses_) {
    for (int i = 0; i < count; ++i) font.Use(glyphs[i], chars[i]);
    return;
  }
  for (int i = 0; i < count; ++i) uses_->push_back({&font, glyphs[i], chars[i]});
}

void TqdrPdfPaintDevice::DrawPageOnWorker(std::function<void(QPainter&)> draw,
                                          const QTransform& transform) {
  if (!engine_->PageOpen()) return;
  pageOnWorker_ = true;
  TqdrPdfDocument& doc = *doc_;
  const double width = widthPt_, height = heightPt_;
  const int resolution = resolution_;
  const bool first = doc.PageCount() == 0;  // the page keeping forms, known here
  doc.AddPage(width, height,
              [&doc, width, height, resolution, first, transform, draw = std::move(draw)](
                  std::string& content, std::vector<TqdrPdfGlyphUse>& uses) {
                TqdrPdfPaintDevice device(doc, resolution);
                device.SetPageSize(width, height);
                device.CollectGlyphUses(&uses);
                device.StartPage(first);
                QPainter painter;
                if (!painter.begin(&device))
                  throw core::Error("Cannot draw a page of the PDF file");
                painter.setWorldTransform(transform);
                draw(painter);
                painter.end();
                content = device.TakePage();
              });
}

void TqdrPdfPaintDevice::SetPageSize(double widthPt, double heightPt) {
  const bool changed = widthPt != widthPt_ || heightPt != heightPt_;
  widthPt_ = std::max(1.0, widthPt);
  heightPt_ = std::max(1.0, heightPt);
  // The page transform flips at the paper's height: restart an empty page.
  if (changed && engine_->PageOpen()) engine_->StartPage(heightPt_, resolution_);
}

void TqdrPdfPaintDevice::FlushPage() {
  if (!engine_->PageOpen()) return;
  std::string content = engine_->TakePage();
  if (pageOnWorker_) {
    pageOnWorker_ = false;  // its content comes from the worker
    return;
  }
  doc_->AddPage(widthPt_, heightPt_, std::move(content));
}

void TqdrPdfPaintDevice::NewPage() {
  FlushPage();
  BeginPage();
}

void TqdrPdfPaintDevice::Close() {
  if (!doc_->IsOpen()) return;
  FlushPage();
  doc_->Close();
}

QPaintEngine* TqdrPdfPaintDevice::paintEngine() const {
  return engine_.get();
}

int TqdrPdfPaintDevice::metric(PaintDeviceMetric m) const {
  switch (m) {
    case PdmWidth:
      return static_cast<int>(std::lround(widthPt_ * resolution_ / 72.0));
    case PdmHeight:
      return static_cast<int>(std::lround(heightPt_ * resolution_ / 72.0));
    case PdmWidthMM:
      return static_cast<int>(std::lround(widthPt_ * 25.4 / 72.0));
    case PdmHeightMM:
      return static_cast<int>(std::lround(heightPt_ * 25.4 / 72.0));
    case PdmNumColors:
      return INT_MAX;
    case PdmDepth:
      return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
      return resolution_;
    case PdmDevicePixelRatio:
      return 1;
    case PdmDevicePixelRatioScaled:
      return static_cast<int>(devicePixelRatioFScale());
  }
  return 0;
}

void TqdrPdfPaintDevice::DrawGlyphs(QPainter& painter, const QPointF& origin, const QRawFont& font,
                                    const uint32_t* glyphs, const QPointF* positions,
                                    const char32_t* chars, int count, const QColor& color,
                                    bool underline, bool strikeOut) {
  if (engine_->ClipMayChange(painter)) engine_->SyncClip();
  engine_->Text(painter.combinedTransform(), origin, font, glyphs, positions, chars, count, color,
                underline, strikeOut);
}

bool TqdrPdfPaintDevice::FillRect(QPainter& painter, const QRectF& rect, const QColor& color) {
  const QTransform xf = painter.combinedTransform();
  // Turned boxes are no "re": the painter's path does them.
  if (xf.type() > QTransform::TxScale) return false;
  if (engine_->ClipMayChange(painter)) engine_->SyncClip();
  engine_->FillBox(xf, rect, color);
  return true;
}

bool TqdrPdfPaintDevice::DrawJpeg(QPainter& painter, const QRectF& target,
                                  const std::string& jpeg) {
  if (engine_->ClipMayChange(painter)) engine_->SyncClip();
  return engine_->Jpeg(painter.combinedTransform(), target, jpeg);
}

}  // namespace engine
