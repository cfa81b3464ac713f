// PDF export over the export walk.
#include "engine/pdf_export.h"

#include <QPainter>
#include <memory>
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
#include "report/types.h"
#include "report/view.h"

namespace engine {

namespace {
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

// One PDF export: the document being written and the pages begun in it.
class PdfRun : public TqdrExportRun {
 public:
  PdfRun(const TqdrPdfExport& options, report::TqdrReport* report, TqdrPreviewPages* store);
  ~PdfRun() override { Abandon(); }

  void StartPage(report::TqdrPage* page, int index) override;
  void ExportObject(report::TqdrComponent* object) override;
  void FinishPage(report::TqdrPage*, int) override {}
  void ExportWholePage(TqdrExportPage page) override;
  void Finish() override;

 private:
  struct Placement {
    double widthPt, heightPt, offsetX, offsetY;
  };
  Placement PlacePage(const report::TqdrPage* page, int index) const;
  void Abandon();

  const int resolution_;
  const int totalPages_;  // the option: 0 takes the page count
  int pages_ = 0;         // the text of [TOTALPAGES] for pages drawn here
  TqdrPreviewPages* store_;
  std::unique_ptr<TqdrPdfPaintDevice> device_;
  std::unique_ptr<QPainter> painter_;
  std::map<int, int> written_;  // store page index -> page of the file
  int started_ = 0;             // pages begun in the file
  double offsetX_ = 0, offsetY_ = 0;
};

PdfRun::PdfRun(const TqdrPdfExport& options, report::TqdrReport* report, TqdrPreviewPages* store)
    : resolution_(options.Resolution()), totalPages_(options.TotalPages()), store_(store) {
  device_ = std::make_unique<TqdrPdfPaintDevice>(resolution_);
  device_->Open(options.FileName());
  device_->Document().SetCreator("survey");
  if (report) device_->Document().SetTitle(report->ReportOptions()->Name());
  pages_ = totalPages_;
  if (pages_ == 0 && store_) pages_ = store_->PageCount();
}

void PdfRun::Abandon() {
  if (painter_) painter_->end();
  painter_.reset();
  if (device_) device_->Discard();
  device_.reset();
}

PdfRun::Placement PdfRun::PlacePage(const report::TqdrPage* page, int index) const {
  const auto* rp = dynamic_cast<const report::TqdrReportPage*>(page);
  double width = 210, height = 297;
  double left = 0, top = 0;
  if (rp) {
    width = rp->PaperWidth();
    height = rp->PaperHeight();
    left = rp->MirrorMargins() && index % 2 == 1 ? rp->RightMargin() : rp->LeftMargin();
    top = rp->TopMargin();
  }
  const double scale = resolution_ / 96.0;
  return {width * kPtPerMm, height * kPtPerMm, left * report::qr01cm * scale,
          top * report::qr01cm * scale};
}

void PdfRun::StartPage(report::TqdrPage* page, int index) {
  if (!device_) return;
  const Placement at = PlacePage(page, index);
  if (started_++) device_->NewPage();
  device_->SetPageSize(at.widthPt, at.heightPt);
  if (!painter_) {
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(device_.get())) {
      const std::string name = device_->Document().FileName();
      Abandon();
      throw core::Error("Cannot write the file " + name);
    }
  }
  written_[index] = static_cast<int>(written_.size());
  offsetX_ = at.offsetX;
  offsetY_ = at.offsetY;
}

// One exported object: the page background on the paper, the page's objects
// inside the margins.
void DrawExported(QPainter& painter, report::TqdrView* view, double scale, double offsetX,
                  double offsetY, int totalPages) {
  if (report::TqdrCustomMemoView* memo = view->AsMemo()) memo->SetTotalPages(totalPages);
  const bool background = view->Name() == "_pagebackground" && !view->Parent();
  // Every page here is drawn on a PDF device.
  auto& device = *static_cast<TqdrPdfPaintDevice*>(painter.device());
  painter.save();
  device.BeginObject(painter);
  view->Draw(painter, scale, scale, background ? 0 : offsetX, background ? 0 : offsetY);
  device.EndObject();
  painter.restore();
}

void PdfRun::ExportObject(report::TqdrComponent* object) {
  report::TqdrView* view = object ? object->AsView() : nullptr;
  if (!view || !painter_) return;
  DrawExported(*painter_, view, resolution_ / 96.0, offsetX_, offsetY_, pages_);
}

void PdfRun::ExportWholePage(TqdrExportPage page) {
  if (!device_ || painter_) return;  // a file is open, drawn by whole pages only
  const int index = page.source.index;
  const Placement at = PlacePage(page.source.paper, index);
  if (started_++) device_->NewPage();
  device_->SetPageSize(at.widthPt, at.heightPt);
  written_[index] = static_cast<int>(written_.size());
  const double scale = resolution_ / 96.0;
  const int total = totalPages_ ? totalPages_ : page.source.count;
  auto shared = std::make_shared<TqdrExportPage>(std::move(page));
  device_->DrawPageOnWorker(
      [shared, at, scale, total](QPainter& painter) {
        // Built (unless the writing thread built it), drawn and let go of
        // here: the writing thread only writes.
        shared->Build();
        if (shared->background)
          DrawExported(painter, shared->background.get(), scale, at.offsetX, at.offsetY, total);
        for (report::TqdrView* view : shared->views)
          DrawExported(painter, view, scale, at.offsetX, at.offsetY, total);
        shared->Free();
      },
      QTransform());
}

void PdfRun::Finish() {
  if (!device_ || started_ == 0) return Abandon();  // no page exported: no file
  if (painter_) painter_->end();
  painter_.reset();
  if (store_) {
    // Looked up, never added: the workers may still be reading the page list
    // beside it, and adding a node moves that list.
    const core::TqdrXMLItem* root = store_->Document()->Root();
    const int at = root->Find("outline");
    device_->Document().SetOutline(
        OutlineOf(at < 0 ? nullptr : root->Items(at), written_, *store_, 0));
  }
  std::unique_ptr<TqdrPdfPaintDevice> device = std::move(device_);
  device->Close();
}

}  // namespace

std::string TqdrPdfExport::Description() {
  return "PDF 文件";
}

std::unique_ptr<TqdrExportRun> TqdrPdfExport::Start(report::TqdrReport* report,
                                                    TqdrPreviewPages* pages) const {
  if (FileName().empty()) return nullptr;
  if (!pages && report) pages = PreparedPages(*report);
  return std::make_unique<PdfRun>(*this, report, pages);
}

TqdrPdfExport& PdfExport() {
  static TqdrPdfExport* filter = new TqdrPdfExport;  // lives until the program ends
  return *filter;
}

}  // namespace engine
