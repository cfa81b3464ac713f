// TqdrPdfExport: an export filter that writes each exported page as a PDF
// page of the page's own paper size through our PDF writer, object by object
// as the export walk hands them over, and the outline as bookmarks.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/export_filter.h"

class QPainter;

namespace engine {

class TqdrPdfPaintDevice;
struct TqdrPdfOutlineItem;

class TqdrPdfExport : public TqdrExportFilter {
 public:
  TqdrPdfExport();
  ~TqdrPdfExport() override;

  std::string FileExtension() const override { return "pdf"; }
  void SetPageNumbers(const std::string& v) { pageNumbers_ = v; }
  // Text of "[TOTALPAGES]"; taken from the report's prepared pages when 0.
  void SetTotalPages(int v) { totalPages_ = v; }
  // Dots per inch of the PDF's drawing surface.
  int Resolution() const { return resolution_; }
  void SetResolution(int v) { resolution_ = v; }
  // The description of the menu entry.
  static std::string Description();

  bool Start(report::TqdrReport* report) override;
  // Closes the file; raises core::Error when it could not be written. No
  // page exported: no file.
  void Finish() override;
  void Abort() override { Abandon(); }
  std::string PageNumbers() const override { return pageNumbers_; }
  bool ShowProgress() const override { return true; }
  void StartPage(report::TqdrPage* page, int index) override;
  void ExportObject(report::TqdrComponent* object) override;
  void FinishPage(report::TqdrPage* page, int index) override;
  // Pages are drawn on the document's worker threads.
  bool TakesWholePages() const override { return true; }
  void ExportWholePage(TqdrExportPage page) override;

 private:
  struct Placement {
    double widthPt, heightPt, offsetX, offsetY;
  };
  Placement PlacePage(const report::TqdrPage* page, int index) const;
  void Abandon();

  std::string pageNumbers_;
  int totalPages_ = 0, pages_ = 0;
  int resolution_ = 600;
  report::TqdrReport* report_ = nullptr;
  std::unique_ptr<TqdrPdfPaintDevice> device_;
  std::unique_ptr<QPainter> painter_;
  std::map<int, int> written_;  // store page index -> page of the file
  int started_ = 0;             // pages begun in the file
  double offsetX_ = 0, offsetY_ = 0;
};

// The process-wide PDF filter of the Export menu and the PDF button (listed
// in ExportFilters from the start).
TqdrPdfExport& PdfExport();

}  // namespace engine
