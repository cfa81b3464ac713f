// TqdrDrawSink: what a paint device offers besides QPainter when it writes a
// document rather than pixels. Views hand it their glyph runs with the glyph
// indexes and characters they chose, so the document keeps the exact
// positions and the text can be copied back; and encoded JPEG pictures, so
// they go into the document untouched. Views find it by casting the painter's
// device; every other device draws through QPainter as before.
#pragma once

#include <cstdint>
#include <string>

class QPainter;
class QPointF;
class QRawFont;
class QRectF;

namespace report {

class TqdrDrawSink {
 public:
  virtual ~TqdrDrawSink() = default;
  // `count` glyphs of `font` at origin + positions[i] (logical coordinates
  // of painter), in the painter's pen colour, transform and clip; chars[i] is
  // the character glyph i stands for.
  virtual void DrawGlyphs(QPainter& painter, const QPointF& origin, const QRawFont& font,
                          const uint32_t* glyphs, const QPointF* positions, const char32_t* chars,
                          int count, bool underline, bool strikeOut) = 0;
  // A JPEG file's bytes drawn into target; false when the sink cannot take
  // them as they are (the caller then draws the decoded image).
  virtual bool DrawJpeg(QPainter& painter, const QRectF& target, const std::string& jpeg) = 0;
};

}  // namespace report
