// PNG pages over the export walk.
#include "engine/png_export.h"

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
}  // namespace

TqdrPngExport::TqdrPngExport() = default;
TqdrPngExport::~TqdrPngExport() = default;

std::string TqdrPngExport::Description() {
  return "PNG 图像";
}

bool TqdrPngExport::Start(report::TqdrReport*) {
  target_ = ResolveFileName();
  if (target_.empty()) return false;
  if (!(resolution_ > 0 && resolution_ <= 2400))
    throw core::Error("The resolution must lie between 1 and 2400 dpi");
  totalPages_ = Pages() ? Pages()->PageCount() : 0;
  // One page goes to the very file named; several get numbered files.
  singleFile_ = ParsePageNumbers(PageNumbers(), totalPages_).size() == 1;
  return true;
}

void TqdrPngExport::StartPage(report::TqdrPage* page, int index) {
  const TqdrPaperPlacement paper = PaperPlacement(page, index);
  const double scale = resolution_ / 96.0;
  const double width = std::ceil(paper.width * scale), height = std::ceil(paper.height * scale);
  if (!(width >= 1 && height >= 1) || width * height > kMaxPagePixels)
    throw core::Error("Page " + std::to_string(index + 1) + " is too large for an image at " +
                      std::to_string(static_cast<int>(resolution_)) + " dpi");
  image_ = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
  if (image_.isNull())
    throw core::Error("Out of memory for the image of page " + std::to_string(index + 1));
  image_.fill(Qt::white);
  painter_ = std::make_unique<QPainter>(&image_);
  offsetX_ = paper.offsetX * scale;
  offsetY_ = paper.offsetY * scale;
}

void TqdrPngExport::ExportObject(report::TqdrComponent* object) {
  auto* view = dynamic_cast<report::TqdrView*>(object);
  if (!view || !painter_) return;
  const double scale = resolution_ / 96.0;
  if (auto* memo = view->AsMemo()) memo->SetTotalPages(totalPages_);
  const bool background = IsPageBackground(*view);
  painter_->save();
  view->Draw(*painter_, scale, scale, background ? 0 : offsetX_, background ? 0 : offsetY_);
  painter_->restore();
}

void TqdrPngExport::FinishPage(report::TqdrPage*, int index) {
  if (!painter_) return;
  painter_->end();
  painter_.reset();
  const std::string name = singleFile_ ? WithExtension(target_, Extension())
                                      : PageFileName(target_, index + 1, Extension());
  report::AtomicFileDevice device(name);
  if (!image_.save(&device, "PNG")) throw core::Error("Cannot write file \"" + name + "\"");
  device.Commit();
  NotePageFile(name);
  image_ = QImage();
}

void TqdrPngExport::Finish() {
  ForgetPageFiles();
}

void TqdrPngExport::Abort() {
  painter_.reset();
  image_ = QImage();
  RemovePageFiles();
}

}  // namespace engine
