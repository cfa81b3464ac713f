// Band engine: preparation, passes, report page runs, band connection, data
// bands and groups. Output of single bands, breaks and keeps are in
// engine_output.cpp.
#include "engine/engine.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "core/date_time.h"
#include "core/error.h"
#include "core/reflection.h"
#include "core/variant_ops.h"
#include "engine/aggregate_list.h"
#include "engine/band_layout.h"
#include "engine/engine_layout_host.h"
#include "engine/engine_module.h"
#include "report/band.h"
#include "report/collections.h"
#include "report/dataset.h"
#include "report/options.h"
#include "report/page.h"
#include "report/resources.h"
#include "report/types.h"
#include "report/view.h"
#include "script/script.h"

namespace engine {

using report::TqdrBand;
using report::TqdrComponent;
using report::TqdrDataBand;
using report::TqdrDataSet;
using report::TqdrReportPage;

namespace {

// Kind numbers of the fixed band order.
enum BandKind {
  // Kinds are compared as numbers: ConnectBands keeps only 4 through 13 in its sorted list and
  // treats 6 through 11 as nested data levels, where a band's direct children carry the next
  // number.
  kTitle = 0,
  kSummary = 1,
  kPageHeader = 2,
  kPageFooter = 3,
  kHeader = 4,
  kFooter = 5,
  kMaster = 6,
  // Kinds 7 to 10 have no name here; they are the data levels between master and this deepest one,
  // each one level below the number before it.
  kLastDataLevel = 11,
  kGroupHeader = 12,
  kGroupFooter = 13,
  kChild = 14,
  kColumnHeader = 15,
  kColumnFooter = 16,
  kOverlay = 17
};

// True for master (6) through the deepest data level (11); header, footer, group and page kinds
// fall outside.
bool IsDataKind(int kind) {
  return kind >= kMaster && kind <= kLastDataLevel;
}

// Right-aligns the coordinate in a 9-wide field with two decimals, so string order in a std::map
// follows numeric order for positions from 0 up to 999999.99; e.g. 12.5 gives "    12.50", which
// sorts before "   100.00".
std::string PositionKey(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%9.2f", v);
  return buf;
}

// Keeps, in input order, only the entries whose dynamic type is TqdrDataBand.
std::vector<TqdrDataBand*> DataBands(const std::vector<TqdrBand*>& bands) {
  std::vector<TqdrDataBand*> out;
  for (TqdrBand* b : bands)
    if (auto* d = dynamic_cast<TqdrDataBand*>(b)) out.push_back(d);
  return out;
}

// Walks the report's top-level objects in their stored order and keeps the report pages; dialog
// pages and anything else are skipped.
std::vector<TqdrReportPage*> ReportPages(const report::TqdrReport& r) {
  std::vector<TqdrReportPage*> pages;
  for (TqdrComponent* c : r.Objects())
    if (auto* p = dynamic_cast<TqdrReportPage*>(c)) pages.push_back(p);
  return pages;
}

}  // namespace

const core::ClassInfo* TqdrCustomEngine::StaticClass() {
  using E = TqdrCustomEngine;
  // Built once on first call as a function-local static; DoublePass is given no setter, so it is
  // exposed read-only.
  static const core::ClassInfo* info = core::ClassBuilder<E>("TqdrCustomEngine", nullptr)
                                           .Integer<&E::CurColumn, &E::SetCurColumn>("CurColumn")
                                           .Integer<&E::CurVColumn, &E::SetCurVColumn>("CurVColumn")
                                           .Float<&E::CurX, &E::SetCurX>("CurX")
                                           .Float<&E::CurY, &E::SetCurY>("CurY")
                                           .Boolean<&E::DoublePass>("DoublePass")
                                           .Boolean<&E::FinalPass, &E::SetFinalPass>("FinalPass")
                                           .Float<&E::PageHeight, &E::SetPageHeight>("PageHeight")
                                           .Float<&E::PageWidth, &E::SetPageWidth>("PageWidth")
                                           .Float<&E::StartDate, &E::SetStartDate>("StartDate")
                                           .Float<&E::StartTime, &E::SetStartTime>("StartTime")
                                           .Integer<&E::TotalPages, &E::SetTotalPages>("TotalPages")
                                           .Done();
  return info;
}

// The layout host is built from this engine and the layout from that host, so layout_ needs
// layoutHost_ to exist first; the back-links set below are undone in the destructor.
TqdrEngine::TqdrEngine(report::TqdrReport& report, TqdrPreviewPages& pages)
    : report_(report),
      pages_(pages),
      aggregates_(std::make_unique<TqdrAggregateList>(report)),
      layoutHost_(std::make_unique<TqdrEngineLayoutHost>(*this)),
      layout_(std::make_unique<TqdrBandLayout>(*layoutHost_)) {
  RegisterEngineModule();
  pages_.SetEngine(this);
  report_.SetEngineLink(this);
}

// Created on first call and owned by the engine; later calls return the same object.
core::TObject* TqdrEngine::OutlineObject() {
  if (!outlineObject_) outlineObject_ = std::make_unique<TqdrOutlineObject>(*this);
  return outlineObject_.get();
}

TqdrEngine::~TqdrEngine() {
  // The report's link is cleared only if it still points here, so another engine that took the
  // link over is not cut off.
  if (report_.EngineLink() == this) report_.SetEngineLink(nullptr);
  pages_.SetEngine(nullptr);
}

bool TqdrEngine::DoublePass() const {
  // Read live from the report options, so BuildPages gets the current setting both before and
  // after the first pass.
  return report_.EngineOptions()->DoublePass();
}

double TqdrEngine::Mm() const {
  // The same factor used below to turn page sizes and margins into layout units.
  return report::qr01cm;
}

report::TqdrRunCounters TqdrEngine::RunCounters() const {
  // A snapshot by value; currentLine_ and currentLineThrough_ hold whatever RunDataBand or
  // PrintGroupHeaders set last.
  report::TqdrRunCounters c;
  c.startDate = startDate_;
  c.startTime = startTime_;
  c.currentPage = pages_.CurrentPage();
  c.firstReportPage = pages_.FirstReportPage();
  c.totalPages = totalPages_;
  c.currentLine = currentLine_;
  c.currentLineThrough = currentLineThrough_;
  return c;
}

core::Variant TqdrEngine::AggregateValue(const std::string& name, const std::string& expr,
                                         core::TObject* band, int flags) {
  // The band argument becomes null when it is not a TqdrBand; the current vertical column and
  // aggregateBand_ are passed along with it.
  return aggregates_->GetValue(aggregateBand_, curVColumn_, flags, dynamic_cast<TqdrBand*>(band),
                               expr, name);
}

void TqdrEngine::CallEvent(const std::string& handler, TqdrComponent* sender, bool force) {
  // Events fire only while preparing unless forced; an empty name, a missing script or a handler
  // the cache cannot resolve also make this a silent no-op.
  if (handler.empty() || (!preparing_ && !force)) return;
  sq::TsqScript* script = report_.Script();
  if (!script) return;
  sq::TsqProcVariable* proc = handlers_.Find(*script, handler);
  if (!proc) return;
  // The argument list is an array built with the range {0, 0} whose item 0 is set to the sender.
  core::Variant args = core::Variant::MakeArray({{0, 0}});
  args.MutableArray().items[0] = core::Variant(static_cast<core::TObject*>(sender));
  script->CallProcedureVar(*proc, args);
}

void TqdrEngine::StopReport() {
  // Sets the flag that RunPass, RunReportPages, RunDataBands and RunDataBand check to stop their
  // loops.
  report_.SetTerminated(true);
}

void TqdrEngine::AddAnchor(const std::string& text) {
  pages_.AddAnchor(text);
}

int TqdrEngine::GetAnchorPage(const std::string& text) const {
  return pages_.GetAnchorPage(text);
}

// ---------------------------------------------------------------------------
// Preparation

bool TqdrEngine::BuildPages() {
  bool ok = false;
  bool started = false;
  // Runs on normal and exceptional exit alike; OnStopReport and FinalizeAll happen only when the
  // datasets were initialised, so a failed Initialize or an exception before InitializeAll does
  // not finalise them.
  auto close = [&] {
    collectors_.clear();
    if (started) {
      CallEvent(report_.OnStopReport(), &report_);
      report_.Datasets()->FinalizeAll();
    }
    pages_.CloseStore();
    preparing_ = false;
    report_.SetEngineRunning(false);
  };
  // The handler cache is emptied so names are resolved afresh against the current script for each
  // build.
  handlers_.Clear();
  try {
    ok = Initialize();
    if (ok) {
      report_.Datasets()->InitializeAll();
      started = true;
      CallEvent(report_.OnStartReport(), &report_);
      // RunDialogs may cancel the build; the passes then do not run.
      ok = RunDialogs();
    }
    if (ok) {
      collectors_.clear();
      // Every source page is registered, its aggregates collected and its collecting views reset
      // and listed, so the second pass can clear them again.
      for (TqdrReportPage* page : ReportPages(report_)) {
        pages_.RegisterSourcePage(page);
        aggregates_->CollectFromPage(*page);
        for (report::TqdrComponent* c : page->AllObjects())
          if (report::TqdrView* view = c->AsView(); view && view->CollectsFrom()) {
            view->ResetCollected();
            collectors_.push_back(view);
          }
      }
      // With double pass the first pass is not final and TotalPages stays 0; afterwards the page
      // count becomes the total, e.g. 3 pages in pass one give TotalPages 3 throughout pass two.
      finalPass_ = !DoublePass();
      report_.SetFinalPass(finalPass_);
      totalPages_ = 0;
      pages_.MarkPassStart();
      RunPass();
      if (DoublePass() && !report_.Terminated()) {
        totalPages_ = pages_.PageCount();
        // Pages, aggregate values and view collections are reset so the final pass rebuilds from
        // the same starting point.
        pages_.RewindToPassStart();
        aggregates_->ClearValues();
        for (report::TqdrView* view : collectors_) view->ResetCollected();
        finalPass_ = true;
        report_.SetFinalPass(true);
        RunPass();
      }
    }
  } catch (...) {
    // State is restored and the store closed before the exception propagates.
    close();
    throw;
  }
  close();
  return ok;
}

bool TqdrEngine::Initialize() {
  pages_.OpenStore();
  const double now = core::Now();
  // The integer part is the date and the fraction the time of day: e.g. 45000.75 gives startDate_
  // 45000 and startTime_ 0.75.
  startDate_ = std::floor(now);
  startTime_ = now - std::floor(now);
  // From here CallEvent fires script handlers.
  preparing_ = true;
  report_.SetEngineRunning(true);
  keeping_ = false;
  keepBand_ = nullptr;
  curVColumn_ = 0;
  collectorBand_ = nullptr;
  aggregates_->Clear();
  layout_->Reset();
  for (TqdrReportPage* page : ReportPages(report_)) {
    // Horizontal bands are connected first; only that call moves cells into vertical bands, before
    // the vertical bands are connected.
    ConnectBands(*page, false);
    ConnectBands(*page, true);
  }
  CheckSubreportCycles();
  CheckDatasets();
  // The result of CheckDatasets is not used; success depends only on the report's error list being
  // empty after connection and both checks.
  return report_.Errors().empty();
}

bool TqdrEngine::CheckDatasets() {
  TqdrDataSet* reportDs = report_.DataSet();
  for (TqdrReportPage* page : ReportPages(report_)) {
    TqdrDataSet* pageDs = page->DataSet();
    // The non-null test keeps a report and page that both lack a dataset from matching.
    if (reportDs && reportDs == pageDs) {
      report_.AddError("Cannot use the same dataset for Report.DataSet and Page.DataSet");
      // Stops at the first page whose dataset equals the report's; later pages are not checked.
      return false;
    }
    for (TqdrBand* b : page->TopDataBands()) {
      TqdrDataSet* ds = b->DataSet();
      if (!ds) continue;
      if (ds == reportDs) {
        report_.AddError("Cannot use the same dataset for Report.DataSet and Band.DataSet");
        // Only the first conflicting band of a page is reported.
        break;
      }
      if (ds == pageDs) {
        report_.AddError("Cannot use the same dataset for Page.DataSet and Band.DataSet");
        break;
      }
    }
  }
  // Errors, not the return value, carry the outcome.
  return true;
}

void TqdrEngine::ConnectBands(TqdrReportPage& page, bool vertical) {
  page.AlignChildren();
  // The top list is cleared and rebuilt from scratch on every connection.
  auto& top = vertical ? page.TopVerticalDataBands() : page.TopDataBands();
  top.clear();
  std::map<std::string, TqdrBand*> sorted;
  for (TqdrComponent* c : page.Objects()) {
    auto* band = dynamic_cast<TqdrBand*>(c);
    if (!band || band->Vertical() != vertical) continue;
    report::TqdrBandRunState& run = band->Run();
    // Run links are cleared for every band of this orientation, including kinds that are filtered
    // out below.
    run.childDataBands.clear();
    run.headerBand = run.footerBand = run.groupBand = nullptr;
    run.hasCrossBands = false;
    // A data band with a row count but no dataset gets its virtual dataset, so it runs and is
    // connected like any other data band.
    if (auto* data = dynamic_cast<TqdrDataBand*>(band);
        data && !data->DataSet() && data->RowCount() > 0)
      data->SetDataSet(data->VirtualDataSet());
    const int kind = band->BandNumber();
    // Title, summary, page header and footer, child, column header and footer, and overlay bands
    // take no part in connection.
    if (kind < kHeader || kind > kGroupFooter) continue;
    sorted.emplace(PositionKey(vertical ? band->Left() : band->Top()), band);
  }
  if (!vertical) MoveCellsIntoVerticalBands(page);
  std::vector<TqdrBand*> list;
  for (auto& [key, band] : sorted) list.push_back(band);
  // The message is the resource text for the key, a space and the band's name.
  auto error = [this](const char* key, TqdrBand* band) {
    report_.AddError(report::Resources().Lookup(key) + " " + band->Name());
  };

  // Groups: chains of headers take the next data band; footers pair with the
  // nearest unmatched header before them.
  for (size_t i = 0; i < list.size(); ++i) {
    // Consecutive group headers form one chain: e.g. GH_a, GH_b, Master gives both headers the
    // child list [GH_a, GH_b] and Master the group band GH_a.
    if (list[i]->BandNumber() != kGroupHeader) continue;
    size_t end = i;
    while (end < list.size() && list[end]->BandNumber() == kGroupHeader) ++end;
    std::vector<TqdrBand*> chain(list.begin() + static_cast<long>(i),
                                 list.begin() + static_cast<long>(end));
    for (TqdrBand* h : chain) h->Run().childDataBands = chain;
    TqdrBand* data = nullptr;
    for (size_t j = end; j < list.size() && !data; ++j)
      if (IsDataKind(list[j]->BandNumber())) data = list[j];
    // A data band that already has a group band keeps the first chain that reached it; no data
    // band after the chain is an error.
    if (data && !data->Run().groupBand)
      data->Run().groupBand = chain.front();
    else if (!data)
      error("enUnconnGroup", chain.front());
    // Skips the chain's remaining headers; the loop's increment moves on to end.
    i = end - 1;
  }
  std::vector<bool> matched(list.size(), false);
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i]->BandNumber() != kGroupFooter) continue;
    // Counts down from i-1 to 0 without unsigned underflow; e.g. GH1, GH2, M, GF, GF pairs the
    // first footer with GH2 and the second with GH1.
    for (size_t j = i; j-- > 0;) {
      if (list[j]->BandNumber() == kGroupHeader && !matched[j]) {
        matched[j] = matched[i] = true;
        list[j]->Run().footerBand = list[i];
        break;
      }
    }
  }
  // Group bands leave the list here; only unmatched footers are reported, not unmatched headers.
  std::vector<TqdrBand*> rest;
  for (size_t i = 0; i < list.size(); ++i) {
    const int kind = list[i]->BandNumber();
    if (kind == kGroupFooter && !matched[i]) error("enUnconnGFooter", list[i]);
    if (kind != kGroupHeader && kind != kGroupFooter) rest.push_back(list[i]);
  }
  list.swap(rest);

  // Headers directly before a data band, footers directly after it.
  std::vector<bool> used(list.size(), false);
  for (size_t i = 0; i < list.size(); ++i) {
    if (!IsDataKind(list[i]->BandNumber())) continue;
    // Adjacency is judged after group bands were removed, so Header, GroupHeader, Master still
    // pairs the header with Master.
    if (i > 0 && list[i - 1]->BandNumber() == kHeader && !used[i - 1]) {
      list[i]->Run().headerBand = list[i - 1];
      used[i - 1] = true;
    }
    if (i + 1 < list.size() && list[i + 1]->BandNumber() == kFooter) {
      list[i]->Run().footerBand = list[i + 1];
      used[i + 1] = true;
    }
  }
  rest.clear();
  for (size_t i = 0; i < list.size(); ++i) {
    const int kind = list[i]->BandNumber();
    // Unpaired headers and footers are reported and dropped before levels are assigned.
    if ((kind == kHeader || kind == kFooter) && !used[i]) error("enUnconnHeader", list[i]);
    if (kind != kHeader && kind != kFooter) rest.push_back(list[i]);
  }
  list.swap(rest);

  // Levels: each band takes the bands of the next level that follow it, up to
  // the first band of its own or a higher level.
  std::vector<bool> taken(list.size(), false);
  // Walks forward from the parent, stops at a band of the same or a higher level, and takes only
  // unclaimed bands exactly one level deeper, recursing so each child claims its own children;
  // e.g. M, D1, D2, D1, M gives the first M both D1s and the first D1 takes D2.
  std::function<void(size_t)> takeChildren = [&](size_t parent) {
    const int level = list[parent]->BandNumber();
    for (size_t j = parent + 1; j < list.size(); ++j) {
      const int kind = list[j]->BandNumber();
      if (kind <= level) break;
      if (kind != level + 1 || taken[j]) continue;
      taken[j] = true;
      // A child is marked taken even when it is not linked because either band lacks a dataset.
      if (list[j]->DataSet() && list[parent]->DataSet())
        list[parent]->Run().childDataBands.push_back(list[j]);
      takeChildren(j);
    }
  };
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i]->BandNumber() != kMaster) continue;
    taken[i] = true;
    // Only masters with a dataset become top bands, which is what lets PageHasData use each top
    // band's dataset without a null test.
    if (list[i]->DataSet()) top.push_back(static_cast<TqdrDataBand*>(list[i]));
    takeChildren(i);
  }
  // Bands no master chain reached, such as a level-8 band directly under a master, are reported.
  for (size_t i = 0; i < list.size(); ++i)
    if (!taken[i]) error("enBandPos", list[i]);
}

bool TqdrEngine::RunDialogs() {
  // The handler gets a one-item array starting at true and may set it to false to cancel; if the
  // handler is not found the initial true is returned.
  if (!report_.OnRunDialogs().empty()) {
    core::Variant args = core::Variant::MakeArray({{0, 0}});
    args.MutableArray().items[0] = core::Variant(true);
    if (sq::TsqProcVariable* proc = handlers_.Find(*report_.Script(), report_.OnRunDialogs()))
      report_.Script()->CallProcedureVar(*proc, args);
    return args.RawArray().items[0].ToBool();
  }
  // Without a handler, each visible dialog page that has objects goes to DialogShowHook, and a
  // false answer cancels the build.
  for (TqdrComponent* c : report_.Objects()) {
    auto* dialog = dynamic_cast<report::TqdrDialogPage*>(c);
    if (!dialog || !dialog->Visible() || dialog->Objects().empty()) continue;
    // Without a host to show it there is no window to wait for.
    if (DialogShowHook && !DialogShowHook(dialog)) return false;
  }
  return true;
}

void TqdrEngine::RunPass() {
  // Reset on every pass so each pass records its first report page.
  firstPageRun_ = true;
  if (report_.Terminated()) return;  // stopped by the main script: no page at all
  TqdrDataSet* ds = report_.DataSet();
  if (!ds) {
    RunReportPages();
    return;
  }
  // With a report dataset, all report pages run once per record.
  ds->First();
  while (!ds->Eof() && !report_.Terminated()) {
    RunReportPages();
    ds->Next();
  }
}

void TqdrEngine::RunReportPages() {
  for (TqdrReportPage* page : ReportPages(report_)) {
    // page_ is set even for pages that are skipped, so FindBand and outlines follow the page in
    // the list.
    page_ = page;
    if (!page->SubReport() && page->Visible()) RunReportPage(*page);
    if (report_.Terminated()) return;
    firstPageRun_ = false;
  }
}

void TqdrEngine::RunReportPage(TqdrReportPage& page) {
  if (page.SubReport()) {
    // Subreport pages run only their top data bands, with no page events or page of their own.
    RunDataBands({page.TopDataBands().begin(), page.TopDataBands().end()});
    return;
  }
  // Set before the page events and cleared after each record and after each top data band.
  keepBlocked_ = true;
  CallEvent(page.OnBeforePrint(), &page);
  if (TqdrDataSet* ds = page.DataSet()) {
    ds->First();
    while (!ds->Eof() && !report_.Terminated()) {
      RunPage(page);
      ds->Next();
    }
  } else {
    RunPage(page);
  }
  CallEvent(page.OnAfterPrint(), &page);
}

bool TqdrEngine::PageHasData(TqdrReportPage& page) {
  // PrintIfEmpty makes every page print; otherwise a page needs one top-band record with detail
  // data.
  if (report_.EngineOptions()->PrintIfEmpty()) return true;
  for (TqdrDataBand* band : page.TopDataBands()) {
    TqdrDataSet* ds = band->DataSet();
    // Moves the dataset cursors; RunDataBand calls First again before printing.
    ds->First();
    while (!ds->Eof()) {
      if (HasDetailData(*band, band->PrintIfDetailEmpty())) return true;
      ds->Next();
    }
  }
  return false;
}

void TqdrEngine::RunPage(TqdrReportPage& page) {
  if (!PageHasData(page)) return;
  BeginPageRun(page);
  ShowPageObjects(page);
  // A C++ hook takes precedence over the page's script event, and either replaces the automatic
  // data band run.
  if (OnManualBuild)
    OnManualBuild(&page);
  else if (!page.OnManualBuild().empty())
    CallEvent(page.OnManualBuild(), &page);
  else
    RunDataBands({page.TopDataBands().begin(), page.TopDataBands().end()});
  FinishPageRun(page);
}

void TqdrEngine::FinishPageRun(TqdrReportPage& page) {
  finishingRun_ = true;
  double height = page.PaperHeight() * report::qr01cm;
  // PrintEnd shrinks the page to the used content: with curY_ 300 and a reserve of 20, the height
  // becomes top margin + 320 + bottom margin, margins scaled by qr01cm.
  if (page.PrintEnd()) {
    pageHeight_ = curY_ + BottomReserve();
    height = page.TopMargin() * report::qr01cm + pageHeight_ + page.BottomMargin() * report::qr01cm;
  }
  pages_.SetPageDimensions(&page, height, page.PaperWidth() * report::qr01cm);
  // Lowers finishingRun_ when the scope ends, including when FinishPage throws.
  struct Lower {
    bool& flag;
    ~Lower() { flag = false; }
  } lower{finishingRun_};
  FinishPage();
}

void TqdrEngine::BeginPageRun(TqdrReportPage& page) {
  headers_.clear();
  TqdrBand* title = FindBand(report::TqdrReportTitle::StaticClass());
  TqdrBand* pageHeader = FindBand(report::TqdrPageHeader::StaticClass());
  // Title and page header are queued in the order the page asks for.
  if (page.TitleBeforeHeader()) {
    headers_.push_back({title, 0, false});
    headers_.push_back({pageHeader, 0, false});
  } else {
    headers_.push_back({pageHeader, 0, false});
    headers_.push_back({title, 0, false});
  }
  // Body size is paper minus margins, scaled to layout units.
  pageHeight_ = (page.PaperHeight() - page.TopMargin() - page.BottomMargin()) * report::qr01cm;
  pageWidth_ = (page.PaperWidth() - page.LeftMargin() - page.RightMargin()) * report::qr01cm;
  curX_ = curY_ = columnOriginX_ = 0;
  curColumn_ = 1;
  crossHostBand_ = nullptr;
  firstPageOfRun_ = true;
  finishingRun_ = false;
  // The title entry is nulled rather than erased, so the other entries keep their positions and
  // the title is not reprinted on later pages.
  auto removeTitle = [this, title] {
    for (auto& h : headers_)
      if (title && h.band == title) h.band = nullptr;
  };
  // Continuing on the previous page needs at least one page; output resumes at that page's content
  // bottom and the title is shown directly there.
  if (pages_.PageCount() > 0 && page.PrintOnPreviousPage()) {
    pages_.SetCurrentPage(pages_.PageCount() - 1);
    curY_ = pages_.PageContentBottom();
    removeTitle();
    ShowBand(report::TqdrReportTitle::StaticClass());
  } else {
    OpenPage();
  }
  // Only the first page of a pass's first page run is recorded as the first report page.
  if (firstPageRun_) pages_.SetFirstReportPage(pages_.CurrentPage());
  // The body starts above the column header, which is then queued to repeat on new pages.
  bodyTop_ = curY_;
  TqdrBand* columnHeader = FindBand(report::TqdrColumnHeader::StaticClass());
  ShowBand(columnHeader);
  if (columnHeader) headers_.push_back({columnHeader, 0, false});
  removeTitle();
  pages_.Outline()->LevelRoot();
  AddPageOutline();
}

void TqdrEngine::ShowPageObjects(TqdrReportPage& page) {
  std::vector<TqdrComponent*> own;
  for (TqdrComponent* c : page.Objects())
    if (!dynamic_cast<TqdrBand*>(c) && dynamic_cast<report::TqdrView*>(c)) own.push_back(c);
  if (own.empty()) return;
  // A temporary band lends the objects its place without owning them.
  report::TqdrNullBand holder(nullptr);
  // The band spans the body size and takes the page font.
  holder.SetBounds(0, 0, pageWidth_, pageHeight_);
  holder.SetFont(page.Font());
  // Captured before reparenting so the original object order can be put back.
  const std::vector<TqdrComponent*> order = page.Objects();
  for (TqdrComponent* c : own) c->SetParent(&holder);
  const double y = curY_;
  struct GiveBack {
    std::vector<TqdrComponent*>& own;
    const std::vector<TqdrComponent*>& order;
    TqdrReportPage& page;
    // Reparents the objects and restores their order even if ShowBand throws.
    ~GiveBack() {
      for (TqdrComponent* c : own) c->SetParent(&page);
      page.RestoreObjectOrder(order);
    }
  } giveBack{own, order, page};
  ShowBand(&holder);
  // curY_ is restored so page objects do not push the following bands down.
  curY_ = y;
}

void TqdrEngine::AddPageOutline() {
  if (!page_ || page_->OutlineText().empty()) return;
  report_.SetCurrentObjectName(page_->Name());
  const std::string text = report_.Calc(page_->OutlineText()).ToString();
  pages_.Outline()->LevelRoot();
  // Page entries go in at the root level at position 0.
  pages_.Outline()->AddItem(text, 0);
}

void TqdrEngine::AddOutline(TqdrBand& band) {
  if (band.OutlineText().empty()) return;
  report_.SetCurrentObjectName(band.Name());
  const std::string text = report_.Calc(band.OutlineText()).ToString();
  // Called after ShowBand has advanced curY_, so subtracting the height gives the band's top: e.g.
  // curY_ 500 and height 40 give 460.
  pages_.Outline()->AddItem(text, static_cast<int>(std::lround(curY_ - band.Height())));
}

void TqdrEngine::LevelUpIfOutlined(TqdrBand& band) {
  // Mirrors AddOutline's condition so outline levels stay balanced.
  if (!band.OutlineText().empty()) pages_.Outline()->LevelUp();
}

// ---------------------------------------------------------------------------
// Data bands

void TqdrEngine::ResetRepeatedValues(TqdrBand& band) {
  for (TqdrComponent* c : band.Objects())
    if (auto* memo = dynamic_cast<report::TqdrCustomMemoView*>(c))
      memo->SetLastPrinted(core::Variant::MakeNull());
}

std::vector<TqdrBand*> TqdrEngine::GroupChain(TqdrDataBand& band) const {
  // The whole group header chain, stored by ConnectBands in the first header's child list; empty
  // when the band is not grouped.
  TqdrBand* first = band.Run().groupBand;
  if (!first) return {};
  return first->Run().childDataBands;
}

void TqdrEngine::RunDataBands(const std::vector<TqdrDataBand*>& bands) {
  // Lets the application process events during long builds.
  QCoreApplication::processEvents();
  for (TqdrDataBand* band : bands) {
    if (report_.Terminated()) return;
    if (!band->DataSet()) continue;
    RunDataBand(*band);
    if (report_.Terminated()) return;
    keepBlocked_ = false;
  }
}

void TqdrEngine::RunDataBand(TqdrDataBand& band) {
  TqdrDataSet* ds = band.DataSet();
  report::TqdrBandRunState& run = band.Run();
  const std::vector<TqdrBand*> group = GroupChain(band);
  ds->First();
  run.lineNo = run.lineThroughNo = 1;
  SetDataColumn(band, 1);
  ResetRepeatedValues(band);
  // Header, group headers and footer print only once a row has printed.
  bool shown = false;
  int footerKeepStart = 0;
  while (!ds->Eof()) {
    if (HasDetailData(band, band.PrintIfDetailEmpty())) {
      if (!shown) {
        // With KeepHeader a second keep is opened so the header and first row stay together; it is
        // closed right after that row.
        if (band.KeepTogether()) OpenKeep(&band);
        if (band.KeepHeader() && run.headerBand) OpenKeep(&band);
        RememberHeader(run.headerBand);
        ShowBand(run.headerBand);
      } else if (group.empty() && band.KeepTogether()) {
        OpenKeep(&band);
      }
      if (!group.empty()) {
        if (!shown)
          PrintGroupHeaders(group, 0, true);
        else
          TestGroupConditions(band, group);
      }
      // Object count before the row, so a kept footer can keep the last row with it.
      if (band.KeepFooter()) footerKeepStart = pages_.PageObjectCount();
      if (band.Columns() > 1 && run.columnNo == 1) run.rowStart = pages_.PageObjectCount();
      const double rowTop = curY_;
      currentLine_ = run.lineNo;
      currentLineThrough_ = run.lineThroughNo;
      ShowBand(&band);
      for (auto& listener : BandListeners) listener(&band);
      if (!shown && band.KeepHeader() && run.headerBand) CloseKeep(&band);
      shown = true;
      ++run.lineNo;
      ++run.lineThroughNo;
      AdvanceDataColumn(band, rowTop);
      AddOutline(band);
      RunDataBands(DataBands(run.childDataBands));
      LevelUpIfOutlined(band);
    }
    keepBlocked_ = false;
    if (band.FooterAfterEach()) ShowBand(run.footerBand);
    if (group.empty() && band.KeepTogether()) CloseKeep(&band);
    ds->Next();
    // Stops when terminated or when a row count is set and exceeded: e.g. RowCount 3 gives lineNo
    // 4 after the third printed row and ends the loop.
    if (!((band.RowCount() == 0 || band.RowCount() >= run.lineNo) && !report_.Terminated())) break;
  }
  // Moving to the last column and advancing makes the next output start below the whole row of
  // columns.
  SetDataColumn(band, std::max(1, band.Columns()));
  AdvanceDataColumn(band, curY_);
  // Nothing printed means no group footers, no footer and no header to forget.
  if (!shown) return;
  if (!group.empty()) PrintGroupFooters(group, 0, band);
  if (!band.FooterAfterEach()) {
    if (band.KeepFooter()) OpenKeep(&band, footerKeepStart);
    footerUnderKeep_ = true;
    struct Lower {
      bool& flag;
      // Lowers footerUnderKeep_ once the footer is done, even on an exception.
      ~Lower() { flag = false; }
    } lower{footerUnderKeep_};
    ShowBand(run.footerBand);
    if (band.KeepFooter()) CloseKeep(&band);
  }
  ForgetHeader(run.headerBand);
  if (!group.empty() && band.KeepTogether()) CloseKeep(&band);
}

bool TqdrEngine::HasDetailData(TqdrDataBand& band, bool force) {
  // Forced bands and bands without children always count; otherwise a child record with detail
  // data must exist, found recursively.
  if (force) return true;
  const auto& children = band.Run().childDataBands;
  if (children.empty()) return true;
  bool passed = false;
  for (TqdrBand* c : children) {
    auto* child = static_cast<TqdrDataBand*>(c);
    TqdrDataSet* ds = child->DataSet();
    if (!ds) continue;
    // Runs before scanning each child so its handler can act on the current master record; the
    // scan moves child cursors.
    CallEvent(child->OnMasterDetail(), child);
    ds->First();
    while (!ds->Eof()) {
      if (HasDetailData(*child, child->PrintIfDetailEmpty())) {
        passed = true;
        break;
      }
      ds->Next();
    }
  }
  return passed;
}

void TqdrEngine::PrintGroupHeaders(const std::vector<TqdrBand*>& group, size_t from, bool initial) {
  for (size_t i = from; i < group.size(); ++i) {
    TqdrBand* h = group[i];
    report::TqdrBandRunState& run = h->Run();
    if (initial) {
      run.lineNo = run.lineThroughNo = 1;
      ResetRepeatedValues(*h);
    } else {
      // A changed header counts up and its inner header is set to 0, which its own step then makes
      // 1: e.g. with G1 changing, G1 goes 2 to 3 and G2 restarts at 1 while its through-count
      // continues.
      ++run.lineNo;
      ++run.lineThroughNo;
      if (i + 1 < group.size()) group[i + 1]->Run().lineNo = 0;
    }
    currentLine_ = run.lineNo;
    currentLineThrough_ = run.lineThroughNo;
    report_.SetCurrentObjectName(h->Name());
    // Stored for TestGroupConditions to compare against.
    run.lastConditionValue = report_.Calc(h->Condition());
    // The keep is closed by PrintGroupFooters.
    if (h->KeepTogether()) OpenKeep(h);
    ShowBand(h);
    AddOutline(*h);
    RememberHeader(h);
  }
}

void TqdrEngine::TestGroupConditions(TqdrDataBand& band, const std::vector<TqdrBand*>& group) {
  // Finds the outermost header whose condition changed; footers and headers from that index cover
  // all inner groups, so one change is handled per record.
  for (size_t i = 0; i < group.size(); ++i) {
    TqdrBand* h = group[i];
    report_.SetCurrentObjectName(h->Name());
    const core::Variant value = report_.Calc(h->Condition());
    bool same = false;
    try {
      same = core::VarEquals(value, h->Run().lastConditionValue);
    } catch (const core::Error&) {
      same = false;
    }
    if (same) continue;
    SetDataColumn(band, std::max(1, band.Columns()));
    AdvanceDataColumn(band, curY_);
    TqdrDataSet* ds = band.DataSet();
    bool steppedBack = true;
    try {
      // Stepping back one record lets the footers read the last record of the old group.
      ds->Prior();
    } catch (const core::Error&) {
      steppedBack = false;  // a dataset that cannot move back: footers print on this record
    }
    PrintGroupFooters(group, i, band);
    if (steppedBack) ds->Next();
    PrintGroupHeaders(group, i, false);
    band.Run().lineNo = 1;
    ResetRepeatedValues(band);
    return;
  }
}

void TqdrEngine::PrintGroupFooters(const std::vector<TqdrBand*>& group, size_t from,
                                   TqdrDataBand& band) {
  // Runs from the deepest header out to `from`.
  for (size_t i = group.size(); i-- > from;) {
    TqdrBand* h = group[i];
    if (TqdrBand* footer = h->Run().footerBand) {
      // lineNo is one more than the rows printed in the group, so below 3 means at most one row;
      // the footer is then skipped and its aggregates reset.
      if (footer->HideIfSingleDataRecord() && band.Run().lineNo < 3)
        aggregates_->ResetBand(footer);
      else
        ShowBand(footer);
    }
    LevelUpIfOutlined(*h);
    ForgetHeader(h);
    if (h->KeepTogether()) CloseKeep(h);
  }
}

void TqdrEngine::RememberHeader(TqdrBand* band) {
  if (!band) return;
  const int kind = band->BandNumber();
  // Only headers and group headers marked for reprinting are kept, with the column origin and keep
  // state at that moment.
  if ((kind == kHeader || kind == kGroupHeader) && band->ReprintOnNewPage())
    headers_.push_back({band, columnOriginX_, keeping_});
}

void TqdrEngine::ForgetHeader(TqdrBand* band) {
  if (!band) return;
  // Removes only the first entry for the band.
  for (auto it = headers_.begin(); it != headers_.end(); ++it) {
    if (it->band == band) {
      headers_.erase(it);
      return;
    }
  }
}

TqdrBand* TqdrEngine::FindBand(const core::ClassInfo* bandClass) const {
  if (!page_ || !bandClass) return nullptr;
  for (TqdrComponent* c : page_->Objects()) {
    auto* band = dynamic_cast<TqdrBand*>(c);
    // Returns the first band on the current page, in object order, whose class inherits from the
    // given one; null without a page.
    if (band && band->ClassType() && band->ClassType()->InheritsFrom(bandClass)) return band;
  }
  return nullptr;
}

}  // namespace engine
