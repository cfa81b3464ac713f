// The print loop of the prepared pages store: page range, odd/even, reverse
// order, copies and collation, paper settings per page, cancellation.
#include "engine/print_pages.h"

#include <QCoreApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <vector>

#include "engine/page_ranges.h"
#include "engine/preview_pages.h"
#include "engine/printers.h"
#include "engine/worker_page.h"
#include "report/options.h"
#include "report/page.h"
#include "report/report.h"

namespace engine {

namespace {

bool IsTwoSided(report::TqdrDuplexMode d) {
  return d == report::TqdrDuplexMode::dmVertical || d == report::TqdrDuplexMode::dmHorizontal;
}

}  // namespace

// One print run over the store's pages, in three steps: page selection
// (range, odd/even, order, copies and collation: Run and Pass), page
// acquisition (built for a worker, or the cached page: Acquire) and drawing
// (paper per page, the document begun at the first page printed: PrintPage).
class TqdrPrintRun {
 public:
  // Raises core::Error on a malformed page range, before anything is printed.
  TqdrPrintRun(TqdrPreviewPages& store, TqdrCustomPrinter& printer,
               const TqdrPrintSettings& settings);
  // Every selected page and copy, then the end of the document.
  void Run();

 private:
  // A page on its way to the printer: built for a worker, or the store's
  // cached page when it is drawn here.
  struct Acquired {
    TqdrWorkerPage worker;
    report::TqdrPage* cached = nullptr;

    report::TqdrPage* Object() const { return worker.page ? worker.page.get() : cached; }
    const report::TqdrReportPage* Paper() const {
      return dynamic_cast<const report::TqdrReportPage*>(worker.paper ? worker.paper : cached);
    }
  };
  // What the printer was last told about the paper.
  struct PaperState {
    int paper = 0;
    long width = 0, height = 0;
    int bin = 0;
    report::TPrinterOrientation orientation = report::TPrinterOrientation::poPortrait;
    report::TqdrDuplexMode duplex = report::TqdrDuplexMode::dmNone;
    bool operator==(const PaperState&) const = default;
    static PaperState Of(const report::TqdrReportPage& page, int index);
  };

  bool Selected(int number) const;
  bool Terminated() const { return report_ && report_->Terminated(); }
  int Pass(int copyNo, int printerCopies, int repeat);
  Acquired Acquire(int index, bool onWorkers);
  bool PrintPage(const Acquired& page, int index, int copyNo, int printerCopies, int repeat);
  void Draw(const Acquired& page, int index);

  TqdrPreviewPages& store_;
  TqdrCustomPrinter& printer_;
  report::TqdrReport* report_;
  const TqdrPrintSettings& settings_;
  const int count_;
  std::vector<bool> wanted_;  // by page number
  bool odd_, even_;
  int copies_;
  PaperState last_;
  int printed_ = 0;
  bool aborted_ = false;
};

TqdrPrintRun::PaperState TqdrPrintRun::PaperState::Of(const report::TqdrReportPage& page,
                                                      int index) {
  PaperState s;
  s.paper = page.PaperSize();
  s.width = std::lround(page.PaperWidth());
  s.height = std::lround(page.PaperHeight());
  s.bin = index == 0 ? page.Bin() : page.BinOtherPages();
  s.orientation = page.Orientation();
  s.duplex = page.Duplex();
  return s;
}

// ---------------------------------------------------------------------------
// Page selection

TqdrPrintRun::TqdrPrintRun(TqdrPreviewPages& store, TqdrCustomPrinter& printer,
                           const TqdrPrintSettings& settings)
    : store_(store),
      printer_(printer),
      report_(store.Report()),
      settings_(settings),
      count_(store.PageCount()),
      odd_(settings.printPages == report::TqdrPrintPages::ppOdd),
      even_(settings.printPages == report::TqdrPrintPages::ppEven),
      copies_(std::max(1, settings.copies)) {
  const std::vector<int> numbers = ParsePageNumbers(settings.pageNumbers, count_);
  // Only a blank text selects every page; a range that names no page ("0,11") prints none.
  const bool all = settings.pageNumbers.find_first_not_of(' ') == std::string::npos;
  wanted_.assign(static_cast<size_t>(count_) + 1, all);
  for (int n : numbers) wanted_[static_cast<size_t>(n)] = true;
}

bool TqdrPrintRun::Selected(int number) const {
  if (!wanted_[static_cast<size_t>(number)]) return false;
  return !((odd_ && number % 2 == 0) || (even_ && number % 2 == 1));
}

void TqdrPrintRun::Run() {
  if (report_) {
    report_->SetTerminated(false);
    report_->ProgressStart(report::pkPrinting);
    const std::string& name = report_->ReportOptions()->Name();
    printer_.SetTitle(name.empty() ? report_->FileName() : name);
  }
  try {
    if (settings_.collate) {
      for (int copy = 1; copy <= copies_ && !aborted_; ++copy) {
        const int n = Pass(copy, 1, 1);
        if (aborted_ || Terminated()) break;
        // An odd page count on two-sided paper: the next copy starts on a new sheet.
        if (copy < copies_ && n % 2 == 1 && IsTwoSided(last_.duplex)) {
          printer_.BeginPage();
          printer_.EndPage();
        }
      }
    } else if (printer_.DeviceCopies()) {
      Pass(1, copies_, 1);
    } else {
      Pass(1, 1, copies_);
    }
    if (printed_ > 0 && !aborted_) printer_.EndDoc();
  } catch (...) {
    if (printer_.Printing()) {
      try {
        printer_.Abort();
      } catch (...) {
      }
    }
    if (report_) report_->ProgressStop(report::pkPrinting);
    throw;
  }
  if (report_) report_->ProgressStop(report::pkPrinting);
}

// One pass over the selected pages; returns how many were printed.
int TqdrPrintRun::Pass(int copyNo, int printerCopies, int repeat) {
  int passCount = 0;
  for (int k = 0; k < count_; ++k) {
    const int index = settings_.reverse ? count_ - 1 - k : k;
    if (!Selected(index + 1)) continue;
    if (Terminated()) {
      printer_.Abort();
      aborted_ = true;
      return passCount;
    }
    const Acquired page = Acquire(index, repeat == 1 && printer_.DrawsOnWorkers());
    if (!PrintPage(page, index, copyNo, printerCopies, repeat)) continue;
    ++passCount;
    store_.ReleaseCachedPages();
  }
  return passCount;
}

// ---------------------------------------------------------------------------
// Page acquisition

TqdrPrintRun::Acquired TqdrPrintRun::Acquire(int index, bool onWorkers) {
  Acquired page;
  // Pages drawn on workers are built for them alone, on the worker itself
  // when nothing here needs the page object: its paper is the source page's
  // and no host event asks for it. The others come from the cache.
  if (onWorkers)
    page.worker = store_.WorkerPage(index, count_, report_ && report_->OnPrintPage);
  else
    page.cached = store_.PageAt(index);
  return page;
}

// ---------------------------------------------------------------------------
// Drawing

bool TqdrPrintRun::PrintPage(const Acquired& acquired, int index, int copyNo, int printerCopies,
                             int repeat) {
  const report::TqdrReportPage* page = acquired.Paper();
  if (!page) return false;
  if (report_ && report_->OnPrintPage) report_->OnPrintPage(report_, acquired.Object(), copyNo);
  const PaperState paper = PaperState::Of(*page, index);
  if (printed_ == 0 || !(paper == last_))
    printer_.SetPrintParams(paper.paper, paper.orientation, printerCopies,
                            static_cast<int>(paper.duplex) + 1, paper.bin, page->PaperWidth(),
                            page->PaperHeight());
  if (printed_ == 0) printer_.BeginDoc();
  for (int r = 0; r < repeat; ++r) {
    printer_.BeginPage();
    Draw(acquired, index);
    printer_.EndPage();
  }
  if (report_)
    report_->Progress(report::pkPrinting, index + 1);  // processes window messages
  else if (QCoreApplication::instance())
    QCoreApplication::processEvents();
  ++printed_;
  last_ = paper;
  return true;
}

void TqdrPrintRun::Draw(const Acquired& acquired, int index) {
  QPainter* canvas = printer_.Canvas()->Painter();
  if (!canvas) return;
  const double sx = printer_.DpiX() / 96.0, sy = printer_.DpiY() / 96.0;
  const double ox = -printer_.LeftMargin() * printer_.DpiX() / 25.4;
  const double oy = -printer_.TopMargin() * printer_.DpiY() / 25.4;
  const TqdrWorkerPage& w = acquired.worker;
  const bool drawn = w.paper && printer_.DrawPageOnWorker([w, sx, sy, ox, oy](QPainter& painter) {
    std::shared_ptr<report::TqdrPage> page = w.Take();
    TqdrPreviewPages::DrawPage(page.get(), w.index, w.count, painter, sx, sy, ox, oy, true);
  });
  if (drawn) return;
  std::shared_ptr<report::TqdrPage> late;  // was left to a worker
  report::TqdrPage* target = acquired.cached;
  if (!target) target = (late = w.Take()).get();
  TqdrPreviewPages::DrawPage(target, index, count_, *canvas, sx, sy, ox, oy, true);
}

void TqdrPreviewPages::PrintPages(TqdrCustomPrinter& printer, const TqdrPrintSettings& settings) {
  TqdrPrintRun(*this, printer, settings).Run();
}

bool TqdrPreviewPages::PrintAll(const std::function<bool(TqdrPrintSettings&)>& askSettings) {
  // A dot-matrix report would be exported through a dot-matrix filter here;
  // none exists, so such reports print like any other.
  TqdrPrintSettings settings;
  bool showDialog = true;
  TqdrPrinters& printers = Printers();
  if (report_) {
    const report::TqdrPrintOptions* o = report_->PrintOptions();
    settings.copies = o->Copies();
    settings.collate = o->Collate();
    settings.pageNumbers = o->PageNumbers();
    settings.printPages = o->PrintPages();
    settings.reverse = o->Reverse();
    showDialog = o->ShowDialog();
    const int index = printers.IndexOfPrinter(o->Printer());
    if (index >= 0) printers.SelectPrinter(index);
  }
  if (showDialog && askSettings && !askSettings(settings)) return false;
  TqdrCustomPrinter* printer = printers.CurrentPrinter();
  if (!printer) return false;
  if (report_ && report_->OnPrintReport) report_->OnPrintReport(report_);
  try {
    PrintPages(*printer, settings);
  } catch (...) {
    if (report_ && report_->OnAfterPrintReport) report_->OnAfterPrintReport(report_);
    throw;
  }
  if (report_ && report_->OnAfterPrintReport) report_->OnAfterPrintReport(report_);
  return true;
}

}  // namespace engine
