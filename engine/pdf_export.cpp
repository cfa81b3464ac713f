// PDF export over the export walk.
#include "engine/pdf_export.h"

#include <QPainter>
#include <vector>

#include "core/error.h"
#include "core/xml_document.h"
#include "engine/export_filters.h"
#include "engine/outline.h"
#include "engine/pdf_paint_device.h"
#include "engine/preview_pages.h"
#include "engine/report_runtime.h"
#include "report/options.h"
#include "report/page.h"
#include "report/report.h"
#include "report/view.h"

namespace engine {

namespace {
constexpr double kMm = 3.77953;  // pixels per millimetre
constexpr double kPtPerMm = 72 / 25.4;

// The store's outline items under `item` on pages that were written.
std::vector<TqdrPdfOutlineItem> OutlineOf(const core::TqdrXMLItem* item,
                                          const std::map<int, int>& written,
                                          TqdrPreviewPages& store, int depth) {
  std::vector<TqdrPdfOutlineItem> out;
  if (!item || depth > 64) return out;
  for (int i = 0; i < item->Count(); ++i) {
    const core::TqdrXMLItem* child = item->Items(i);
    std::vector<TqdrPdfOutlineItem> below = OutlineOf(child, written, store, depth + 1);
    auto at = written.find(IntProp(child, "page"));
    if (at == written.end()) {
      // The item's page was left out: its children move up a level.
      for (TqdrPdfOutlineItem& b : below) out.push_back(std::move(b));
      continue;
    }
    TqdrPdfOutlineItem entry;
    entry.title = child->Prop("text");
    entry.page = at->second;
    double margin = 0, height = 297;
    if (auto* rp = dynamic_cast<report::TqdrReportPage*>(store.PageAt(at->first))) {
      margin = rp->TopMargin();
      height = rp->PaperHeight();
    }
    entry.top = (height - margin) * kPtPerMm - IntProp(child, "top") * 0.75;
    entry.children = std::move(below);
    out.push_back(std::move(entry));
  }
  return out;
}
}  // namespace

TqdrPdfExport::TqdrPdfExport() = default;
TqdrPdfExport::~TqdrPdfExport() {
  Abandon();
}

std::string TqdrPdfExport::Description() {
  return "PDF 文件";
}

void TqdrPdfExport::Abandon() {
  if (painter_) painter_->end();
  painter_.reset();
  if (device_) device_->Discard();
  device_.reset();
}

bool TqdrPdfExport::Start(report::TqdrReport* report) {
  Abandon();
  const std::string name = FileName();
  if (name.empty()) return false;
  report_ = report;
  written_.clear();
  device_ = std::make_unique<TqdrPdfPaintDevice>(resolution_);
  device_->Open(name);
  device_->Document().SetCreator("survey");
  if (report) device_->Document().SetTitle(report->ReportOptions()->Name());
  pages_ = totalPages_;
  TqdrPreviewPages* store = Pages() ? Pages() : report ? PreparedPages(*report) : nullptr;
  if (pages_ == 0 && store) pages_ = store->PageCount();
  return true;
}

void TqdrPdfExport::StartPage(report::TqdrPage* page, int index) {
  if (!device_) return;
  auto* rp = dynamic_cast<report::TqdrReportPage*>(page);
  double width = 210, height = 297;
  double left = 0, top = 0;
  if (rp) {
    width = rp->PaperWidth();
    height = rp->PaperHeight();
    left = rp->MirrorMargins() && index % 2 == 1 ? rp->RightMargin() : rp->LeftMargin();
    top = rp->TopMargin();
  }
  if (painter_) device_->NewPage();
  device_->SetPageSize(width * kPtPerMm, height * kPtPerMm);
  if (!painter_) {
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(device_.get())) {
      const std::string name = device_->Document().FileName();
      Abandon();
      throw core::Error("Cannot write the file " + name);
    }
  }
  written_[index] = static_cast<int>(written_.size());
  const double scale = resolution_ / 96.0;
  offsetX_ = left * kMm * scale;
  offsetY_ = top * kMm * scale;
}

void TqdrPdfExport::ExportObject(report::TqdrComponent* object) {
  auto* view = dynamic_cast<report::TqdrView*>(object);
  if (!view || !painter_) return;
  const double scale = resolution_ / 96.0;
  if (auto* memo = dynamic_cast<report::TqdrCustomMemoView*>(view)) memo->SetTotalPages(pages_);
  // The page background is placed on the paper; the page's objects inside the margins.
  const bool background = view->Name() == "_pagebackground" && !view->Parent();
  painter_->save();
  view->Draw(*painter_, scale, scale, background ? 0 : offsetX_, background ? 0 : offsetY_);
  painter_->restore();
}

void TqdrPdfExport::FinishPage(report::TqdrPage*, int) {}

void TqdrPdfExport::Finish() {
  if (!painter_) return Abandon();
  if (painter_) painter_->end();
  painter_.reset();
  TqdrPreviewPages* store = Pages() ? Pages() : report_ ? PreparedPages(*report_) : nullptr;
  if (store) device_->Document().SetOutline(OutlineOf(store->OutlineItem(), written_, *store, 0));
  std::unique_ptr<TqdrPdfPaintDevice> device = std::move(device_);
  device->Close();
}

TqdrPdfExport& PdfExport() {
  static TqdrPdfExport* filter = new TqdrPdfExport;  // lives until the program ends
  return *filter;
}

}  // namespace engine
