// Page ranges and the export walk over prepared pages.
#include <gtest/gtest.h>

#include <functional>

#include "core/error.h"
#include "engine/export_filter.h"
#include "engine/page_ranges.h"
#include "engine/preview_pages.h"
#include "report/band.h"
#include "report/page.h"
#include "report/report.h"
#include "report/types.h"
#include "report/view.h"

using namespace report;

namespace {

// Pages are counted 1 to 10. An empty text gives an empty list, meaning all pages. Numbers outside
// 1..10 are dropped. A backwards range gives nothing. An open range runs to page 10, and a range
// past the end is cut at 10.
TEST(PageRangesTest, Table) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      {"empty selects all", "", {}},
      {"list and range", "1,3,5-7", {1, 3, 5, 6, 7}},
      {"open range", "8-", {8, 9, 10}},
      {"outside", "0,11", {}},
      {"backwards range", "3-1", {}},
      {"blanks removed", " 2 , 4 ", {2, 4}},
      {"range clipped to the pages", "9-12", {9, 10}},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::ParsePageNumbers(c.text, 10), c.expected) << c.name;
  // An empty item, a range with no start, or a non-number is refused with core::Error rather than
  // skipped.
  for (const char* bad : {"1,,3", "-3", "a", "1-x"})
    EXPECT_THROW(engine::ParsePageNumbers(bad, 10), core::Error) << bad;
}

// Records each export call as a text line in log. Start, PageNumbers and SuppressPageHeaderFooter
// are set from its public fields.
class RecordingFilter : public engine::TqdrExportFilter {
 public:
  struct Run : engine::TqdrExportRun {
    // The run keeps references to the filter's log and callback, so the filter must outlive every
    // run it starts.
    Run(std::vector<std::string>& log, const std::function<void(TqdrComponent*)>& seen)
        : log(log), seen(seen) {}
    // The index is counted from 0, so page range "2" logs "page 1".
    void StartPage(TqdrPage*, int index) override { log.push_back("page " + std::to_string(index)); }
    void ExportObject(TqdrComponent* c) override {
      if (seen) seen(c);
      std::string entry = c->Name();
      if (auto* m = dynamic_cast<TqdrMemoView*>(c)) entry += "=" + m->Text();
      log.push_back(entry);
    }
    void FinishPage(TqdrPage*, int) override { log.push_back("end"); }
    std::vector<std::string>& log;
    const std::function<void(TqdrComponent*)>& seen;
  };
  std::unique_ptr<engine::TqdrExportRun> Start(TqdrReport*,
                                               engine::TqdrPreviewPages*) const override {
    // A null run refuses the export; ExportTo then reports false and exports nothing.
    if (!accept) return nullptr;
    return std::make_unique<Run>(log, seen);
  }
  std::string PageNumbers() const override { return range; }
  bool SuppressPageHeaderFooter() const override { return suppress; }
  bool accept = true, suppress = false;
  std::string range;
  // The field is mutable because Start is const yet hands the run a writable reference to it.
  mutable std::vector<std::string> log;
  std::function<void(TqdrComponent*)> seen;  // each object as it is exported
};

class ExportWalkTest : public ::testing::Test {
 protected:
  // Builds three output pages from one source page, each holding the page header with Title "T"
  // and the band with Memo1. The store is opened, the source page is registered, and pages are
  // started and filled before the store is closed.
  void SetUp() override {
    RegisterReportClasses();
    page = new TqdrReportPage(&rep);
    page->SetName("Page1");
    page->SetLeftMargin(10);
    header = new TqdrPageHeader(page);
    header->SetName("PageHeader1");
    auto* title = new TqdrMemoView(header);
    title->SetName("Title");
    title->SetText("T");
    band = new TqdrMasterData(page);
    band->SetName("MasterData1");
    memo = new TqdrMemoView(band);
    memo->SetName("Memo1");
    store.OpenStore();
    store.RegisterSourcePage(page);
    for (int i = 0; i < 3; ++i) {
      store.StartOutputPage(page);
      store.AppendBand(header);
      // The memo text is changed before each AppendBand. The store keeps the text as it is when
      // appended, giving "row 0" to "row 2".
      memo->SetText("row " + std::to_string(i));
      store.AppendBand(band);
    }
    store.CloseStore();
  }
  TqdrReport rep;
  TqdrReportPage* page;
  TqdrPageHeader* header;
  TqdrMasterData* band;
  TqdrMemoView* memo;
  engine::TqdrPreviewPages store{&rep};
};

// Each exported page logs its start, a "_pagebackground" object, the page's objects in order, then
// "end". With suppression, Title is left out of pages after the first one exported.
TEST_F(ExportWalkTest, RangeAndObjectsInOrder) {
  struct Case {
    const char* name;
    std::string range;
    bool suppress;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"one page", "2", false, {"page 1", "_pagebackground", "Title=T", "Memo1=row 1", "end"}},
      {"headers left out after the first page",
       "1,3",
       true,
       {"page 0", "_pagebackground", "Title=T", "Memo1=row 0", "end", "page 2", "_pagebackground",
        "Memo1=row 2", "end"}},
  };
  for (const Case& c : cases) {
    RecordingFilter filter;
    filter.range = c.range;
    filter.suppress = c.suppress;
    EXPECT_TRUE(store.ExportTo(filter)) << c.name;
    EXPECT_EQ(filter.log, c.expected) << c.name;
  }
}

// With Start refusing, not even a page start is logged.
TEST_F(ExportWalkTest, RefusedStartExportsNothing) {
  RecordingFilter filter;
  filter.accept = false;
  EXPECT_FALSE(store.ExportTo(filter));
  EXPECT_TRUE(filter.log.empty());
}

TEST_F(ExportWalkTest, BackgroundCoversThePrintableArea) {
  // -1 stays if no "_pagebackground" is seen, so a missing background fails both checks.
  double left = -1, width = -1;
  RecordingFilter filter;
  filter.seen = [&](TqdrComponent* c) {
    if (c->Name() == "_pagebackground") left = c->Left(), width = c->Width();
  };
  filter.range = "1";
  store.ExportTo(filter);
  // The background begins at the 10 mm left margin set in SetUp and is 200 mm wide.
  EXPECT_NEAR(left, 10 * report::qr01cm, 1e-6);
  EXPECT_NEAR(width, 200 * report::qr01cm, 1e-6);
}

}  // namespace
