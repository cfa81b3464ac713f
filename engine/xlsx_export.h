// TqdrXlsxExport: an export filter that writes the exported pages as an XLSX
// workbook, objects placed in cells by their positions. The edges of a page's
// objects become its column and row boundaries (edges closer than a pixel
// are one), and every memo gets cells of its own between its edges (merged
// when it spans several and its alignment needs it), with its text typed
// (plain numbers as numbers, codes with leading zeros as texts), its font,
// alignment, frame and fill; a memo lying on another one takes its own cells
// and the one below keeps the rest. Rows are made tall enough for their
// texts. Lines become cell borders; pictures, shapes and rotated texts are
// drawn by the view drawing and placed as images.
//
// Pages go one below the other on one sheet, a page break before each, with
// the report's paper size, orientation and margins and the pages as print
// area, so printing the sheet gives the pages; or a sheet per page (at most
// 250 pages: each sheet holds a temporary file open until the end). A new
// sheet starts where a page's columns differ from the sheet's, and before
// Excel's limits (1,023 page breaks, 65,535 merged ranges, 1,048,576 rows).
// Each page is written when it is finished, in the workbook's constant-memory
// mode: memory does not grow with the number of pages.
#pragma once

#include <memory>
#include <string>

#include "engine/file_export_filter.h"

namespace engine {

class TqdrXlsxExport : public TqdrFileExportFilter {
 public:
  bool SheetPerPage() const { return sheetPerPage_; }
  void SetSheetPerPage(bool v) { sheetPerPage_ = v; }
  static std::string Description();
  std::string Extension() const override { return ".xlsx"; }

  // The run lays each page out and writes its rows when it is finished;
  // its Finish completes the workbook and raises core::Error when it could
  // not be written. A run that stops early leaves no file.
  std::unique_ptr<TqdrExportRun> Start(report::TqdrReport* report,
                                       TqdrPreviewPages* pages) const override;

 private:
  bool sheetPerPage_ = false;
};

}  // namespace engine
