// TqdrHtmlExport: an export filter that writes the exported pages as HTML,
// every object absolutely positioned on its page as on paper. Memo texts are
// HTML text with their fonts, colours, alignment, frames and fills; every
// other object (pictures, shapes, lines, rotated texts) is drawn by the view
// drawing and embedded as a PNG data URI, so the files stand alone. One file
// for the report, or "NAME-1.html", "NAME-2.html" ... one per page.
#pragma once

#include <memory>
#include <string>

#include "engine/file_export_filter.h"

namespace core {
class AtomicFile;
}
namespace report {
class TqdrBarCodeView;
class TqdrCustomMemoView;
class TqdrView;
}  // namespace report

namespace engine {

class TqdrHtmlExport : public TqdrFileExportFilter {
 public:
  TqdrHtmlExport();
  ~TqdrHtmlExport() override;

  bool FilePerPage() const { return filePerPage_; }
  void SetFilePerPage(bool v) { filePerPage_ = v; }
  // Scale at which embedded images are drawn (2: 192 dpi).
  void SetImageScale(double v) { imageScale_ = v; }
  static std::string Description();
  std::string Extension() const override { return ".html"; }

  bool Start(report::TqdrReport* report) override;
  // Completes the file; raises core::Error when it could not be written.
  void Finish() override;
  void Abort() override;
  void StartPage(report::TqdrPage* page, int index) override;
  void ExportObject(report::TqdrComponent* object) override;
  void FinishPage(report::TqdrPage* page, int index) override;

 private:
  void Open(const std::string& name);
  void Commit();
  void WriteMemo(report::TqdrCustomMemoView& memo);
  void WriteImage(report::TqdrView& view, bool background);
  // A barcode as inline SVG: its bars stay sharp at any zoom and in print.
  void WriteBarCode(report::TqdrBarCodeView& barcode);

  std::string target_, title_;
  bool filePerPage_ = false;
  double imageScale_ = 2;
  int totalPages_ = 0;
  std::unique_ptr<core::AtomicFile> file_;
  std::string page_;  // the page being built
  double offsetX_ = 0, offsetY_ = 0;
};

}  // namespace engine
