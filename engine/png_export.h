// TqdrPngExport: an export filter that draws each exported page, object by
// object as the export walk hands them over, into a PNG image of the page's
// paper at a chosen resolution: "NAME-1.png", "NAME-2.png" ... beside the
// file name given, numbered by the report's page numbers.
#pragma once

#include <QImage>
#include <memory>
#include <string>

#include "engine/file_export_filter.h"

class QPainter;

namespace engine {

class TqdrPngExport : public TqdrFileExportFilter {
 public:
  TqdrPngExport();
  ~TqdrPngExport() override;

  // Dots per inch of the images (96: one pixel per report unit).
  double Resolution() const { return resolution_; }
  void SetResolution(double dpi) { resolution_ = dpi; }
  static std::string Description();
  std::string Extension() const override { return ".png"; }

  bool Start(report::TqdrReport* report) override;
  void Finish() override;
  // The pages this export wrote are removed again.
  void Abort() override;
  void StartPage(report::TqdrPage* page, int index) override;
  void ExportObject(report::TqdrComponent* object) override;
  // Writes the page's file; raises core::Error when it cannot.
  void FinishPage(report::TqdrPage* page, int index) override;

 private:
  std::string target_;
  double resolution_ = 96;
  int totalPages_ = 0;
  bool singleFile_ = false;
  QImage image_;
  std::unique_ptr<QPainter> painter_;
  double offsetX_ = 0, offsetY_ = 0;
};

}  // namespace engine
