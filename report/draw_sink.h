// TqdrDrawSink: what a paint device offers besides QPainter when it writes a
// document rather than pixels. Views hand it their glyph runs with the glyph
// indexes and characters they chose, so the document keeps the exact
// positions and the text can be copied back; and encoded JPEG pictures, so
// they go into the document untouched. Views find it by casting the painter's
// device; every other device draws through QPainter as before.
#pragma once

#include <cstdint>
#include <string>

class QColor;
class QPainter;
class QPointF;
class QRawFont;
class QRectF;

namespace report {

class TqdrDrawSink {
 public:
  virtual ~TqdrDrawSink() = default;
  // `count` glyphs of `font` at origin + positions[i] (logical coordinates
  // of painter), in `color` and the painter's transform and clip; chars[i]
  // is the character glyph i stands for. The painter's pen is left alone.
  virtual void DrawGlyphs(QPainter& painter, const QPointF& origin, const QRawFont& font,
                          const uint32_t* glyphs, const QPointF* positions, const char32_t* chars,
                          int count, const QColor& color, bool underline, bool strikeOut) = 0;
  // `rect` filled with `color` in the painter's transform and clip, as
  // QPainter::fillRect would draw it, without the painter's state changes
  // fillRect makes; false when the sink leaves it to the painter.
  virtual bool FillRect(QPainter& painter, const QRectF& rect, const QColor& color) = 0;
  // A JPEG file's bytes drawn into target; false when the sink cannot take
  // them as they are (the caller then draws the decoded image).
  virtual bool DrawJpeg(QPainter& painter, const QRectF& target, const std::string& jpeg) = 0;
  // Around each object of a page: a document may keep what an object draws
  // and refer to it where another page draws the same (PDF forms).
  virtual void BeginObject(QPainter& painter) = 0;
  virtual void EndObject() = 0;
};

}  // namespace report
