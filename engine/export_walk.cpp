// The export walk of the prepared pages store: the page walk printing shares,
// handing each page's background and views to an export filter.
#include <memory>
#include <vector>

#include "core/error.h"
#include "engine/export_filter.h"
#include "engine/page_ranges.h"
#include "engine/preview_pages.h"
#include "report/band.h"
#include "report/frame.h"
#include "report/page.h"
#include "report/report.h"
#include "report/types.h"
#include "report/view.h"

namespace engine {

namespace {

// The picture view that stands for the page's colour, frame and background picture.
std::unique_ptr<report::TqdrPictureView> PageBackground(report::TqdrReportPage* page, int index) {
  auto bg = std::make_unique<report::TqdrPictureView>();
  if (page->BackgroundView()) bg->Assign(page->BackgroundView());
  bg->SetName("_pagebackground");
  bg->SetStretched(true);
  double left = page->LeftMargin(), right = page->RightMargin();
  if (page->MirrorMargins() && index % 2 == 1) std::swap(left, right);
  bg->SetBounds(left * report::qr01cm, page->TopMargin() * report::qr01cm,
                (page->PaperWidth() - left - right) * report::qr01cm,
                (page->PaperHeight() - page->TopMargin() - page->BottomMargin()) * report::qr01cm);
  return bg;
}

template <class Band>
bool InBand(const report::TqdrComponent* c) {
  for (; c; c = c->Parent())
    if (dynamic_cast<const Band*>(c)) return true;
  return false;
}

// The views of a page the filter gets, in order; highlighted memos take the
// highlight's font.
std::vector<report::TqdrView*> ExportedViews(bool suppress, report::TqdrPage& page, int index,
                                             int count) {
  std::vector<report::TqdrView*> views;
  for (report::TqdrComponent* c : page.AllObjects()) {
    report::TqdrView* view = c->AsView();
    if (!view) continue;
    if (suppress && index > 0 && InBand<report::TqdrPageHeader>(c)) continue;
    if (suppress && index < count - 1 && InBand<report::TqdrPageFooter>(c)) continue;
    if (report::TqdrCustomMemoView* memo = view->AsMemo(); memo && memo->Highlight()->Active())
      memo->SetFont(memo->Highlight()->Font());
    views.push_back(view);
  }
  return views;
}
}  // namespace

void TqdrPreviewPages::ExportPage(const TqdrExportFilter& filter, TqdrExportRun& run, int index,
                                  int count) {
  // Progress first: what it runs (an export inside this one) may empty the
  // page cache the page is taken from.
  if (filter.ShowProgress() && report_) report_->Progress(report::pkExporting, index + 1);
  if (filter.TakesWholePages()) {
    // The page goes to another thread: built for the filter alone, not
    // cached, and on that thread when its paper is known without it.
    TqdrExportPage whole;
    whole.source = WorkerPage(index, count);
    if (!whole.source.paper) return;
    whole.build = [suppress = filter.SuppressPageHeaderFooter()](TqdrExportPage& p) {
      std::shared_ptr<report::TqdrPage> page = p.source.Take();
      if (!page) return;
      const int at = p.source.index;
      if (auto* rp = dynamic_cast<report::TqdrReportPage*>(page.get()))
        p.background = PageBackground(rp, at);
      p.views = ExportedViews(suppress, *page, at, p.source.count);
      p.page = std::move(page);
    };
    run.ExportWholePage(std::move(whole));
    return;
  }
  report::TqdrPage* page = PageAt(index);
  if (!page) return;
  run.StartPage(page, index);
  if (auto* rp = dynamic_cast<report::TqdrReportPage*>(page)) {
    std::unique_ptr<report::TqdrPictureView> bg = PageBackground(rp, index);
    run.ExportObject(bg.get());
  }
  for (report::TqdrView* view :
       ExportedViews(filter.SuppressPageHeaderFooter(), *page, index, count))
    run.ExportObject(view);
  run.FinishPage(page, index);
  ReleaseCachedPages();
}

bool TqdrPreviewPages::ExportTo(const TqdrExportFilter& filter) {
  // The run is this export's own: a nested or simultaneous export with the
  // same filter gets another.
  std::unique_ptr<TqdrExportRun> run = filter.Start(report_, this);
  if (!run) return false;
  const int count = PageCount();
  std::vector<int> numbers = ParsePageNumbers(filter.PageNumbers(), count);
  if (numbers.empty())
    for (int i = 1; i <= count; ++i) numbers.push_back(i);
  if (report_) report_->SetTerminated(false);  // a cancelled run may still be exported
  const bool progress = filter.ShowProgress() && report_;
  if (progress) report_->ProgressStart(report::pkExporting);
  try {
    for (int number : numbers) {
      if (report_ && report_->Terminated()) break;
      ExportPage(filter, *run, number - 1, count);
    }
  } catch (...) {
    run.reset();  // leaves no output
    if (progress) report_->ProgressStop(report::pkExporting);
    throw;
  }
  if (progress) report_->ProgressStop(report::pkExporting);
  if (report_ && report_->Terminated()) return false;
  run->Finish();
  return true;
}

}  // namespace engine
