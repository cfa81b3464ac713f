// TqdrXlsxExport: an export filter that writes the exported pages as an XLSX
// workbook, objects placed in cells by their positions. The edges of the
// objects on a sheet become its column and row boundaries (edges closer than
// a pixel are one), so every memo fills the cells between its edges (merged
// when it spans several) with its text typed (plain numbers as numbers, codes
// with leading zeros as texts), its font, alignment, frame and fill. Lines
// become cell borders; pictures, shapes and rotated texts are drawn by the
// view drawing and placed as images. One sheet per page, or one sheet with
// the pages one below the other.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/file_export_filter.h"

namespace engine {

struct TqdrXlsxPage;

class TqdrXlsxExport : public TqdrFileExportFilter {
 public:
  TqdrXlsxExport();
  ~TqdrXlsxExport() override;

  bool SheetPerPage() const { return sheetPerPage_; }
  void SetSheetPerPage(bool v) { sheetPerPage_ = v; }
  static std::string Description();
  std::string Extension() const override { return ".xlsx"; }

  bool Start(report::TqdrReport* report) override;
  // Lays out the sheets and writes the workbook; raises core::Error when it
  // could not be written.
  void Finish() override;
  void Abort() override;
  void StartPage(report::TqdrPage* page, int index) override;
  void ExportObject(report::TqdrComponent* object) override;
  void FinishPage(report::TqdrPage* page, int index) override;

 private:
  std::string target_, sheetName_;
  bool sheetPerPage_ = true;
  int totalPages_ = 0;
  double offsetX_ = 0, offsetY_ = 0;
  std::vector<std::unique_ptr<TqdrXlsxPage>> pages_;
};

}  // namespace engine
