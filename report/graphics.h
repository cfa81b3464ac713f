// The drawing objects scripts see: pen, brush, graphics (an image, a bitmap
// with a canvas, a metafile) and the canvas that draws on them, over Qt's
// painter, pens, brushes, images and recorded pictures. Coordinates are
// pixels of the target; colours are TColor values (0x00BBGGRR).
#pragma once

#include <QImage>
#include <QPicture>
#include <memory>
#include <string>
#include <string_view>

#include "core/reflection.h"
#include "report/persistent.h"
#include "report/types.h"

class QPainter;
class QPaintDevice;

namespace report {

class TqdrFont;

enum class TPenStyle : uint8_t {
  psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame
};
enum class TPenMode : uint8_t {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
  pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
// TBrushStyle and kBrushStyleType: report/types.h.
extern const core::EnumType kPenStyleType;
extern const core::EnumType kPenModeType;

// An object another object owns (a canvas's pen, a bitmap's canvas) refuses
// to be freed by a script.
class TqdrOwnedPart : public TqdrPersistent {
 public:
  void SetOwned(bool v) { owned_ = v; }
  std::string WhyNotFreeable() const override;

 private:
  bool owned_ = false;
};

// TPen: colour, width, line style and mix mode.
class TqdrPen : public TqdrOwnedPart {
  CORE_DECLARE_CLASS()
 public:
  int Color() const { return color_; }
  void SetColor(int v) { color_ = v; }
  int Width() const { return width_; }
  void SetWidth(int v);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle v) { style_ = v; }
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode v) { mode_ = v; }
  void Assign(const TqdrPersistent* source) override;

 private:
  int color_ = 0;
  int width_ = 1;
  TPenStyle style_ = TPenStyle::psSolid;
  TPenMode mode_ = TPenMode::pmCopy;
};

// TBrush: fill colour and pattern.
class TqdrBrush : public TqdrOwnedPart {
  CORE_DECLARE_CLASS()
 public:
  int Color() const { return color_; }
  void SetColor(int v) { color_ = v; }
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle v) { style_ = v; }
  void Assign(const TqdrPersistent* source) override;

 private:
  int color_ = 0xFFFFFF;
  TBrushStyle style_ = TBrushStyle::bsSolid;
};

class TqdrCanvas;

// TGraphic: a picture of some size. The base holds an image (read from any
// format Qt reads); TBitmap adds a canvas, TMetafile records drawing instead.
class TqdrGraphic : public TqdrOwnedPart {
  CORE_DECLARE_CLASS()
 public:
  TqdrGraphic();
  ~TqdrGraphic() override;
  virtual int Width() const;
  virtual void SetWidth(int v);
  virtual int Height() const;
  virtual void SetHeight(int v);
  // Reads an image file's bytes; raises when they are not a picture.
  virtual void LoadFromBytes(std::string_view bytes);
  // The file form: BMP for bitmaps, PNG for other images, Qt's picture
  // format for metafiles.
  virtual std::string SaveToBytes() const;
  // Paints the graphic into `target` (pixels of the painter's device).
  virtual void PaintOn(QPainter& painter, const QRectF& target) const;
  // The graphic as an image (a metafile is played onto one).
  virtual QImage ToImage() const;
  void Assign(const TqdrPersistent* source) override;
  // The image drawing goes to (bitmaps and images); finishes pending drawing.
  QImage& MutableImage();

 protected:
  // Finishes the drawing of a canvas bound to this graphic.
  void Flush() const;
  mutable QImage image_;
  std::unique_ptr<TqdrCanvas> canvas_;
  // The size asked for: the image exists once both are above 0.
  int width_ = 0, height_ = 0;
};

class TqdrBitmap : public TqdrGraphic {
  CORE_DECLARE_CLASS()
 public:
  // The canvas that draws on this bitmap (created on first use).
  TqdrCanvas* Canvas();
  std::string SaveToBytes() const override;
};

// TMetafile: recorded drawing of a given size, played back when drawn.
class TqdrMetafile : public TqdrGraphic {
  CORE_DECLARE_CLASS()
 public:
  void SetWidth(int v) override;
  void SetHeight(int v) override;
  void LoadFromBytes(std::string_view bytes) override;
  std::string SaveToBytes() const override;
  void PaintOn(QPainter& painter, const QRectF& target) const override;
  QImage ToImage() const override;
  void Assign(const TqdrPersistent* source) override;
  QPicture& Picture() { return picture_; }
  const QPicture& Picture() const { return picture_; }

 private:
  QPicture picture_;
};

// TCanvas: draws with its font, pen and brush on a device. A canvas made by
// a script has no device: it measures text but draws nothing.
class TqdrCanvas : public TqdrOwnedPart {
  CORE_DECLARE_CLASS()
 public:
  TqdrCanvas();
  ~TqdrCanvas() override;
  TqdrFont* Font() const { return font_.get(); }
  void SetFont(TqdrFont* v);
  TqdrPen* Pen() const { return pen_.get(); }
  void SetPen(TqdrPen* v);
  TqdrBrush* Brush() const { return brush_.get(); }
  void SetBrush(TqdrBrush* v);

  // Draws on `image` from now on (a bitmap's canvas).
  void BindImage(QImage* image);
  // Draws on `device` (a picture being recorded, a page being printed).
  void BindDevice(QPaintDevice* device);
  // Ends the drawing in progress so that the target holds it.
  void Finish();

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Rectangle(int x1, int y1, int x2, int y2);
  void Ellipse(int x1, int y1, int x2, int y2);
  void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
  void TextOut(int x, int y, const std::string& text);
  int TextWidth(const std::string& text);
  int TextHeight(const std::string& text);
  void Draw(int x, int y, const TqdrGraphic& graphic);
  void StretchDraw(int x1, int y1, int x2, int y2, const TqdrGraphic& graphic);
  // TColor of a pixel; -1 when the canvas has no image.
  int Pixel(int x, int y);
  void SetPixel(int x, int y, int color);

 protected:
  // The painter on the target, begun on first use; null without a target.
  QPainter* Painter();

 private:
  // Sets the painter's pen and brush for a figure; false when nothing shows.
  void PreparePainter(QPainter& p, bool fill);
  std::unique_ptr<TqdrFont> font_;
  std::unique_ptr<TqdrPen> pen_;
  std::unique_ptr<TqdrBrush> brush_;
  QImage* image_ = nullptr;
  QPaintDevice* device_ = nullptr;
  std::unique_ptr<QPainter> painter_;
  int penX_ = 0, penY_ = 0;
};

// TMetafileCanvas: records on a metafile; the drawing is the metafile's once
// the canvas is freed.
class TqdrMetafileCanvas : public TqdrCanvas {
  CORE_DECLARE_CLASS()
 public:
  explicit TqdrMetafileCanvas(TqdrMetafile* metafile);
  ~TqdrMetafileCanvas() override;

 private:
  TqdrMetafile* metafile_;
  uint32_t metafileSerial_;
  QPicture recording_;
};

// QColor of a TColor; system colours (negative values) give black.
QColor ColorOfTColor(int color);
int TColorOfRgb(unsigned rgb);

}  // namespace report

namespace report {

// The bytes of a regular file of at most core::kMaxTextBytes (pictures and the
// texts scripts load); raises "Cannot open file ..." when it cannot be read and
// refuses pipes, devices and folders without waiting on them.
std::string ReadPictureFile(const std::string& fileName);
// Writes `bytes` to a temporary file beside `fileName` and renames it into
// place; raises when any write or the close fails.
void WritePictureFile(const std::string& fileName, const std::string& bytes);

}  // namespace report
