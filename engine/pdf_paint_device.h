// TqdrPdfPaintDevice: a paint device whose pages become pages of a PDF file
// written by TqdrPdfDocument. QPainter calls turn into content stream
// operators: rectangles, lines and paths as path operators, images as image
// objects, text as glyph runs of embedded subset fonts. Coordinates are
// device pixels at Resolution() dots per inch, as on a printer.
//
// The painter stays open across pages: NewPage ends the page being drawn.
#pragma once

#include <QPaintDevice>
#include <memory>
#include <string>
#include <vector>

#include "engine/pdf_document.h"
#include "report/draw_sink.h"

namespace engine {

class TqdrPdfPaintEngine;

class TqdrPdfPaintDevice : public QPaintDevice, public report::TqdrDrawSink {
 public:
  explicit TqdrPdfPaintDevice(int resolution = 600);
  ~TqdrPdfPaintDevice() override;

  // Opens the file; the first page gets the current page size. Raises core::Error.
  void Open(const std::string& fileName);
  TqdrPdfDocument& Document() { return doc_; }
  int Resolution() const { return resolution_; }
  // Size of the page being drawn and of the pages after it, in points.
  void SetPageSize(double widthPt, double heightPt);
  double PageWidth() const { return widthPt_; }
  double PageHeight() const { return heightPt_; }
  // Ends the page being drawn and starts the next one.
  void NewPage();
  // Ends the last page (the painter must have ended) and closes the file.
  void Close();
  void Discard() { doc_.Discard(); }

  QPaintEngine* paintEngine() const override;

  void DrawGlyphs(QPainter& painter, const QPointF& origin, const QRawFont& font,
                  const uint32_t* glyphs, const QPointF* positions, const char32_t* chars,
                  int count, bool underline, bool strikeOut) override;
  bool DrawJpeg(QPainter& painter, const QRectF& target, const std::string& jpeg) override;

 protected:
  int metric(PaintDeviceMetric metric) const override;

 private:
  friend class TqdrPdfPaintEngine;
  void FlushPage();

  int resolution_;
  double widthPt_ = 595.28, heightPt_ = 841.89;
  TqdrPdfDocument doc_;
  std::unique_ptr<TqdrPdfPaintEngine> engine_;
};

}  // namespace engine
