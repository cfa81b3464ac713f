// Band engine: output of one band (fill, fit test, placement, finish), page
// and column breaks, footers, keeps and band columns.
#include <QString>
#include <cmath>

#include "core/error.h"
#include "core/reflection.h"
#include "engine/aggregate_list.h"
#include "engine/band_layout.h"
#include "engine/engine.h"
#include "report/band.h"
#include "report/memo_text.h"
#include "report/page.h"
#include "report/persistent.h"
#include "report/types.h"
#include "report/view.h"

namespace engine {

using report::TqdrBand;
using report::TqdrComponent;
using report::TqdrDataBand;

namespace {

// Any object whose dynamic type derives from TqdrDataBand counts, so subclasses of data bands are
// treated as data rows too.
bool IsDataBand(const TqdrBand& b) {
  return dynamic_cast<const TqdrDataBand*>(&b) != nullptr;
}

// Bands that open every page or column; a page holding only them is still empty.
bool IsPageHeading(const TqdrBand& b) {
  return dynamic_cast<const report::TqdrPageHeader*>(&b) ||
         dynamic_cast<const report::TqdrColumnHeader*>(&b);
}

// Restores a flag when the scope ends, also when an error travels through.
class FlagScope {
 public:
  // The previous value is saved before being overwritten, so nested scopes unwind correctly: a
  // scope that sets true inside one already true restores true, not false.
  FlagScope(bool& flag, bool value) : flag_(flag), old_(flag) { flag_ = value; }
  ~FlagScope() { flag_ = old_; }

 private:
  bool& flag_;
  bool old_;
};

}  // namespace

// Adds the heights of the column footer and page footer that FindBand returns; a missing one adds
// nothing. Example: a column footer of 10 and a page footer of 15 reserve 25.
double TqdrEngine::BottomReserve() {
  double reserve = 0;
  if (TqdrBand* b = FindBand(report::TqdrColumnFooter::StaticClass())) reserve += b->Height();
  if (TqdrBand* b = FindBand(report::TqdrPageFooter::StaticClass())) reserve += b->Height();
  return reserve;
}

// With PrintEnd the page grows with its content, so the result is large enough that OutputBand's
// fit test never breaks. Otherwise it is the room between curY_ and the footers. Example: height
// 270, reserve 25 and curY_ 200 leave 45.
double TqdrEngine::FreeSpace() {
  if (page_ && page_->PrintEnd()) return 1000000;
  return pageHeight_ - BottomReserve() - curY_;
}

void TqdrEngine::ShowBand(const core::ClassInfo* bandClass) {
  ShowBand(FindBand(bandClass));
}

// A KeepChild band wraps itself and its whole child chain in one keep, so the chain moves to a new
// page together. OpenKeep does nothing if a keep is already open, and CloseKeep only closes the
// keep this band opened.
void TqdrEngine::ShowBand(TqdrBand* band) {
  if (!band) return;
  if (band->KeepChild()) OpenKeep(band);
  OutputBand(*band);
  if (report::TqdrChild* child = band->Child();
      child && (band->Visible() || band->PrintChildIfInvisible()))
    ShowBand(child);
  if (band->KeepChild()) CloseKeep(band);
  // The data band's aggregate value is added only after its children have been shown.
  if (auto* data = dynamic_cast<TqdrDataBand*>(band)) aggregates_->AddValue(data, 0);
}

void TqdrEngine::OutputBand(TqdrBand& band) {
  // Vertical bands print through the horizontal bands whose cells they hold.
  if (band.Vertical()) return;
  const bool cross = band.Run().hasCrossBands;
  if (cross) PrepareVerticalOutput(band);
  const bool isData = IsDataBand(band);
  // A StartNewPage band breaks before itself, except on the first row of a data band or group
  // header, so the first record does not leave an empty page. No break happens while headers are
  // reprinted or while output is collected for a parent subreport.
  if (!reprintingHeaders_ && band.Visible() && band.StartNewPage() && !collectorBand_) {
    const bool byRow = isData || dynamic_cast<report::TqdrGroupHeader*>(&band);
    if (!byRow || band.Run().lineNo != 1) {
      // OpenPage skips newPageBand_ among the remembered headers because this band prints itself
      // next. Clear resets it even if NewPage throws.
      newPageBand_ = &band;
      struct Clear {
        report::TqdrBand*& b;
        ~Clear() { b = nullptr; }
      } clear{newPageBand_};
      NewPage();
    }
  }
  try {
    FillBand(band);
    if (band.Visible()) {
      auto* data = dynamic_cast<TqdrDataBand*>(&band);
      const bool columns = data && data->Columns() > 1;
      const bool overlay = dynamic_cast<report::TqdrOverlay*>(&band) != nullptr;
      const bool nullBand = dynamic_cast<report::TqdrNullBand*>(&band) != nullptr;
      bool split = false;
      // Multi-column data bands break in AdvanceDataColumn instead. Overlays and null bands take
      // no room in the flow, and collected output has no page to break.
      if (!columns && !overlay && !nullBand && FreeSpace() < band.Height() && !collectorBand_) {
        // One break at most: on an empty page or column the band is placed
        // anyway (split, or clipped by the page).
        if (!band.AllowSplit() && !freshColumn_ && !openingPage_) NewColumn();
        // If a fresh column still has no room after the break, the page layout itself cannot hold
        // the band, and breaking again would loop.
        if (freshColumn_ && !openingPage_ && FreeSpace() <= 0)
          throw core::Error("Page " + page_->Name() +
                            ": its headers and footers leave no room for band " + band.Name());
        // A splittable band is handed to the layout, and the normal placement below is skipped.
        if (band.AllowSplit()) {
          layout_->SplitBand(band);
          split = true;
        }
      }
      if (!split) {
        if (!nullBand) {
          double left = curX_;
          // Example: with ColumnWidth 60 and ColumnGap 5, column 3 sits 2*(60+5)=130 to the right
          // of curX_.
          if (columns)
            left += (data->Run().columnNo - 1) * (data->ColumnWidth() + data->ColumnGap());
          band.SetLeft(left);
          band.SetTop(curY_);
        }
        // Any band except page and column headings and reprinted headers (report titles excepted)
        // marks the column as holding content, which allows breaks again.
        if (!IsPageHeading(band) &&
            !(reprintingHeaders_ && !dynamic_cast<report::TqdrReportTitle*>(&band)))
          freshColumn_ = false;
        if (collectorBand_)
          CollectBand(band);
        else if (cross)
          OutputVerticalPages(band);
        else if (reprintingHeaders_) {
          if (!pages_.PageHasBand(&band)) pages_.AppendBand(&band);
        } else {
          pages_.AppendBand(&band);
        }
        curY_ += band.Height();
      }
    }
  } catch (...) {
    // FinishBand also runs when an error is thrown, so after-print events fire and run-time copies
    // are removed before the error travels on.
    if (cross) crossHostBand_ = nullptr;
    FinishBand(band);
    throw;
  }
  if (cross) crossHostBand_ = nullptr;
  FinishBand(band);
  // This line is reached only on the normal path; an error leaves the band's aggregates untouched.
  aggregates_->ResetBand(&band);
  // RunSubreports starts from curY_ below the band and moves back up by the band's height to reach
  // each subreport's place.
  if (band.Visible()) RunSubreports(band);
}

void TqdrEngine::FillBand(TqdrBand& band) {
  // The shift tree is built once per band. After that, the order is: the band's own BeforePrint,
  // the host hook, the script handler, then each view in turn. For crossHostBand_ all of this is
  // skipped and only the stretch runs.
  if (!layout_->HasShiftTree(band)) layout_->BuildShiftTree(band);
  aggregateBand_ = &band;
  if (&band != crossHostBand_) {
    report_.SetCurrentObjectName(band.Name());
    band.BeforePrint();
    if (OnBeforePrint) OnBeforePrint(&band);
    CallEvent(band.OnBeforePrint(), &band);
    for (TqdrComponent* c : band.Objects()) {
      auto* view = c->AsView();
      if (!view) continue;
      report_.SetCurrentObjectName(view->Name());
      view->BeforePrint();
      // A view's own BeforePrint runs even when a handler hid the band, but no host or script
      // event and no data step follows.
      if (!band.Visible()) continue;
      if (OnBeforePrint) OnBeforePrint(view);
      CallEvent(view->OnBeforePrint(), view);
      // A view hidden by its handlers gets no data and no OnAfterData event.
      if (!view->Visible()) continue;
      if (auto* memo = view->AsMemo())
        report::MemoGetData(*memo, report_);
      else
        view->GetData(report_);
      CallEvent(view->OnAfterData(), view);
    }
    if (band.Visible())
      for (report::TqdrView* view : collectors_) {
        // A collector gathers only from the band it names, and only when that band is visible.
        if (view->CollectsFrom() != &band) continue;
        report_.SetCurrentObjectName(view->Name());  // errors name the collecting view
        view->CollectData(report_);
      }
  }
  // Stretching must come after the views have loaded their data, because it sizes them by that
  // data.
  if (band.Visible()) layout_->StretchBand(band);
}

void TqdrEngine::FinishBand(TqdrBand& band) {
  // The loop runs over a copy, so objects that handlers add or remove do not disturb it.
  const std::vector<TqdrComponent*> objects = band.Objects();
  if (band.Visible()) {
    for (TqdrComponent* c : objects) {
      auto* view = c->AsView();
      if (!view) continue;
      report_.SetCurrentObjectName(view->Name());
      if (OnAfterPrint) OnAfterPrint(view);
      CallEvent(view->OnAfterPrint(), view);
    }
  }
  // Unlike the events above, AfterPrint runs for every report component whether or not the band
  // was visible.
  for (TqdrComponent* c : objects)
    if (auto* rc = c->AsReportComponent()) rc->AfterPrint();
  report_.SetCurrentObjectName(band.Name());
  if (band.Visible()) {
    if (OnAfterPrint) OnAfterPrint(&band);
    CallEvent(band.OnAfterPrint(), &band);
  }
  band.AfterPrint();
  report::TqdrBandRunState& run = band.Run();
  // A value of 0 or more marks a band that received run-time copies; MergeParentSubreports sets it
  // to the original object count. Every object past that count is unlinked from the pages and
  // deleted, and -1 clears the mark.
  if (run.ownObjectCount >= 0) {
    while (static_cast<int>(band.Objects().size()) > run.ownObjectCount) {
      pages_.UnlinkCopy(band.Objects().back());
      delete band.Objects().back();
    }
    run.ownObjectCount = -1;
  }
}

void TqdrEngine::ShowWithoutFitTest(TqdrBand* band) {
  // Places the band and its child chain at curY_ with no fit test, page break, keep or subreport.
  // Overflow is set while each band fills, and Clear resets it even on errors.
  for (TqdrBand* b = band; b;) {
    b->SetOverflow(true);
    struct Clear {
      TqdrBand* b;
      ~Clear() { b->SetOverflow(false); }
    } clear{b};
    FillBand(*b);
    try {
      if (b->Visible()) {
        b->SetLeft(curX_);
        b->SetTop(curY_);
        pages_.AppendBand(b);
        curY_ += b->Height();
      }
    } catch (...) {
      FinishBand(*b);
      throw;
    }
    FinishBand(*b);
    aggregates_->ResetBand(b);
    report::TqdrChild* child = b->Child();
    b = child && (b->Visible() || b->PrintChildIfInvisible()) ? child : nullptr;
  }
}

// ---------------------------------------------------------------------------
// Pages and columns

void TqdrEngine::OpenPage() {
  // While openingPage_ is set, NewPage and NewColumn return at once, so a header that does not fit
  // cannot start another page recursively.
  FlagScope opening(openingPage_, true);
  pages_.StartOutputPage(page_);
  freshColumn_ = true;
  curY_ = 0;
  // An overlay printed underneath goes first so other bands draw over it; curY_ is reset
  // afterwards because it takes no room.
  if (TqdrBand* overlay = FindBand(report::TqdrOverlay::StaticClass());
      overlay && !overlay->PrintOnTop())
    ShowBand(overlay);
  curY_ = 0;
  const double x = curX_;
  bodyTop_ = 0;
  // The loop uses an index because a report title's entry is cleared in place, which reprints the
  // title once at most.
  for (size_t i = 0; i < headers_.size(); ++i) {
    const TqdrHeaderListItem entry = headers_[i];
    curX_ = entry.left;
    TqdrBand* b = entry.band;
    if (!b || b == newPageBand_) continue;
    const bool pageHeader = dynamic_cast<report::TqdrPageHeader*>(b) != nullptr;
    // Also skipped are headers remembered inside the keep being moved, since the pasted keep
    // already holds them, and TqdrHeader bands at a cross-band break.
    if (pageHeader && !b->PrintOnFirstPage() && firstPageOfRun_) continue;
    if (entry.inKeep && keeping_) continue;
    if (dynamic_cast<report::TqdrHeader*>(b) && crossBreak_) continue;
    // The line counters take the values of the row the header last printed for, so its expressions
    // see that row. Restore puts the counters back and clears the flags even if ShowBand throws.
    const int line = currentLine_, lineThrough = currentLineThrough_;
    currentLine_ = b->Run().lineNo;
    currentLineThrough_ = b->Run().lineThroughNo;
    b->SetOverflow(true);
    struct Restore {
      TqdrEngine& e;
      TqdrBand* b;
      int line, lineThrough;
      ~Restore() {
        e.reprintingHeaders_ = false;
        b->SetOverflow(false);
        e.currentLine_ = line;
        e.currentLineThrough_ = lineThrough;
      }
    } restore{*this, b, line, lineThrough};
    reprintingHeaders_ = true;
    if (dynamic_cast<report::TqdrReportTitle*>(b)) headers_[i].band = nullptr;
    // The page header's height becomes bodyTop_, where StartNextColumn starts every further
    // column.
    if (pageHeader) bodyTop_ = b->Height();
    ShowBand(b);
  }
  curX_ = x;
}

void TqdrEngine::NewColumn() {
  if (!page_ || openingPage_) return;  // a break while a page opens makes no progress
  // Past the last page column, a column break becomes a page break.
  if (curColumn_ >= page_->Columns()) {
    NewPage();
    return;
  }
  ShowColumnFooter();
  StartNextColumn();
}

double TqdrEngine::ColumnX(int column) const {
  const auto* positions = page_ ? page_->ColumnPositions() : nullptr;
  // Example: the text " 5,5" is trimmed and read as 5.5, then multiplied by qr01cm. No positions,
  // an out-of-range column or text that cannot be parsed all give 0.
  if (!positions || column < 1 || column - 1 >= positions->Count()) return 0;
  QString text = QString::fromStdString((*positions)[column - 1]).trimmed();
  text.replace(',', '.');  // either decimal separator
  return text.toDouble() * report::qr01cm;
}

TqdrComponent* TqdrEngine::CopyTree(const TqdrComponent& src, TqdrComponent* parent) {
  // Classes that cannot be created return null and their subtree is dropped; a child's null result
  // is ignored in the same way.
  if (!src.ClassType() || !src.ClassType()->CanCreate()) return nullptr;
  auto* copy = static_cast<TqdrComponent*>(src.ClassType()->Create(nullptr));
  copy->Assign(&src);
  copy->SetName(src.Name());
  copy->SetParent(parent);
  for (TqdrComponent* child : src.Objects()) CopyTree(*child, copy);
  return copy;
}

void TqdrEngine::StartNextColumn() {
  ++curColumn_;
  const double x = ColumnX(curColumn_);
  curY_ = bodyTop_;
  freshColumn_ = true;
  // The loop runs over a copy of headers_, so handlers run during filling cannot invalidate it.
  // Page headers are skipped because they stay at the top of the page. Example: an entry left of
  // 10 in a column at 95 prints at 105.
  const std::vector<TqdrHeaderListItem> entries = headers_;
  for (const TqdrHeaderListItem& entry : entries) {
    if (!entry.band || dynamic_cast<report::TqdrPageHeader*>(entry.band)) continue;
    curX_ = entry.left + x;
    ShowWithoutFitTest(entry.band);
  }
  curX_ = columnOriginX_ + x;
}

void TqdrEngine::ShowColumnFooter() {
  TqdrBand* footer = FindBand(report::TqdrColumnFooter::StaticClass());
  if (!footer) return;
  FillBand(*footer);
  try {
    if (footer->Visible()) {
      // The footer goes right under the column's last band and does not advance curY_.
      footer->SetLeft(curX_ - columnOriginX_);
      footer->SetTop(curY_);
      pages_.AppendBand(footer);
    }
  } catch (...) {
    FinishBand(*footer);
    throw;
  }
  FinishBand(*footer);
  aggregates_->ResetBand(footer);
}

void TqdrEngine::NewPage() {
  if (!page_ || openingPage_) return;
  // With a keep open, everything output since the keep began is cut and pasted below the new
  // page's headers. The outline entries are shifted by the same offset, and curY_ moves below the
  // pasted block. If a footer lies under the keep, the keep band's aggregate values are rolled
  // back for the footers and added again afterwards.
  const bool moveKeep = keeping_;
  if (moveKeep) {
    if (footerUnderKeep_) aggregates_->RollBackKeep(dynamic_cast<TqdrDataBand*>(keepBand_));
    pages_.CutFrom(keepObjectIndex_);
  }
  FinishPage();
  OpenPage();
  if (moveKeep) {
    aggregates_->CloseKeep();
    pages_.PasteAt(0, curY_);
    pages_.Outline()->ShiftOutline(keepOutlinePosition_, static_cast<int>(std::lround(curY_)));
    curY_ = pages_.PageContentBottom();
    if (footerUnderKeep_) aggregates_->AddValue(dynamic_cast<TqdrDataBand*>(keepBand_), 0);
    keeping_ = false;
    keepBand_ = nullptr;
  }
  AddPageOutline();
}

void TqdrEngine::FinishPage() {
  if (page_->Columns() > 1) {
    ShowColumnFooter();
    // Column state resets for the next page, except at the end of the run, where the final
    // position is kept.
    if (!finishingRun_) {
      curX_ = columnOriginX_;
      curColumn_ = 1;
    }
  }
  ShowFooterBand(FindBand(report::TqdrColumnFooter::StaticClass()));
  // The summary prints once, on the last page of the run; showingSummary_ stops a page break
  // inside the summary from printing it again.
  if (finishingRun_ && !showingSummary_) {
    FlagScope summaryFlag(showingSummary_, true);
    TqdrBand* summary = FindBand(report::TqdrReportSummary::StaticClass());
    ShowBand(summary);
    if (summary && page_->PrintEnd()) {
      // With PrintEnd the page grows by the summary's height, and the output page size is
      // recomputed with the margins converted by qr01cm.
      pageHeight_ += summary->Height();
      pages_.SetPageDimensions(page_,
                               page_->TopMargin() * report::qr01cm + pageHeight_ +
                                   page_->BottomMargin() * report::qr01cm,
                               page_->LeftMargin() * report::qr01cm + pageWidth_ +
                                   page_->RightMargin() * report::qr01cm);
    }
  }
  if (TqdrBand* footer = FindBand(report::TqdrPageFooter::StaticClass())) {
    // The page footer is anchored to the bottom of the body area, whatever curY_ was.
    curY_ = pageHeight_ - footer->Height();
    ShowFooterBand(footer);
  }
  if (TqdrBand* overlay = FindBand(report::TqdrOverlay::StaticClass());
      overlay && overlay->PrintOnTop()) {
    curY_ = 0;
    ShowFooterBand(overlay);
  }
  firstPageOfRun_ = false;
}

void TqdrEngine::ShowFooterBand(TqdrBand* band) {
  if (!band) return;
  FillBand(*band);
  try {
    if (band->Visible()) {
      band->SetLeft(0);
      band->SetTop(curY_);
      const bool pageFooter = dynamic_cast<report::TqdrPageFooter*>(band) != nullptr;
      // The first-page and last-page rules are checked after FillBand, so before-print handlers
      // still run for a footer that is then left out.
      if (pageFooter && ((firstPageOfRun_ && !band->PrintOnFirstPage()) ||
                         (finishingRun_ && !band->PrintOnLastPage()))) {
        FinishBand(*band);
        return;
      }
      // A band already on the page is not appended again, and curY_ advances only when the band is
      // appended.
      if (!pages_.PageHasBand(band)) {
        pages_.AppendBand(band);
        curY_ += band->Height();
      }
    }
  } catch (...) {
    FinishBand(*band);
    throw;
  }
  FinishBand(*band);
  aggregates_->ResetBand(band);
}

// ---------------------------------------------------------------------------
// Keeps and band columns

void TqdrEngine::OpenKeep(TqdrBand* band, int objectIndex) {
  // Keeps do not nest. An objectIndex of 0 means the keep starts at the page's current object
  // count.
  if (keeping_ || keepBlocked_) return;
  keeping_ = true;
  keepBand_ = band;
  keepObjectIndex_ = objectIndex ? objectIndex : pages_.PageObjectCount();
  keepOutlinePosition_ = pages_.Outline()->OutlinePosition();
  aggregates_->OpenKeep();
}

void TqdrEngine::CloseKeep(TqdrBand* band) {
  if (!keeping_ || band != keepBand_) return;
  keeping_ = false;
  keepBand_ = nullptr;
  aggregates_->CloseKeep();
}

void TqdrEngine::SetDataColumn(TqdrDataBand& band, int column) {
  if (band.Columns() < 2) return;
  report::TqdrBandRunState& run = band.Run();
  // Example: with 3 columns, asking for column 4 wraps to 1, and column 1 clears the row's lowest
  // bottom.
  if (column > band.Columns()) column = 1;
  if (column == 1) run.columnBottom = 0;
  run.columnNo = column;
}

void TqdrEngine::AdvanceDataColumn(TqdrDataBand& band, double rowTop) {
  if (band.Columns() < 2) return;
  report::TqdrBandRunState& run = band.Run();
  // Example: cells starting at a row top of 100 that end at 130, 150 and 120 leave columnBottom at
  // 150. Earlier cells return curY_ to the row top.
  run.columnBottom = std::max(run.columnBottom, curY_);
  if (run.columnNo < band.Columns()) {
    curY_ = rowTop;
  } else if (run.columnBottom <= pageHeight_ - BottomReserve() || page_->PrintEnd()) {
    curY_ = run.columnBottom;
  } else if (keeping_) {
    NewColumn();
  } else {
    // The whole row, cut from its first object, is pasted at the new column's top, and curY_
    // advances by the row's height so the row stays together.
    const double rowHeight = run.columnBottom - rowTop;
    pages_.CutFrom(run.rowStart);
    NewColumn();
    pages_.PasteAt(curX_, curY_);
    curY_ += rowHeight;
  }
  // A hidden band does not advance to the next column.
  if (band.Visible()) SetDataColumn(band, run.columnNo + 1);
}

}  // namespace engine
