// TqdrPdfExport: an export filter that writes each exported page as a PDF
// page of the page's own paper size through our PDF writer, object by object
// as the export walk hands them over, and the outline as bookmarks.
#pragma once

#include <memory>
#include <string>

#include "engine/export_filter.h"

namespace engine {

class TqdrPdfExport : public TqdrExportFilter {
 public:
  std::string FileExtension() const override { return "pdf"; }
  void SetPageNumbers(const std::string& v) { pageNumbers_ = v; }
  // Text of "[TOTALPAGES]"; taken from the report's prepared pages when 0.
  void SetTotalPages(int v) { totalPages_ = v; }
  int TotalPages() const { return totalPages_; }
  // Dots per inch of the PDF's drawing surface.
  int Resolution() const { return resolution_; }
  void SetResolution(int v) { resolution_ = v; }
  // The description of the menu entry.
  static std::string Description();

  // Opens the file's temporary; the run's Finish closes it and raises
  // core::Error when it could not be written. No page exported: no file.
  std::unique_ptr<TqdrExportRun> Start(report::TqdrReport* report,
                                       TqdrPreviewPages* pages) const override;
  std::string PageNumbers() const override { return pageNumbers_; }
  bool ShowProgress() const override { return true; }
  // Pages are drawn on the document's worker threads.
  bool TakesWholePages() const override { return true; }

 private:
  std::string pageNumbers_;
  int totalPages_ = 0;
  int resolution_ = 600;
};

// The process-wide PDF filter of the Export menu and the PDF button (listed
// in ExportFilters from the start).
TqdrPdfExport& PdfExport();

}  // namespace engine
