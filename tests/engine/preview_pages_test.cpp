// Prepared pages store: naming, recording, rebuilding, swapping and .qp3 files.
#include "engine/preview_pages.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "core/error.h"
#include "core/xml_document.h"
#include "report/band.h"
#include "report/options.h"
#include "report/page.h"
#include "report/report.h"
#include "report/view.h"

using namespace report;
using engine::TqdrPreviewPages;

namespace {

// Drives the prepared-pages store the way the engine does and checks what it keeps. StoreTest
// builds a one-page template (a master band with two memos and a line) and fills the store through
// Open, then StartOutputPage and AppendBand per page, then Close; FakeEngine supplies the
// preparing flag, final-pass flag and current y the store reads. Tests inspect the XML records
// under previewpages, the short-name dictionary, the outline and anchors, and pages rebuilt from
// records by PageAt. Further cases cover editing pages, hit testing, cut and paste, rewinding to a
// pass mark, swapping pages to a temporary file, and loading saved, missing and damaged input.
class FakeEngine : public engine::TqdrEngineState {
 public:
  bool Preparing() const override { return preparing; }
  bool FinalPass() const override { return finalPass; }
  double CurY() const override { return curY; }
  bool preparing = false, finalPass = true;
  double curY = 0;
};

// A template with one page: a master band holding two memos and a line.
class StoreTest : public ::testing::Test {
 protected:
  // The template: band at top 20 and 100 high, Memo1 at 10,5 and Memo2 at 250,5, both 200 by 20,
  // and a flat line at 10,40; the store reads engine state from the fake engine.
  void SetUp() override {
    RegisterReportClasses();
    report = std::make_unique<TqdrReport>();
    page = new TqdrReportPage(report.get());
    page->SetName("Page1");
    band = new TqdrMasterData(page);
    band->SetName("MasterData1");
    band->SetBounds(0, 20, 700, 100);
    memo1 = new TqdrMemoView(band);
    memo1->SetName("Memo1");
    memo1->SetBounds(10, 5, 200, 20);
    memo2 = new TqdrMemoView(band);
    memo2->SetName("Memo2");
    memo2->SetBounds(250, 5, 200, 20);
    line = new TqdrLineView(band);
    line->SetName("Line1");
    line->SetBounds(10, 40, 300, 0);
    store = std::make_unique<TqdrPreviewPages>(report.get());
    store->SetEngine(&engine);
  }

  // ClearAll comes first, so a second call within one test starts from an empty store instead of
  // adding to the previous run.
  void Open() {
    store->ClearAll();
    store->OpenStore();
    store->RegisterSourcePage(page);
    store->MarkPassStart();
    engine.preparing = true;
  }
  void Close() {
    store->CloseStore();
    engine.preparing = false;
  }
  // One page per record: the band at `top`, texts from the record number.
  void PreparePages(int count) {
    Open();
    for (int i = 0; i < count; ++i) {
      store->StartOutputPage(page);
      band->SetTop(30 + i);
      memo1->SetText("name " + std::to_string(i));
      memo2->SetText(i % 2 ? "" : "odd");
      store->AppendBand(band);
    }
    Close();
  }
  // Searches a rebuilt page by component name; nullptr when the name is absent or the component is
  // not a memo.
  TqdrMemoView* MemoOn(TqdrPage* p, const std::string& name) {
    for (TqdrComponent* c : p->AllObjects())
      if (c->Name() == name) return dynamic_cast<TqdrMemoView*>(c);
    return nullptr;
  }
  std::string Saved() {
    std::ostringstream out;
    store->SaveToStream(out);
    return out.str();
  }

  FakeEngine engine;
  std::unique_ptr<TqdrReport> report;
  TqdrReportPage* page;
  TqdrMasterData* band;
  TqdrMemoView *memo1, *memo2;
  TqdrLineView* line;
  std::unique_ptr<TqdrPreviewPages> store;
};

// The expected names show the search is not a first free gap: with m156 taken the answer is m157,
// not m4, and with only m2 taken it is m3, not m1; names of another prefix are ignored.
TEST(DictionaryTest, FreeNumberSearchHalvesThenCountsUp) {
  struct Case {
    const char* name;
    std::vector<std::string> present;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"empty", {}, "m1"},
      {"after first", {"m1"}, "m2"},
      {"other prefix does not count", {"b1", "b2"}, "m1"},
      {"halving stops at a used number", {"m1", "m2", "m3", "m156"}, "m157"},
      {"halving stops at the used 2", {"m2"}, "m3"},
  };
  for (const Case& c : cases) {
    engine::TqdrDictionary d;
    for (const std::string& n : c.present) d.Add(n, "Page0." + n, nullptr);
    EXPECT_EQ(d.CreateUniqueName("m"), c.expected) << c.name;
  }
}

// Opening registers the template page's objects under one letter per kind and a counter per
// letter, each full name being Page0 plus the template name.
TEST_F(StoreTest, SourceObjectsGetShortNames) {
  Open();
  const auto& d = store->Dictionary();
  ASSERT_NE(d.Find("b1"), nullptr);
  EXPECT_EQ(d.Find("b1")->fullName, "Page0.MasterData1");
  ASSERT_NE(d.Find("m1"), nullptr);
  EXPECT_EQ(d.Find("m1")->fullName, "Page0.Memo1");
  ASSERT_NE(d.Find("m2"), nullptr);
  EXPECT_EQ(d.Find("m2")->fullName, "Page0.Memo2");
  ASSERT_NE(d.Find("l1"), nullptr);
  EXPECT_EQ(d.Find("l1")->fullName, "Page0.Line1");
  EXPECT_NE(d.Find("m1")->source, memo1) << "the dictionary names the copy, not the template";
  Close();
}

TEST_F(StoreTest, PagesRebuildWithPositionsAndTexts) {
  PreparePages(3);
  ASSERT_EQ(store->PageCount(), 3);
  // Items(i) of previewpages is the record of output page i; page 1's record is named page0 after
  // its source page and holds one band record with a child for each memo and the line.
  core::TqdrXMLItem* rec = store->Document()->Root()->FindItem("previewpages")->Items(1);
  EXPECT_EQ(rec->Name, "page0");
  ASSERT_EQ(rec->Count(), 1);
  EXPECT_EQ(rec->Items(0)->Name, "b1");
  EXPECT_EQ(rec->Items(0)->Count(), 3);
  for (int i = 0; i < 3; ++i) {
    TqdrPage* p = store->PageAt(i);
    ASSERT_NE(p, nullptr);
    TqdrMemoView* m = MemoOn(p, "Memo1");
    ASSERT_NE(m, nullptr) << i;
    EXPECT_EQ(m->Text(), "name " + std::to_string(i));
    EXPECT_DOUBLE_EQ(m->Left(), 10);
    // Band top 30 + i plus the memo's own top 5.
    EXPECT_DOUBLE_EQ(m->AbsTop(), 30 + i + 5);
    EXPECT_EQ(MemoOn(p, "Memo2")->Text(), i % 2 ? "" : "odd");
  }
  EXPECT_EQ(store->PageAt(3), nullptr);
  int w = -1, h = -1;
  // Page 0 takes the template page's width; an index past the end gives 0 by 0.
  store->PageSizeAt(0, w, h);
  EXPECT_EQ(w, std::lround(page->Width()));
  store->PageSizeAt(7, w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST_F(StoreTest, InvisibleObjectsAreNotRecorded) {
  Open();
  store->StartOutputPage(page);
  memo2->SetVisible(false);
  store->AppendBand(band);
  Close();
  EXPECT_EQ(MemoOn(store->PageAt(0), "Memo2"), nullptr);
  EXPECT_NE(MemoOn(store->PageAt(0), "Memo1"), nullptr);
}

// On a pass that is not final, records keep geometry only: the band's t is written and Memo1's
// moved left is written as 33, while its text (u) is not.
TEST_F(StoreTest, FirstPassKeepsOnlyGeometry) {
  engine.finalPass = false;
  Open();
  store->StartOutputPage(page);
  memo1->SetText("first pass text");
  memo1->SetLeft(33);
  store->AppendBand(band);
  Close();
  core::TqdrXMLItem* b = store->Document()->Root()->FindItem("previewpages")->Items(0)->Items(0);
  EXPECT_TRUE(b->HasProp("t"));
  core::TqdrXMLItem* m = b->Items(0);
  EXPECT_FALSE(m->HasProp("u"));
  EXPECT_EQ(m->Prop("l"), "33");
  EXPECT_FALSE(m->HasProp("t")) << "unchanged top is no difference";
}

// Memo numbering goes on from m1 and m2, so the runtime memo becomes m3, and its full name counts
// on from Memo2 under the last registered source page.
TEST_F(StoreTest, RuntimeObjectsAreNamedOnTheLastSourcePage) {
  Open();
  TqdrMemoView extra(nullptr);
  extra.SetBounds(1, 2, 3, 4);
  store->RegisterRuntimeObject(&extra);
  const auto* e = store->Dictionary().Find("m3");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->fullName, "Page0.Memo3");
  Close();
}

TEST_F(StoreTest, SaveAndLoadRoundTrip) {
  PreparePages(4);
  store->SetCurrentPage(1);
  // AddItem steps into the new item, so section becomes a child of chapter; LevelRoot returns to
  // the top, and the loaded outline shows one root item with one child.
  store->Outline()->AddItem("chapter <1>", 40);
  store->Outline()->AddItem("section", 50);
  store->Outline()->LevelRoot();
  store->SetCurrentPage(2);
  engine.curY = 12.6;
  // Added on zero-based page 2; GetAnchorPage answers 3 below, one-based and ignoring case, and 1
  // for an unknown name.
  store->AddAnchor("Here");
  report->PreviewOptions()->SetOutlineWidth(180);
  const std::string text = Saved();
  // The saved text must start with the declaration followed directly by the preparedreport root.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?><preparedreport>", 0), 0u);
  EXPECT_NE(text.find("<m1 name=\"Page0.Memo1\"/>"), std::string::npos);
  EXPECT_NE(text.find("OutlineWidth=\"180\""), std::string::npos);

  TqdrReport other;
  TqdrPreviewPages loaded(&other);
  std::istringstream in(text);
  loaded.LoadFromStream(in);
  EXPECT_EQ(other.PreviewOptions()->OutlineWidth(), 180);
  ASSERT_EQ(loaded.PageCount(), 4);
  for (int i = 0; i < 4; ++i) {
    TqdrMemoView* m = MemoOn(loaded.PageAt(i), "Memo1");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Text(), "name " + std::to_string(i));
    EXPECT_DOUBLE_EQ(m->AbsTop(), 35 + i);
  }
  engine::TqdrOutline* o = loaded.Outline();
  ASSERT_EQ(o->ItemCount(), 1);
  std::string t;
  int p = -1, top = -1;
  o->GetItem(0, t, p, top);
  EXPECT_EQ(t, "chapter <1>");
  EXPECT_EQ(p, 1);
  EXPECT_EQ(top, 40);
  o->LevelDown(0);
  EXPECT_EQ(o->ItemCount(), 1);
  EXPECT_EQ(loaded.GetAnchorPage("here"), 3);
  EXPECT_EQ(loaded.GetAnchorPage("nowhere"), 1);

  // Drawing the rebuilt pages gives the same pixels as drawing the originals.
  auto draw = [](TqdrPreviewPages& s, int index) {
    QImage img(800, 1100, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    s.DrawPageAt(index, painter, 1, 1, 0, 0);
    painter.end();
    return img;
  };
  EXPECT_TRUE(draw(*store, 2) == draw(loaded, 2));
  // Saving again gives the same file.
  std::ostringstream again;
  loaded.SaveToStream(again);
  EXPECT_EQ(again.str(), text);
}

TEST_F(StoreTest, PartialLoadingLeavesSwappablePagesOnDisk) {
  PreparePages(4);
  std::istringstream in(Saved());
  TqdrReport other;
  TqdrPreviewPages loaded(&other);
  // The second argument loads partially: page 1 is in memory, page 2 stays unloaded, and PageAt
  // still rebuilds both with their texts.
  loaded.LoadFromStream(in, true);
  core::TqdrXMLItem* pages = loaded.Document()->Root()->FindItem("previewpages");
  EXPECT_TRUE(pages->Items(1)->Loaded());
  EXPECT_FALSE(pages->Items(2)->Loaded());
  EXPECT_EQ(MemoOn(loaded.PageAt(3), "Memo1")->Text(), "name 3");
  EXPECT_EQ(MemoOn(loaded.PageAt(2), "Memo1")->Text(), "name 2");
}

TEST_F(StoreTest, ReplacedPageIsStoredInFullAndLoadsWithItsEdits) {
  PreparePages(2);
  TqdrPage* p = store->PageAt(1);
  MemoOn(p, "Memo1")->SetText("edited");
  // After ReplacePage the record is a whole serialized TqdrReportPage, so the edit survives saving
  // and loading while page 0 still rebuilds from its short record.
  store->ReplacePage(1, p);
  EXPECT_EQ(MemoOn(store->PageAt(1), "Memo1")->Text(), "edited");
  const std::string text = Saved();
  EXPECT_NE(text.find("<TqdrReportPage"), std::string::npos);
  TqdrReport other;
  TqdrPreviewPages loaded(&other);
  std::istringstream in(text);
  loaded.LoadFromStream(in);
  EXPECT_EQ(MemoOn(loaded.PageAt(1), "Memo1")->Text(), "edited");
  EXPECT_EQ(MemoOn(loaded.PageAt(0), "Memo1")->Text(), "name 0");
}

// Where a page for a PDF worker is built: on the worker when its paper is
// known from its source page and nothing here reads it; here otherwise.
TEST_F(StoreTest, WorkerPagesAreBuiltWhereTheyMayBe) {
  PreparePages(3);
  store->ReplacePage(2, store->PageAt(2));  // stored in full: no source page to tell its paper
  struct Case {
    const char* name;
    int index;
    bool buildHere, preparing;
    bool exists, builtHere;
  } cases[] = {
      {"paper from the source page", 0, false, false, true, false},
      {"a host event reads the page", 1, true, false, true, true},
      {"the store is still written", 1, false, true, true, true},
      {"a page stored in full", 2, false, false, true, true},
      {"past the last page", 3, false, false, false, false},
      {"before the first page", -1, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.preparing = c.preparing;
    // Per the cases, the page is built here when asked, while preparing is on, or when it is
    // stored in full; otherwise only PaperOf(index) is handed over, and an index outside 0..2
    // yields neither.
    const engine::TqdrWorkerPage w = store->WorkerPage(c.index, 3, c.buildHere);
    engine.preparing = false;
    EXPECT_EQ(w.index, c.index);
    EXPECT_EQ(w.count, 3);
    EXPECT_EQ(w.paper != nullptr, c.exists);
    EXPECT_EQ(w.page != nullptr, c.builtHere);
    if (c.builtHere) {
      EXPECT_EQ(w.paper, w.page.get());
    } else if (c.exists) {
      EXPECT_EQ(w.paper, store->PaperOf(c.index));
    }
    // The worker's page is the page, built here or there.
    const std::shared_ptr<TqdrPage> taken = w.Take();
    ASSERT_EQ(taken != nullptr, c.exists);
    if (!c.exists) continue;
    if (c.builtHere) {
      EXPECT_EQ(taken, w.page);
    }
    EXPECT_EQ(MemoOn(taken.get(), "Memo1")->Text(), "name " + std::to_string(c.index));
  }
}

TEST_F(StoreTest, HitTestFindsTheViewUnderThePoint) {
  PreparePages(2);
  std::vector<std::string> over;
  store->OnMouseOverObject = [&](TqdrView* v, int&) { over.push_back(v->Name()); };
  store->OnClickObject = [&](TqdrView* v, int, int, bool& modified) {
    static_cast<TqdrMemoView*>(v)->SetText("clicked");
    modified = true;
  };
  int cursor = -1;
  // Page 1 has the band at top 31, Memo1 at 10..210 x 36..56; scale 2, offset 100.
  EXPECT_EQ(store->HitTest(1, 100 + 2 * 50, 100 + 2 * 40, false, cursor, 2, 100, 100)->Name(),
            "Memo1");
  // x = 5 lies left of Memo1's 10, so nothing is hit.
  EXPECT_EQ(store->HitTest(1, 100 + 2 * 5, 100 + 2 * 40, false, cursor, 2, 100, 100), nullptr);
  // x = 300 lies inside Memo2's 250..450.
  EXPECT_EQ(store->HitTest(1, 100 + 2 * 300, 100 + 2 * 40, false, cursor, 2, 100, 100)->Name(),
            "Memo2");
  // The mouse-over callback ran once per hit, in order, and not for the miss.
  EXPECT_EQ(over, (std::vector<std::string>{"Memo1", "Memo2"}));
  engine.preparing = true;
  // A click while preparing returns nullptr and leaves the page untouched.
  EXPECT_EQ(store->HitTest(1, 200, 180, true, cursor, 2, 100, 100), nullptr);
  engine.preparing = false;
  // 200,180 maps to 50,40 on Memo1; the click handler edits it and reports modified, after which
  // page 1's record is a full TqdrReportPage.
  store->HitTest(1, 200, 180, true, cursor, 2, 100, 100);
  EXPECT_EQ(MemoOn(store->PageAt(1), "Memo1")->Text(), "clicked");
  EXPECT_EQ(store->Document()->Root()->FindItem("previewpages")->Items(1)->Name, "TqdrReportPage");
}

TEST_F(StoreTest, InsertAndRemovePages) {
  PreparePages(1);
  store->RemovePage(0);
  EXPECT_EQ(store->PageCount(), 1) << "the last page stays";
  // Inserting at 0 puts an empty page ahead of the recorded one.
  store->InsertEmptyPage(0);
  ASSERT_EQ(store->PageCount(), 2);
  EXPECT_EQ(MemoOn(store->PageAt(0), "Memo1"), nullptr);
  EXPECT_EQ(MemoOn(store->PageAt(1), "Memo1")->Text(), "name 0");
  store->RemovePage(0);
  EXPECT_EQ(MemoOn(store->PageAt(0), "Memo1")->Text(), "name 0");
}

TEST_F(StoreTest, AppendPagesOfAnotherStore) {
  PreparePages(2);
  TqdrReport otherReport;
  TqdrPreviewPages target(&otherReport);
  // Appending the same store twice gives pages 0, 1, 0, 1, so page 3 is a copy of record 1.
  target.AppendPagesOf(*store);
  target.AppendPagesOf(*store);
  ASSERT_EQ(target.PageCount(), 4);
  EXPECT_EQ(MemoOn(target.PageAt(3), "Memo1")->Text(), "name 1");
}

TEST_F(StoreTest, CutAndPasteShiftRecords) {
  Open();
  store->StartOutputPage(page);
  store->AppendBand(band);  // t=20, l absent (unchanged)
  band->SetTop(60);
  store->AppendBand(band);
  // CutFrom(0) takes both band records off the page; PasteAt then moves them as a block so the
  // first starts at 5,100 and the second keeps its 40 offset: 60 - 20 + 100 = 140.
  store->CutFrom(0);
  EXPECT_EQ(store->PageObjectCount(), 0);
  store->PasteAt(5, 100);
  ASSERT_EQ(store->PageObjectCount(), 2);
  core::TqdrXMLItem* rec = store->Document()->Root()->FindItem("previewpages")->Items(0);
  EXPECT_EQ(rec->Items(0)->Prop("l"), "5");
  EXPECT_EQ(rec->Items(0)->Prop("t"), "100");
  EXPECT_EQ(rec->Items(1)->Prop("l"), "5");
  EXPECT_EQ(rec->Items(1)->Prop("t"), "140");
  // The holder of cut records is removed once they are pasted.
  EXPECT_EQ(store->Document()->Root()->Find("cutted"), -1);
  // Bottom of the lower band: 140 + 100.
  EXPECT_DOUBLE_EQ(store->PageContentBottom(), 240);
  EXPECT_TRUE(store->PageHasBand(band));
  TqdrPageFooter footer(page);
  EXPECT_FALSE(store->PageHasBand(&footer));
  Close();
}

TEST_F(StoreTest, RewindToPassStart) {
  struct Case {
    const char* name;
    int pagesBeforeMark;
    int expectedPages;
  };
  // Without a mark all pages go and the current page is -1; with a mark after two pages, the band
  // appended to the marked page is dropped too, leaving that page one object.
  for (const Case& c : std::vector<Case>{{"no mark", 0, 0}, {"after two pages", 2, 2}}) {
    store->ClearAll();
    store->OpenStore();
    store->RegisterSourcePage(page);
    for (int i = 0; i < c.pagesBeforeMark; ++i) {
      store->StartOutputPage(page);
      store->AppendBand(band);
    }
    store->MarkPassStart();
    if (c.pagesBeforeMark) store->AppendBand(band);  // added to the marked page
    for (int i = 0; i < 3; ++i) {
      store->StartOutputPage(page);
      store->AppendBand(band);
      store->AddAnchor("a" + std::to_string(i));
      store->Outline()->AddItem("o", 0);
    }
    store->RewindToPassStart();
    EXPECT_EQ(store->PageCount(), c.expectedPages) << c.name;
    EXPECT_EQ(store->CurrentPage(), c.expectedPages - 1) << c.name;
    if (c.pagesBeforeMark) {
      EXPECT_EQ(store->PageObjectCount(), 1) << c.name;
    }
    // a2 was added on zero-based page pagesBeforeMark + 2, and anchors are one-based, hence the +
    // 3.
    EXPECT_EQ(store->GetAnchorPage("a2"), c.pagesBeforeMark + 3) << c.name << ": anchors survive";
    store->CloseStore();
  }
}

TEST_F(StoreTest, OutlineShiftMovesFollowingItemToNextPage) {
  PreparePages(2);
  engine::TqdrOutline* o = store->Outline();
  store->SetCurrentPage(0);
  // a goes on page 0 at 10; LevelUp returns to the root, so b is a root sibling at 500 with b.1
  // under it at 520.
  o->AddItem("a", 10);
  o->LevelUp();
  o->AddItem("b", 500);
  o->AddItem("b.1", 520);
  o->LevelRoot();
  core::TqdrXMLItem* outline = store->OutlineItem();
  // Shifting after item 0 moves b to page 1 at top 30, and b.1 keeps its 20 below b: 520 - 500 +
  // 30 = 50.
  o->ShiftOutline(outline->Items(0), 30);
  std::string t;
  int p = -1, top = -1;
  o->GetItem(1, t, p, top);
  EXPECT_EQ(p, 1);
  EXPECT_EQ(top, 30);
  o->LevelDown(1);
  o->GetItem(0, t, p, top);
  EXPECT_EQ(t, "b.1");
  EXPECT_EQ(p, 1);
  EXPECT_EQ(top, 50);
}

TEST_F(StoreTest, FileCacheSwapsFinishedPages) {
  struct Case {
    const char* name;
    bool useFileCache;
    bool swapped;
  };
  for (const Case& c : std::vector<Case>{{"off", false, false}, {"on", true, true}}) {
    report->EngineOptions()->SetUseFileCache(c.useFileCache);
    // Off: a 10 limit and 1000 pages swap nothing. On: a 0 limit swaps pages other than the first
    // two and the last, so page 5 is unloaded and a temporary file exists.
    report->EngineOptions()->SetMaxMemSize(c.useFileCache ? 0 : 10);
    PreparePages(c.useFileCache ? 20 : 1000);
    core::TqdrXMLItem* pages = store->Document()->Root()->FindItem("previewpages");
    EXPECT_TRUE(pages->Items(0)->Loaded() && pages->Items(1)->Loaded()) << c.name;
    EXPECT_EQ(!pages->Items(5)->Loaded(), c.swapped) << c.name;
    EXPECT_TRUE(pages->Items(pages->Count() - 1)->Loaded()) << c.name;
    EXPECT_EQ(!store->Document()->TempFileName().empty(), c.swapped) << c.name;
    // PageAt reads a swapped page back in.
    EXPECT_EQ(MemoOn(store->PageAt(5), "Memo1")->Text(), "name 5") << c.name;
    // A save writes swapped pages back from the temporary file.
    TqdrReport other;
    TqdrPreviewPages loaded(&other);
    std::istringstream in(Saved());
    loaded.LoadFromStream(in);
    EXPECT_EQ(MemoOn(loaded.PageAt(7), "Memo1")->Text(), "name 7") << c.name;
  }
}

// A large run's records are freed on a thread of their own while the next
// run fills the store: the new pages are whole, on and off the file cache, and
// a store going away while that thread still frees waits for it.
TEST_F(StoreTest, ALargeRunClearedMakesWayForTheNextRun) {
  for (bool fileCache : {false, true}) {
    SCOPED_TRACE(fileCache ? "file cache" : "memory");
    report->EngineOptions()->SetUseFileCache(fileCache);
    report->EngineOptions()->SetMaxMemSize(0);
    PreparePages(300);
    PreparePages(200);  // clears the 300 first
    ASSERT_EQ(store->PageCount(), 200);
    for (int i : {0, 1, 99, 199})
      EXPECT_EQ(MemoOn(store->PageAt(i), "Memo1")->Text(), "name " + std::to_string(i)) << i;
    PreparePages(5);
    EXPECT_EQ(store->PageCount(), 5);
    EXPECT_EQ(MemoOn(store->PageAt(4), "Memo1")->Text(), "name 4");
    PreparePages(300);
    store->ClearAll();
    EXPECT_EQ(store->PageCount(), 0);
    // The new store gets the fake engine again, since SetUp set it only on the first one.
    store = std::make_unique<TqdrPreviewPages>(report.get());  // the old one still freeing
    store->SetEngine(&engine);
  }
}

TEST_F(StoreTest, UnwritableTempFolderIsAClearError) {
  report->EngineOptions()->SetUseFileCache(true);
  report->EngineOptions()->SetMaxMemSize(0);
  // With swapping forced and a folder that cannot be written, the first swap must throw an error
  // naming that folder.
  report->EngineOptions()->SetTempDir("/nonexistent/folder/for/pages");
  Open();
  try {
    for (int i = 0; i < 5; ++i) {
      store->StartOutputPage(page);
      store->AppendBand(band);
    }
    FAIL() << "no error";
  } catch (const core::Error& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/folder/for/pages"), std::string::npos);
  }
  // The fifth page is the first to swap one out (the first two and the last never go).
  EXPECT_EQ(store->PageCount(), 4);
  // Page 2, which would have been swapped out, is still loaded after the failed write.
  EXPECT_TRUE(store->Document()->Root()->FindItem("previewpages")->Items(2)->Loaded());
  EXPECT_NE(MemoOn(store->PageAt(2), "Memo1"), nullptr) << "pages written so far stay in memory";
  Close();
}

TEST_F(StoreTest, FileFunctions) {
  PreparePages(2);
  const std::string path =
      (std::filesystem::temp_directory_path() / "engine_store_test.qp3").string();
  store->SaveToFile(path);
  TqdrReport other;
  TqdrPreviewPages loaded(&other);
  EXPECT_TRUE(loaded.LoadFromFile(path));
  EXPECT_EQ(loaded.PageCount(), 2);
  std::filesystem::remove(path);
  // A missing file returns false; with the second argument true it throws instead.
  EXPECT_FALSE(loaded.LoadFromFile(path));
  EXPECT_EQ(loaded.PageCount(), 2) << "a missing file leaves the store alone";
  EXPECT_THROW(loaded.LoadFromFile(path, true), core::Error);
}

TEST_F(StoreTest, DamagedFilesFailCleanly) {
  PreparePages(3);
  const std::string good = Saved();
  // A fixed seed keeps the 400 damaged inputs the same on every run; even rounds cut the text at a
  // random length, odd ones overwrite four bytes with characters that matter to XML.
  std::mt19937 rng(7);
  TqdrReport other;
  TqdrPreviewPages loaded(&other);
  int failures = 0;
  for (int round = 0; round < 400; ++round) {
    std::string bad = good;
    if (round % 2 == 0) {
      bad.resize(rng() % bad.size());
    } else {
      for (int k = 0; k < 4; ++k) bad[rng() % bad.size()] = "<>\"= /x0.9"[rng() % 10];
    }
    std::istringstream in(bad);
    try {
      loaded.LoadFromStream(in);
      for (int i = 0; i < loaded.PageCount(); ++i) {
        loaded.PageAt(i);
        int w, h;
        loaded.PageSizeAt(i, w, h);
      }
    } catch (const core::Error&) {
      ++failures;
    }
  }
  EXPECT_GT(failures, 0);
  // Well-formed documents whose parts do not fit together.
  const std::vector<std::pair<const char*, const char*>> odd = {
      {"record of a missing source page",
       "<previewpages><page7><m1 u=\"x\"/></page7></previewpages>"},
      {"dictionary into a missing page",
       "<previewpages><page0><m1/></page0></previewpages><dictionary><m1 name=\"Page9.Memo1\"/>"
       "</dictionary>"},
      {"dictionary entry of another form",
       "<previewpages><page0><m1/></page0></previewpages><dictionary><m1 Name=\"x\" a=\"b\"/>"
       "</dictionary>"},
      {"report and page classes as objects",
       "<previewpages><page0><TqdrReport/><TqdrReportPage/><TqdrNoSuchView l=\"1\"/></page0>"
       "</previewpages>"},
      {"full page of an unknown class", "<previewpages><TqdrNothing Width=\"10\"/></previewpages>"},
  };
  for (const auto& [name, body] : odd) {
    std::istringstream in(
        std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><preparedreport>") + body +
        "</preparedreport>");
    // Each odd but well-formed document must still load to exactly one page whose every object is
    // a report component.
    loaded.LoadFromStream(in);
    ASSERT_EQ(loaded.PageCount(), 1) << name;
    TqdrPage* p = loaded.PageAt(0);
    ASSERT_NE(p, nullptr) << name;
    for (TqdrComponent* c : p->AllObjects())
      EXPECT_TRUE(dynamic_cast<TqdrReportComponent*>(c)) << name;
  }
  std::istringstream in("<?xml version=\"1.0\" encoding=\"utf-8\"?><templates/>");
  // A document with another root throws and leaves the store with no pages.
  EXPECT_THROW(loaded.LoadFromStream(in), core::Error);
  EXPECT_EQ(loaded.PageCount(), 0);
}

}  // namespace
