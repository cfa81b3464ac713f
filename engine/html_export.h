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

namespace engine {

class TqdrHtmlExport : public TqdrFileExportFilter {
 public:
  bool FilePerPage() const { return filePerPage_; }
  void SetFilePerPage(bool v) { filePerPage_ = v; }
  // Scale at which embedded images are drawn (2: 192 dpi).
  double ImageScale() const { return imageScale_; }
  void SetImageScale(double v) { imageScale_ = v; }
  static std::string Description();
  std::string Extension() const override { return ".html"; }

  // The run's Finish completes the file and raises core::Error when it
  // could not be written; a run that stops early leaves no file.
  std::unique_ptr<TqdrExportRun> Start(report::TqdrReport* report,
                                       TqdrPreviewPages* pages) const override;

 private:
  bool filePerPage_ = false;
  double imageScale_ = 2;
};

}  // namespace engine
