// TqdrPdfPaintDevice: a paint device whose pages become pages of a PDF file
// written by TqdrPdfDocument. QPainter calls turn into content stream
// operators: rectangles, lines and paths as path operators, images as image
// objects, text as glyph runs of embedded subset fonts. Coordinates are
// device pixels at Resolution() dots per inch, as on a printer.
//
// The painter stays open across pages: NewPage ends the page being drawn.
// A device made over another document draws single pages for it instead
// (BeginPage, TakePage), as the workers that draw pages do.
#pragma once

#include <QPaintDevice>
#include <QTransform>
#include <functional>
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
  // Draws pages for `doc`, which outlives the device; glyphs used go to the
  // list given to CollectGlyphUses, or straight into the fonts without one.
  TqdrPdfPaintDevice(TqdrPdfDocument& doc, int resolution);
  ~TqdrPdfPaintDevice() override;

  // Opens the file; the first page gets the current page size. Raises core::Error.
  void Open(const std::string& fileName);
  TqdrPdfDocument& Document() { return *doc_; }
  // A page of the current size to draw on, and its content when drawn (the
  // painter must have ended).
  void BeginPage();
  std::string TakePage();
  void CollectGlyphUses(std::vector<TqdrPdfGlyphUse>* uses) { uses_ = uses; }
  // The page begun by NewPage (or Open), drawn on a worker by `draw` with the
  // painter transform `transform` instead of here; nothing may be drawn on
  // it here. `draw` owns what it draws.
  void DrawPageOnWorker(std::function<void(QPainter&)> draw, const QTransform& transform);
  int Resolution() const { return resolution_; }
  // Size of the page being drawn and of the pages after it, in points.
  void SetPageSize(double widthPt, double heightPt);
  double PageWidth() const { return widthPt_; }
  double PageHeight() const { return heightPt_; }
  // Ends the page being drawn and starts the next one.
  void NewPage();
  // Around each object drawn: on the document's first page its operators are
  // kept as a form; on later pages identical operators become a reference
  // to that form. An object whose drawing changes the clip stays as drawn.
  void BeginObject(QPainter& painter) override;
  void EndObject() override;
  // Ends the last page (the painter must have ended) and closes the file.
  void Close();
  void Discard() { doc_->Discard(); }

  QPaintEngine* paintEngine() const override;

  void DrawGlyphs(QPainter& painter, const QPointF& origin, const QRawFont& font,
                  const uint32_t* glyphs, const QPointF* positions, const char32_t* chars,
                  int count, const QColor& color, bool underline, bool strikeOut) override;
  bool FillRect(QPainter& painter, const QRectF& rect, const QColor& color) override;
  bool DrawJpeg(QPainter& painter, const QRectF& target, const std::string& jpeg) override;

 protected:
  int metric(PaintDeviceMetric metric) const override;

 private:
  friend class TqdrPdfPaintEngine;
  void FlushPage();
  void StartPage(bool first);
  void UseGlyphs(TqdrPdfFont& font, const uint32_t* glyphs, const char32_t* chars, int count);

  int resolution_;
  double widthPt_ = 595.28, heightPt_ = 841.89;
  std::unique_ptr<TqdrPdfDocument> own_;
  TqdrPdfDocument* doc_;
  std::vector<TqdrPdfGlyphUse>* uses_ = nullptr;
  bool pageOnWorker_ = false;  // the open page went to a worker
  std::unique_ptr<TqdrPdfPaintEngine> engine_;
};

}  // namespace engine
