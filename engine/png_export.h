// TqdrPngExport: an export filter that draws each exported page, object by
// object as the export walk hands them over, into a PNG image of the page's
// paper at a chosen resolution: "NAME-1.png", "NAME-2.png" ... beside the
// file name given, numbered by the report's page numbers.
#pragma once

#include <memory>
#include <string>

#include "engine/file_export_filter.h"

namespace engine {

class TqdrPngExport : public TqdrFileExportFilter {
 public:
  // Dots per inch of the images (96: one pixel per report unit).
  double Resolution() const { return resolution_; }
  void SetResolution(double dpi) { resolution_ = dpi; }
  static std::string Description();
  std::string Extension() const override { return ".png"; }

  // Raises core::Error for a resolution out of range. A run that stops
  // early removes the pages it wrote; a page it cannot write raises.
  std::unique_ptr<TqdrExportRun> Start(report::TqdrReport* report,
                                       TqdrPreviewPages* pages) const override;

 private:
  double resolution_ = 96;
};

}  // namespace engine
