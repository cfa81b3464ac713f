// PNG pages over the export walk.
#include "engine/png_export.h"

#include <QImage>
#include <QPainter>
#include <cmath>

#include "core/error.h"
#include "engine/export_support.h"
#include "engine/page_ranges.h"
#include "engine/preview_pages.h"
#include "report/atomic_file_device.h"
#include "report/view.h"

namespace engine {

namespace {
// A page beyond this many pixels is refused rather than risking the memory.
constexpr double kMaxPagePixels = 256.0 * 1024 * 1024;

// One PNG export: the page being drawn and the files written so far.
class PngRun : public TqdrExportRun {
 public:
  PngRun(const std::string& target, double resolution, int totalPages, bool singleFile)
      : target_(target), resolution_(resolution), totalPages_(totalPages), singleFile_(singleFile) {}

  void StartPage(report::TqdrPage* page, int index) override;
  void ExportObject(report::TqdrComponent* object) override;
  // Writes the page's file; raises core::Error when it cannot.
  void FinishPage(report::TqdrPage* page, int index) override;
  void Finish() override { files_.Keep(); }

 private:
  const std::string target_;
  const double resolution_;
  const int totalPages_;
  const bool singleFile_;
  QImage image_;
  std::unique_ptr<QPainter> painter_;
  double offsetX_ = 0, offsetY_ = 0;
  TqdrPageFiles files_;
};

// The paper size is in report units, 96 to the inch, so the scale is dpi / 96. For example, a 794
// by 1123 paper at 300 dpi gives a scale of 3.125 and, rounded up, a 2482 by 3510 image.
void PngRun::StartPage(report::TqdrPage* page, int index) {
  const TqdrPaperPlacement paper = PaperPlacement(page, index);
  const double scale = resolution_ / 96.0;
  const double width = std::ceil(paper.width * scale), height = std::ceil(paper.height * scale);
  // A NaN size fails the first test as well. A page whose pixel count is above kMaxPagePixels
  // raises before any memory is taken. For example, 20000 by 20000 pixels is 400 million and is
  // refused.
  if (!(width >= 1 && height >= 1) || width * height > kMaxPagePixels)
    throw core::Error("Page " + std::to_string(index + 1) + " is too large for an image at " +
                      std::to_string(static_cast<int>(resolution_)) + " dpi");
  // The painter of an earlier page is ended before image_ is replaced, so it never paints into
  // freed pixels.
  painter_.reset();
  image_ = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
  if (image_.isNull())
    throw core::Error("Out of memory for the image of page " + std::to_string(index + 1));
  // An RGB32 image starts with unset pixels, so it is painted white to give a blank sheet under
  // the objects.
  image_.fill(Qt::white);
  painter_ = std::make_unique<QPainter>(&image_);
  // The paper's offset is scaled into pixels and added to every object except the page background,
  // which ExportObject draws at 0, 0.
  offsetX_ = paper.offsetX * scale;
  offsetY_ = paper.offsetY * scale;
}

void PngRun::ExportObject(report::TqdrComponent* object) {
  auto* view = dynamic_cast<report::TqdrView*>(object);
  // Components that are not views are skipped. So is everything sent before StartPage has made a
  // painter.
  if (!view || !painter_) return;
  const double scale = resolution_ / 96.0;
  // Each memo is given the store's page count before it draws.
  if (auto* memo = view->AsMemo()) memo->SetTotalPages(totalPages_);
  const bool background = IsPageBackground(*view);
  painter_->save();
  view->Draw(*painter_, scale, scale, background ? 0 : offsetX_, background ? 0 : offsetY_);
  painter_->restore();
}

void PngRun::FinishPage(report::TqdrPage*, int index) {
  if (!painter_) return;
  // The painter must end before the image is saved, so that all drawing has reached the pixels.
  painter_->end();
  painter_.reset();
  const std::string ext = ".png";
  const std::string name = singleFile_ ? TqdrFileExportFilter::WithExtension(target_, ext)
                                       : TqdrFileExportFilter::PageFileName(target_, index + 1, ext);
  // Only after Commit is the name noted in files_. A save that fails raises before that, so Finish
  // keeps only complete files.
  report::AtomicFileDevice device(name);
  if (!image_.save(&device, "PNG")) throw core::Error("Cannot write file \"" + name + "\"");
  device.Commit();
  files_.Note(name);
  // The page's pixels are freed at once rather than held until the next StartPage.
  image_ = QImage();
}

}  // namespace

std::string TqdrPngExport::Description() {
  return "PNG 图像";
}

std::unique_ptr<TqdrExportRun> TqdrPngExport::Start(report::TqdrReport*,
                                                    TqdrPreviewPages* pages) const {
  // With no file name there is no run, and the caller gets nullptr.
  if (FileName().empty()) return nullptr;
  // A NaN resolution fails this test too, so only 1 to 2400 dpi gets through.
  if (!(resolution_ > 0 && resolution_ <= 2400))
    throw core::Error("The resolution must lie between 1 and 2400 dpi");
  // Without a page store, the page count given to memos is 0.
  const int total = pages ? pages->PageCount() : 0;
  // One page goes to the very file named; several get numbered files.
  const bool single = ParsePageNumbers(PageNumbers(), total).size() == 1;
  return std::make_unique<PngRun>(FileName(), resolution_, total, single);
}

}  // namespace engine
