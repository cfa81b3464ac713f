// View drawing over QPainter.
#include "report/view_draw.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "report/draw_sink.h"
#include "report/frame.h"
#include "report/view.h"

namespace report {
namespace {

int Rnd(double v) {
  return static_cast<int>(std::nearbyint(v));  // halves to even, as the platform rounds
}

}  // namespace

// GDI's forward diagonal runs down from left to right, like Qt's FDiagPattern.
Qt::BrushStyle HatchOf(TBrushStyle s) {
  switch (s) {
    case TBrushStyle::bsHorizontal:
      return Qt::HorPattern;
    case TBrushStyle::bsVertical:
      return Qt::VerPattern;
    case TBrushStyle::bsFDiagonal:
      return Qt::FDiagPattern;
    case TBrushStyle::bsBDiagonal:
      return Qt::BDiagPattern;
    case TBrushStyle::bsCross:
      return Qt::CrossPattern;
    case TBrushStyle::bsDiagCross:
      return Qt::DiagCrossPattern;
    case TBrushStyle::bsSolid:
    case TBrushStyle::bsClear:
      break;
  }
  return Qt::NoBrush;
}

Qt::PenStyle PenStyleOf(TqdrFrameStyle s) {
  switch (s) {
    case TqdrFrameStyle::fsSolid:
    case TqdrFrameStyle::fsDouble:
      return Qt::SolidLine;
    case TqdrFrameStyle::fsDash:
      return Qt::DashLine;
    case TqdrFrameStyle::fsDot:
      return Qt::DotLine;
    case TqdrFrameStyle::fsDashDot:
      return Qt::DashDotLine;
    case TqdrFrameStyle::fsDashDotDot:
      return Qt::DashDotDotLine;
  }
  return Qt::SolidLine;
}

namespace {

// A band of `width` pixels covering the pixels from..to (inclusive) across,
// at position `at` along: horizontal when horizontal, else vertical.
// A solid rectangle: through the painter's document sink when it has one
// (QPainter::fillRect saves, sets and restores pen and brush for each).
void FillSolid(QPainter& p, TqdrDrawSink* sink, int x, int y, int w, int h, const QColor& c) {
  if (!sink || !sink->FillRect(p, QRectF(x, y, w, h), c)) p.fillRect(x, y, w, h, c);
}

void Band(QPainter& p, TqdrDrawSink* sink, bool horizontal, int at, int from, int to, int width,
          const QColor& c) {
  if (width <= 0 || to < from) return;
  int start = at - width / 2;  // a 2-pixel line covers at-1 and at, like a centred pen
  if (horizontal)
    FillSolid(p, sink, from, start, to - from + 1, width, c);
  else
    FillSolid(p, sink, start, from, width, to - from + 1, c);
}

TqdrDrawSink* SinkOf(QPainter& painter) {
  return dynamic_cast<TqdrDrawSink*>(painter.device());
}

QFont DeviceFont(const QString& family, int sizePoints, uint8_t style, double scale) {
  QFont f(family);
  f.setPixelSize(std::max(1, Rnd(sizePoints * scale * 96.0 / 72.0)));
  f.setBold(style & TqdrHTMLTag::Bold);
  f.setItalic(style & TqdrHTMLTag::Italic);
  f.setUnderline(style & TqdrHTMLTag::Underline);
  f.setStrikeOut(style & TqdrHTMLTag::StrikeOut);
  f.setKerning(false);
  return f;
}


// Device fonts, their raw form and ascent, resolved once per family, pixel
// size and style (sizes are in device pixels, so no device resolution enters).
struct DeviceFace {
  QFont font;
  QRawFont raw;
  double ascent = 0;
  // Glyph of each character met, 0 when the face lacks it: looked up once
  // instead of converting every run to a QString and asking the face. The
  // basic plane (all of Chinese) is a table indexed by the character.
  static constexpr uint32_t kUnknown = UINT32_MAX;
  std::vector<uint32_t> basic;
  std::unordered_map<char32_t, uint32_t> beyond;
  uint32_t GlyphOf(char32_t c) {
    if (c < 0x10000) {
      if (basic.empty()) basic.assign(0x10000, kUnknown);
      uint32_t& glyph = basic[c];
      if (glyph == kUnknown) glyph = LookUp(c);
      return glyph;
    }
    auto it = beyond.find(c);
    if (it == beyond.end()) it = beyond.emplace(c, LookUp(c)).first;
    return it->second;
  }
  uint32_t LookUp(char32_t c) const {
    const QVector<quint32> found = raw.glyphIndexesForString(QString::fromUcs4(&c, 1));
    return found.size() == 1 && found[0] != kUnknown ? found[0] : 0;
  }
};

DeviceFace& FaceFor(const QString& family, int sizePoints, uint8_t style, double scale) {
  // One cache per thread (pages are drawn on workers too); kept until the
  // program ends, like the memo layouts, so no font outlives the fonts' database.
  thread_local auto* cache = new std::map<std::tuple<QString, int, int>, DeviceFace>;
  const int pixels = std::max(1, Rnd(sizePoints * scale * 96.0 / 72.0));
  auto key = std::make_tuple(family, pixels, static_cast<int>(style));
  auto it = cache->find(key);
  if (it == cache->end()) {
    DeviceFace face;
    face.font = DeviceFont(family, sizePoints, style, scale);
    face.raw = QRawFont::fromFont(face.font);
    face.ascent = QFontMetricsF(face.font).ascent();
    it = cache->emplace(key, std::move(face)).first;
  }
  return it->second;
}

// Saves the painter's state before the first change drawing a text makes
// to it and restores it at the end: a document sink takes the colour and
// needs no change at all.
class StateGuard {
 public:
  explicit StateGuard(QPainter& painter) : painter_(painter) {}
  ~StateGuard() {
    if (saved_) painter_.restore();
  }
  StateGuard(const StateGuard&) = delete;
  StateGuard& operator=(const StateGuard&) = delete;
  QPainter& Changing() {
    if (!saved_) painter_.save();
    saved_ = true;
    return painter_;
  }

 private:
  QPainter& painter_;
  bool saved_ = false;
};

// A run's buffers, kept per thread so drawing a text allocates nothing once
// they have grown; a nested text (none today) gets buffers of its own.
struct RunBuffers {
  std::vector<char32_t> chars;
  std::vector<int> xs;
  std::vector<uint32_t> glyphs;
  std::vector<QPointF> at;
  bool busy = false;
};

// A stretch of characters with the same tag state, each at its device x.
// One per drawn text: its buffers, the device face and the painter's sink
// serve every run of every line.
class TextRun {
 public:
  TextRun(QPainter& painter, StateGuard& state, const QString& family, double scale)
      : painter_(painter),
        guard_(state),
        family_(family),
        scale_(scale),
        sink_(SinkOf(painter)) {
    thread_local RunBuffers shared;
    if (!shared.busy) {
      buffers_ = &shared;
    } else {
      own_ = std::make_unique<RunBuffers>();
      buffers_ = own_.get();
    }
    buffers_->busy = true;
    buffers_->chars.clear();
    buffers_->xs.clear();
  }
  ~TextRun() { buffers_->busy = false; }
  TextRun(const TextRun&) = delete;
  TextRun& operator=(const TextRun&) = delete;

  bool Continues(int size, const TqdrHTMLTag& st) const {
    return !buffers_->chars.empty() && size == size_ && st.style == state_.style &&
           st.color == state_.color && st.offsetFactor == state_.offsetFactor;
  }
  void Start(int size, const TqdrHTMLTag& st) {
    if (!face_ || size != size_ || st.style != state_.style)
      face_ = &FaceFor(family_, size, st.style, scale_);
    size_ = size;
    state_ = st;
  }
  void Add(char32_t c, int x) {
    buffers_->chars.push_back(c);
    buffers_->xs.push_back(x);
  }
  void Flush(int lineTop) {
    std::vector<char32_t>& chars = buffers_->chars;
    std::vector<int>& xs = buffers_->xs;
    if (chars.empty()) return;
    DeviceFace& face = *face_;
    const QFont& font = face.font;
    double baseline = lineTop + face.ascent;
    if (state_.offsetFactor) baseline += state_.offsetFactor * font.pixelSize() * 0.5;
    const QColor color = ToQColor(state_.color);
    const QRawFont& raw = face.raw;
    bool drawable = raw.isValid();
    std::vector<uint32_t>& glyphs = buffers_->glyphs;
    glyphs.clear();
    for (size_t i = 0; i < chars.size() && drawable; ++i) {
      glyphs.push_back(face.GlyphOf(chars[i]));
      drawable = glyphs.back() != 0;
    }
    if (drawable && sink_) {
      std::vector<QPointF>& at = buffers_->at;
      at.clear();
      for (int x : xs) at.emplace_back(x - xs.front(), 0);
      sink_->DrawGlyphs(painter_, QPointF(xs.front(), baseline), raw, glyphs.data(), at.data(),
                        chars.data(), static_cast<int>(chars.size()), color, font.underline(),
                        font.strikeOut());
    } else if (drawable) {
      guard_.Changing().setPen(color);
      QVector<QPointF> positions;
      positions.reserve(static_cast<qsizetype>(xs.size()));
      for (int x : xs) positions.push_back(QPointF(x - xs.front(), 0));
      QGlyphRun glyphRun;
      glyphRun.setRawFont(raw);
      glyphRun.setGlyphIndexes(QVector<quint32>(glyphs.begin(), glyphs.end()));
      glyphRun.setPositions(positions);
      glyphRun.setUnderline(font.underline());
      glyphRun.setStrikeOut(font.strikeOut());
      painter_.drawGlyphRun(QPointF(xs.front(), baseline), glyphRun);
    } else {
      // Characters the face lacks (or outside the basic plane) take Qt's font fallback.
      QPainter& p = guard_.Changing();
      p.setPen(color);
      p.setFont(font);
      for (size_t i = 0; i < chars.size(); ++i)
        p.drawText(QPointF(xs[i], baseline), QString::fromUcs4(&chars[i], 1));
    }
    chars.clear();
    xs.clear();
  }

 private:
  QPainter& painter_;
  StateGuard& guard_;
  const QString& family_;
  double scale_;
  TqdrDrawSink* sink_;
  DeviceFace* face_ = nullptr;
  int size_ = 0;
  TqdrHTMLTag state_;
  RunBuffers* buffers_ = nullptr;
  std::unique_ptr<RunBuffers> own_;
};

}  // namespace

QColor ToQColor(int32_t c) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

TqdrDrawRect BeginDraw(const TqdrView& view, double scaleX, double scaleY, double offsetX,
                       double offsetY) {
  TqdrDrawRect r;
  r.scaleX = scaleX;
  r.scaleY = scaleY;
  r.x = Rnd(offsetX + view.AbsLeft() * scaleX);
  r.y = Rnd(offsetY + view.AbsTop() * scaleY);
  r.x1 = Rnd(offsetX + (view.AbsLeft() + view.Width()) * scaleX);
  r.y1 = Rnd(offsetY + (view.AbsTop() + view.Height()) * scaleY);
  const TqdrFrame& frame = *view.Frame();
  if (frame.DropShadow()) {
    r.x1 -= Rnd(frame.ShadowWidth() * scaleX);
    r.y1 -= Rnd(frame.ShadowWidth() * scaleY);
  }
  r.frameWidth = Rnd(frame.Width() * scaleX);
  return r;
}

TqdrTextRect MemoTextRect(const TqdrCustomMemoView& memo, const TqdrDrawRect& r) {
  const TqdrFrame& f = *memo.Frame();
  const uint32_t typ = f.Typ();
  TqdrTextRect t;
  t.left = r.x + Rnd(r.scaleX * memo.GapX()) +
           (typ & frame_typ::ftLeft ? Rnd((r.scaleX * f.Width() - 1) / 2) : 0);
  t.top = r.y + Rnd(r.scaleY * memo.GapY()) +
          (typ & frame_typ::ftTop ? Rnd((r.scaleY * f.Width() - 1) / 2) : 0);
  t.right = r.x1 - Rnd(r.scaleX * memo.GapX()) -
            (typ & frame_typ::ftRight ? Rnd(r.scaleX * f.Width() / 2) : 0) + 1;
  t.bottom = r.y1 - Rnd(r.scaleY * memo.GapY()) -
             (typ & frame_typ::ftBottom ? Rnd(r.scaleY * f.Width() / 2) : 0) + 1;
  return t;
}

void DrawBackground(QPainter& painter, const TqdrView& view, const TqdrDrawRect& r) {
  if (view.Color() != clTransparent)
    FillSolid(painter, SinkOf(painter), r.x, r.y, r.x1 - r.x + 1, r.y1 - r.y + 1,
              ToQColor(view.Color()));
  const TBrushStyle bs = view.BrushStyle();
  if (const Qt::BrushStyle hatch = HatchOf(bs); hatch != Qt::NoBrush)
    painter.fillRect(r.x, r.y, r.x1 - r.x + 2, r.y1 - r.y + 2,
                     QBrush(ToQColor(view.Frame()->Color()), hatch));
}

void DrawFrame(QPainter& painter, const TqdrView& view, const TqdrDrawRect& r) {
  const TqdrFrame& f = *view.Frame();
  const uint32_t typ = f.Typ();
  const bool framed = typ != 0 && f.Color() != clTransparent && f.Width() != 0;
  if (!framed && !f.DropShadow()) return;
  TqdrDrawSink* const sink = SinkOf(painter);  // a cross cast: only for what is drawn
  if (f.DropShadow()) {
    int s = Rnd(f.ShadowWidth() * r.scaleX);
    QColor c = ToQColor(f.ShadowColor());
    // bands just outside the reduced box, along its right and bottom edges
    FillSolid(painter, sink, r.x1 + 1, r.y + s, s, r.y1 - r.y - s + 1, c);
    FillSolid(painter, sink, r.x + s, r.y1 + 1, r.x1 - r.x + 1, s, c);
  }
  if (!framed) return;
  const QColor color = ToQColor(f.Color());
  const int w = std::max(1, r.frameWidth);
  const bool left = typ & frame_typ::ftLeft, right = typ & frame_typ::ftRight;
  const bool top = typ & frame_typ::ftTop, bottom = typ & frame_typ::ftBottom;

  if (f.Style() == TqdrFrameStyle::fsSolid) {
    if (left) Band(painter, sink, false, r.x, r.y, r.y1, w, color);
    if (right) Band(painter, sink, false, r.x1, r.y, r.y1, w, color);
    if (top) Band(painter, sink, true, r.y, r.x, r.x1, w, color);
    if (bottom) Band(painter, sink, true, r.y1, r.x, r.x1 + (w == 1 ? 1 : 0), w, color);
    return;
  }
  if (f.Style() == TqdrFrameStyle::fsDouble) {
    // Two lines a frame width outside and inside the edge; the object's
    // colour fills between them. Ends move by w so the corners meet.
    if (view.Color() != clTransparent) {
      QColor fill = ToQColor(view.Color());
      if (left) Band(painter, sink, false, r.x, r.y - w, r.y1 + w, w, fill);
      if (right) Band(painter, sink, false, r.x1, r.y - w, r.y1 + w, w, fill);
      if (top) Band(painter, sink, true, r.y, r.x - w, r.x1 + w, w, fill);
      if (bottom) Band(painter, sink, true, r.y1, r.x - w, r.x1 + w, w, fill);
    }
    for (int side : {-1, 1}) {
      int d = side * w;  // -: outside, +: inside
      if (left)
        Band(painter, sink, false, r.x + d, r.y + (top ? d : 0), r.y1 - (bottom ? d : 0), w, color);
      if (right)
        Band(painter, sink, false, r.x1 - d, r.y + (top ? d : 0), r.y1 - (bottom ? d : 0), w, color);
      if (top) Band(painter, sink, true, r.y + d, r.x + (left ? d : 0), r.x1 - (right ? d : 0), w, color);
      if (bottom)
        Band(painter, sink, true, r.y1 - d, r.x + (left ? d : 0), r.x1 - (right ? d : 0), w, color);
    }
    return;
  }
  // Dashed styles: 1-pixel dashed pens side by side until the width is covered.
  QPen pen(color, 1, PenStyleOf(f.Style()), Qt::FlatCap);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(pen);
  for (int i = 0; i < w; ++i) {
    int o = i - w / 2;
    if (left) painter.drawLine(r.x + o, r.y, r.x + o, r.y1);
    if (right) painter.drawLine(r.x1 + o, r.y, r.x1 + o, r.y1);
    if (top) painter.drawLine(r.x, r.y + o, r.x1, r.y + o);
    if (bottom) painter.drawLine(r.x, r.y1 + o, r.x1, r.y1 + o);
  }
  painter.restore();
}

namespace {

// Rotated text is laid out flat in a rectangle whose sides follow the line
// direction; the canvas turns so that its origin sits at the corner where the
// rotated block starts (90: bottom left, 180: bottom right, 270: top right;
// other angles turn about the centre).
void DrawRotatedText(QPainter& painter, const std::vector<TqdrLayoutLine>& lines,
                     double lineHeightPixels, const TqdrTextRect& rect,
                     const TqdrTextDrawParams& params, int degrees) {
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  const bool turned = (degrees >= 90 && degrees < 180) || degrees >= 270;
  const int lineLength = turned ? h : w, across = turned ? w : h;
  painter.save();
  switch (degrees) {
    case 90:
      painter.translate(rect.left, rect.bottom);
      break;
    case 180:
      painter.translate(rect.right, rect.bottom);
      break;
    case 270:
      painter.translate(rect.right, rect.top);
      break;
    default:
      painter.translate(rect.left + w / 2.0, rect.top + h / 2.0);
      break;
  }
  painter.rotate(-degrees);
  if (degrees % 90 != 0) painter.translate(-lineLength / 2.0, -across / 2.0);
  TqdrTextDrawParams flat = params;
  flat.rotation = 0;
  DrawLayoutText(painter, lines, lineHeightPixels, TqdrTextRect{0, 0, lineLength, across}, flat);
  painter.restore();
}

}  // namespace

void DrawLayoutText(QPainter& painter, const std::vector<TqdrLayoutLine>& lines,
                    double lineHeightPixels, const TqdrTextRect& rect,
                    const TqdrTextDrawParams& params) {
  if (lines.empty()) return;
  if (const int degrees = ((params.rotation % 360) + 360) % 360; degrees != 0)
    return DrawRotatedText(painter, lines, lineHeightPixels, rect, params, degrees);
  const double toDeviceX = params.scaleX / kReferenceRatio;
  const double lineStep = (lineHeightPixels + params.lineSpacing) * params.scaleY;
  const double blockHeight = lineStep * static_cast<double>(lines.size());
  const double rectWidth = rect.right - rect.left;
  StateGuard state(painter);
  // A clip costs every device a path; text that stays inside needs none.
  bool overflows = blockHeight > rect.bottom - rect.top;
  for (size_t li = 0; li < lines.size() && !overflows; ++li)
    overflows = lines[li].width * toDeviceX + params.paragraphGap * params.scaleX > rectWidth;
  if (params.clipped && overflows)
    state.Changing().setClipRect(rect.left, rect.top, rect.right - rect.left,
                                 rect.bottom - rect.top);
  double top = rect.top;
  if (params.vAlign == TqdrVAlign::vaBottom) top = rect.bottom - blockHeight;
  if (params.vAlign == TqdrVAlign::vaCenter)
    top = rect.top + (rect.bottom - rect.top - blockHeight) / 2;

  TextRun run(painter, state, params.family, params.scaleY);
  for (size_t li = 0; li < lines.size(); ++li) {
    const TqdrLayoutLine& line = lines[li];
    // Line tops from the reference layout: rounding each one spreads the
    // difference to the device's own line heights over the gaps.
    const int lineTop = Rnd(top + lineStep * static_cast<double>(li));
    const double lineWidth = line.width * toDeviceX;
    const bool first = line.flags & TqdrLayoutLine::FirstOfParagraph;
    const bool last = line.flags & TqdrLayoutLine::LastOfParagraph;
    double x = rect.left;
    double extraPerBlank = 0;
    int blanks = 0, extraRemainder = 0;
    switch (params.hAlign) {
      case TqdrHAlign::haLeft:
        if (first) x += params.paragraphGap * params.scaleX;
        break;
      case TqdrHAlign::haRight:
        x = rect.right - lineWidth;
        break;
      case TqdrHAlign::haCenter:
        x = rect.left + (rectWidth - lineWidth) / 2;
        break;
      case TqdrHAlign::haBlock: {
        if (first) x += params.paragraphGap * params.scaleX;
        for (char32_t c : line.text)
          if (c == ' ' || c == 0xA0) ++blanks;
        if (!last && blanks > 0) {
          int freeWidth = static_cast<int>(std::floor(rect.right - x - lineWidth));
          if (freeWidth > 0) {
            extraPerBlank = freeWidth / blanks;
            extraRemainder = freeWidth % blanks;
          }
        }
        break;
      }
    }
    double refPos = 0;
    double justify = 0;
    int blankIndex = 0;
    // Characters of one tag state go out as one glyph run at their own
    // positions: one font, metrics and draw call per run instead of per character.
    for (size_t i = 0; i < line.text.size(); ++i) {
      const TqdrHTMLTag& st = line.states[i];
      const char32_t c = line.text[i];
      const int size = st.size > 0 ? st.size : params.sizePoints;
      if (!run.Continues(size, st)) {
        run.Flush(lineTop);
        run.Start(size, st);
      }
      run.Add(c, Rnd(x + refPos * toDeviceX + justify));
      refPos += line.advances[i];
      if ((c == ' ' || c == 0xA0) && blanks > 0 && (extraPerBlank > 0 || extraRemainder > 0)) {
        justify += extraPerBlank + (blankIndex < extraRemainder ? 1 : 0);
        ++blankIndex;
      }
    }
    run.Flush(lineTop);
  }
}

}  // namespace report
