// Band layout: shift trees, stretching with shifting, and splitting a band
// into parts, against a host that records every appended part.
#include "engine/band_layout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/reflection.h"
#include "report/band.h"
#include "report/font.h"
#include "report/frame.h"
#include "report/view.h"

using namespace report;
using engine::TqdrBandLayout;
using engine::TqdrBandLayoutHost;

namespace {

// A memo of a text-mode page: the layout knows it by its class name only.
class DotMatrixMemo : public TqdrCustomMemoView {
  // Pairs with the StaticClass definition outside the anonymous namespace, which gives this memo
  // its own registered class name while keeping the custom memo as its parent.
  CORE_DECLARE_CLASS()
 public:
  using TqdrCustomMemoView::TqdrCustomMemoView;
};

}  // namespace

// Builds the class record once, in a function-local static. The parent passed here is what lets
// code that looks up the class chain still treat DotMatrixMemo as a custom memo.
const core::ClassInfo* DotMatrixMemo::StaticClass() {
  static const core::ClassInfo* info =
      core::ClassBuilder<DotMatrixMemo>("TqdrDMPMemoView", TqdrCustomMemoView::StaticClass())
          .Done();
  return info;
}

namespace {

// A copy of one child taken while the host holds a part. The band's objects and heights change
// again after AppendBand returns, so the test cannot look at the band later to see what a part
// held.
struct PlacedObject {
  std::string name;
  double top, height;
  // Stays empty for shapes, lines and subreports; MemoLinesOverParts joins these vectors part by
  // part.
  std::vector<std::string> lines;  // memos only
};

// One AppendBand call. top is the band's Top at that moment, which the split tests compare with
// the start position for the first part and with 0 for every later one.
struct Part {
  double left, top, height;
  std::vector<PlacedObject> objects;
  // Linear search returning the first object with that name. A null result is how tests show an
  // object stayed out of a part.
  const PlacedObject* Find(const std::string& name) const {
    for (const PlacedObject& o : objects)
      if (o.name == name) return &o;
    return nullptr;
  }
};

// Columns from `columnTop` to `columnBottom`; NewColumn starts the next one.
class FakeHost : public TqdrBandLayoutHost {
 public:
  // Can be zero or negative: a host with columnBottom 0 has no room at all from curY 0.
  double FreeSpace() override { return columnBottom - curY; }
  double CurX() const override { return curX; }
  double CurY() const override { return curY; }
  // The layout moves the cursor through this. After a split, the tests expect curY to equal the
  // last part's height, because that part starts at the column top of 0.
  void SetCurY(double y) override { curY = y; }
  // Counts column breaks. The split tests expect one break before every part but the first.
  void NewColumn() override {
    ++newColumns;
    curY = columnTop;
  }
  // Copies each child's name, top and height when the part is handed over, plus the memo lines of
  // anything that is a custom memo.
  void AppendBand(TqdrBand& band) override {
    Part part{band.Left(), band.Top(), band.Height(), {}};
    for (TqdrComponent* c : band.Objects()) {
      PlacedObject o{c->Name(), c->Top(), c->Height(), {}};
      // Casting to the custom memo base, not to TqdrMemoView, also records the lines of
      // DotMatrixMemo objects.
      if (auto* memo = dynamic_cast<TqdrCustomMemoView*>(c)) o.lines = memo->Memo()->Lines();
      part.objects.push_back(o);
    }
    parts.push_back(part);
  }
  // Records how often and with what height the callback came. The tests expect exactly one call
  // for a visible band, even an empty one, and none for an invisible band.
  void AfterCalcHeight(TqdrBand& band) override {
    ++afterCalcHeight;
    heightAtAfterCalc = band.Height();
  }
  // Returns false and only counts the calls, so tests can see when the layout asks for
  // print-on-parent subreports to be merged.
  bool MergeSubreports(TqdrBand&) override {
    ++merges;
    return false;
  }

  // A fresh host has a single 1000-high column starting at 0.
  double columnTop = 0, columnBottom = 1000;
  double curX = 0, curY = 0;
  int newColumns = 0, afterCalcHeight = 0, merges = 0;
  // -1 marks that AfterCalcHeight has not run yet.
  double heightAtAfterCalc = -1;
  // Kept in append order, which MemoLinesOverParts relies on to rebuild the memo's text.
  std::vector<Part> parts;
};

// Memos in a 9-point face: 12-pixel lines, a line step of 14, GapY 1, so a
// memo of n lines needs 14n + 2.
class LayoutTest : public testing::Test {
 protected:
  // Every test starts from a 400 x 40 band at the origin. A band that is not Stretched keeps this
  // height of 40.
  void SetUp() override { band_.SetBounds(0, 0, 400, 40); }

  // Creating the view with the band as parent makes it one of band_.Objects(). The default shift
  // mode is smAlways.
  TqdrShapeView* Shape(const std::string& name, double left, double top, double width,
                       double height, TqdrShiftMode shift = TqdrShiftMode::smAlways) {
    auto* v = new TqdrShapeView(&band_);
    v->SetName(name);
    v->SetBounds(left, top, width, height);
    v->SetShiftMode(shift);
    return v;
  }
  // Templated so DotMatrixMemo can be built the same way. The face and size are fixed so the 14n +
  // 2 heights in the tests hold. Stretching defaults to smActualHeight.
  template <class M = TqdrMemoView>
  M* Memo(const std::string& name, double left, double top, double width, double height,
          const std::string& text, TqdrStretchMode stretch = TqdrStretchMode::smActualHeight) {
    auto* m = new M(&band_);
    m->SetName(name);
    m->SetBounds(left, top, width, height);
    // Changing the face or size changes every measured height these tests expect.
    m->Font()->SetName("AR PL UMing CN");
    m->Font()->SetSize(9);
    m->SetText(text);
    m->SetStretchMode(stretch);
    return m;
  }
  // Keeps the order of the views, so comparing with an expected vector also checks order.
  std::vector<std::string> Names(const std::vector<TqdrView*>& views) {
    std::vector<std::string> out;
    for (TqdrView* v : views) out.push_back(v->Name());
    return out;
  }
  // An empty stretched band, output from startY of a column ending at columnBottom.
  void NewStretchedBand(double startY, double columnBottom) {
    // layout_ holds a reference to host_, so the host is reset by assigning a fresh FakeHost to
    // it, not by replacing the object.
    band_.Clear();
    host_ = FakeHost();
    host_.columnBottom = columnBottom;
    host_.curY = startY;
    band_.SetStretched(true);
  }
  // Lines(1, 3) gives "101\r\n102\r\n103". Every line is distinct and three digits long, so a line
  // lost or repeated at a break shows up in the comparison.
  static std::string Lines(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += (i > from ? "\r\n" : "") + std::to_string(100 + i);
    return text;
  }

  // Members are built in declaration order, so host_ exists before layout_ binds to it. Swapping
  // these two fields would hand layout_ an unconstructed host.
  TqdrMasterData band_;
  FakeHost host_;
  TqdrBandLayout layout_{host_};
};

// ---------------------------------------------------------------------------
// Shift tree

TEST_F(LayoutTest, ShiftTreeHangsEachObjectFromTheNearestObjectsAbove) {
  //  M [0,200)        N [200,400)      top 0..20
  //  A [0,100)  B [120,180)  D [200,250)   top 30..40
  //  C [0,100)                         top 50..60
  //             E [150,250)            top 60..70
  Shape("E", 150, 60, 100, 10);
  // The shapes are made out of vertical order, so the tree cannot rest on creation order. Lists of
  // targets still come out in creation order: N before M, B before A.
  Shape("C", 0, 50, 100, 10);
  Shape("D", 200, 30, 50, 10);
  Shape("B", 120, 30, 60, 10);
  Shape("A", 0, 30, 100, 10);
  Shape("N", 200, 0, 200, 20);
  Shape("M", 0, 0, 200, 20);
  layout_.BuildShiftTree(band_);
  ASSERT_TRUE(layout_.HasShiftTree(band_));
  // M and N have nothing above them, so they are the roots.
  EXPECT_EQ(Names(layout_.TopLevelTargets(band_)), (std::vector<std::string>{"N", "M"}));
  auto targets = [&](const std::string& name) {
    return Names(dynamic_cast<TqdrView*>(band_.FindObject(name))->ShiftTargets());
  };
  // E's span [150,250) meets B's [120,180) and D's [200,250). C hangs only from A, the nearest
  // object above it, not also from M.
  EXPECT_EQ(targets("M"), (std::vector<std::string>{"B", "A"})) << "C hangs from A, E from B";
  EXPECT_EQ(targets("N"), (std::vector<std::string>{"D"})) << "touching at x 200 is no overlap";
  EXPECT_EQ(targets("A"), (std::vector<std::string>{"C"}));
  EXPECT_EQ(targets("B"), (std::vector<std::string>{"E"}));
  // E is a target of both B and D, so a node can have two parents.
  EXPECT_EQ(targets("D"), (std::vector<std::string>{"E"}));
  EXPECT_TRUE(targets("C").empty());
  EXPECT_TRUE(targets("E").empty());
}

// The tree is cached per band: building it records targets once, and only Reset lets a later build
// see new objects.
TEST_F(LayoutTest, ShiftTreeIsKeptUntilReset) {
  TqdrShapeView* a = Shape("A", 0, 0, 100, 10);
  layout_.BuildShiftTree(band_);
  TqdrShapeView* b = Shape("B", 0, 20, 100, 10);
  EXPECT_TRUE(a->ShiftTargets().empty()) << "objects added later are not in the tree";
  layout_.Reset();
  EXPECT_FALSE(layout_.HasShiftTree(band_));
  layout_.BuildShiftTree(band_);
  EXPECT_EQ(a->ShiftTargets(), (std::vector<TqdrView*>{b}));
}

// ---------------------------------------------------------------------------
// Stretching and shifting

struct ShiftCase {
  const char* name;
  TqdrShiftMode mode;
  double top;
  double expectedTop, expectedChildTop;
};

// Worked cases with T at 30. smAlways moves T by 28 to 58 and the child 50 → 78. smWhenOverlapped
// with the memo's new bottom 44 past 30 moves T to 44, so the child moves by 14 to 64. At 50
// nothing overlaps, so T stays and the child stays at 70. smDontShift keeps T at 30 but passes 28
// on to the child.
TEST_F(LayoutTest, ObjectsBelowAStretchedMemoFollowTheirShiftMode) {
  // The memo grows from 16 to 3 x 14 + 2 = 44 (by 28). Each object has an
  // smAlways child 20 below it, which shows the shift passed on.
  const ShiftCase cases[] = {
      {"always moves by the growth", TqdrShiftMode::smAlways, 30, 58, 78},
      {"overlapped moves to the memo's bottom", TqdrShiftMode::smWhenOverlapped, 30, 44, 64},
      {"not overlapped stays", TqdrShiftMode::smWhenOverlapped, 50, 50, 70},
      {"dont-shift stays, its child still moves", TqdrShiftMode::smDontShift, 30, 30, 78},
  };
  for (const ShiftCase& c : cases) {
    SCOPED_TRACE(c.name);
    band_.SetStretched(true);
    Memo("Memo", 0, 0, 300, 16, "a\r\nb\r\nc");
    TqdrShapeView* t = Shape("T", 0, c.top, 100, 10, c.mode);
    TqdrShapeView* child = Shape("Child", 0, c.top + 20, 100, 10);
    TqdrShapeView* beside = Shape("Beside", 320, 10, 50, 10);
    layout_.BuildShiftTree(band_);
    layout_.StretchBand(band_);
    EXPECT_DOUBLE_EQ(t->Top(), c.expectedTop);
    EXPECT_DOUBLE_EQ(child->Top(), c.expectedChildTop);
    EXPECT_DOUBLE_EQ(beside->Top(), 10) << "beside the memo, not below it";
    // A Stretched band ends at its lowest bottom. For example, smAlways gives max(44, 78 + 10) =
    // 88.
    EXPECT_DOUBLE_EQ(band_.Height(), std::max(44.0, c.expectedChildTop + 10));
    EXPECT_DOUBLE_EQ(host_.heightAtAfterCalc, band_.Height());
    // The per-pass shift amounts are back at zero once stretching ends.
    for (TqdrComponent* o : band_.Objects())
      EXPECT_EQ(dynamic_cast<TqdrView*>(o)->StretchDelta(), 0) << o->Name();
    // Without Clear and Reset, the next case would keep the previous case's objects and its cached
    // tree.
    band_.Clear();
    layout_.Reset();
  }
}

TEST_F(LayoutTest, TwoMemosSideBySideMoveWhatHangsFromEach) {
  TqdrMemoView* m1 = Memo("M1", 0, 0, 100, 16, "a\r\nb");         // 30: grows by 14
  TqdrMemoView* m2 = Memo("M2", 100, 0, 100, 16, "a\r\nb\r\nc");  // 44: grows by 28
  TqdrShapeView* o1 = Shape("O1", 0, 30, 100, 10);
  TqdrShapeView* o2 = Shape("O2", 100, 30, 100, 10);
  TqdrShapeView* both = Shape("Both", 50, 60, 100, 10);  // hangs from O1 and from O2
  TqdrShapeView* beside = Shape("Beside", 300, 5, 50, 30);
  layout_.BuildShiftTree(band_);
  layout_.StretchBand(band_);
  EXPECT_DOUBLE_EQ(m1->Height(), 30);
  EXPECT_DOUBLE_EQ(m2->Height(), 44);
  // O1 follows M1's growth of 14, from 30 to 44. O2 follows M2's growth of 28, from 30 to 58.
  EXPECT_DOUBLE_EQ(o1->Top(), 44);
  EXPECT_DOUBLE_EQ(o2->Top(), 58);
  EXPECT_DOUBLE_EQ(both->Top(), 88) << "moves once, by the larger shift (not 60 + 14 + 28)";
  EXPECT_DOUBLE_EQ(beside->Top(), 5);
  EXPECT_DOUBLE_EQ(band_.Height(), 40) << "not Stretched: the band keeps its height";
}

// Only the visible memo with a stretch mode grows. Shorter needs only 16 for one line, so it keeps
// 50. The band, being Stretched, ends at Below's bottom: 60 + 10 = 70.
TEST_F(LayoutTest, OnlyVisibleMemosThatMayStretchGrow) {
  TqdrMemoView* fixed = Memo("Fixed", 0, 0, 100, 16, "a\r\nb", TqdrStretchMode::smDontStretch);
  TqdrMemoView* hidden = Memo("Hidden", 100, 0, 100, 16, "a\r\nb");
  hidden->SetVisible(false);
  TqdrMemoView* shorter = Memo("Shorter", 200, 0, 100, 50, "a");
  TqdrShapeView* below = Shape("Below", 0, 60, 300, 10);
  band_.SetStretched(true);
  layout_.BuildShiftTree(band_);
  layout_.StretchBand(band_);
  EXPECT_DOUBLE_EQ(fixed->Height(), 16);
  EXPECT_DOUBLE_EQ(hidden->Height(), 16);
  EXPECT_DOUBLE_EQ(shorter->Height(), 50) << "never shrinks";
  EXPECT_DOUBLE_EQ(below->Top(), 60);
  EXPECT_DOUBLE_EQ(band_.Height(), 70);
}

// The band shrinks to 0 and AfterCalcHeight still runs once.
TEST_F(LayoutTest, StretchedBandWithoutObjectsGetsHeightZero) {
  band_.SetStretched(true);
  layout_.StretchBand(band_);
  EXPECT_DOUBLE_EQ(band_.Height(), 0);
  EXPECT_EQ(host_.afterCalcHeight, 1);
}

// An invisible band is skipped whole: the memo keeps 16, the band keeps 40 and there is no
// callback.
TEST_F(LayoutTest, InvisibleBandIsNotLaidOut) {
  TqdrMemoView* memo = Memo("Memo", 0, 0, 100, 16, "a\r\nb");
  band_.SetStretched(true);
  band_.SetVisible(false);
  layout_.StretchBand(band_);
  EXPECT_DOUBLE_EQ(memo->Height(), 16);
  EXPECT_DOUBLE_EQ(band_.Height(), 40);
  EXPECT_EQ(host_.afterCalcHeight, 0);
}

// The memo ends at 44. The line, top 10, stretches to 44 − 10 = 34. Box, top 4, stretches to 44 −
// 4 = 40. Both reach past the band, which keeps 40 because it is not Stretched.
TEST_F(LayoutTest, MaxHeightObjectsEndAtTheLowestBottom) {
  Memo("Memo", 0, 0, 100, 16, "a\r\nb\r\nc");  // 44
  auto* line = new TqdrLineView(&band_);
  line->SetBounds(150, 10, 0, 5);
  line->SetStretchMode(TqdrStretchMode::smMaxHeight);
  TqdrMemoView* box = Memo("Box", 200, 4, 100, 10, "x", TqdrStretchMode::smMaxHeight);
  layout_.StretchBand(band_);
  EXPECT_DOUBLE_EQ(line->Height(), 34);
  EXPECT_DOUBLE_EQ(box->Height(), 40);
  EXPECT_DOUBLE_EQ(band_.Height(), 40) << "not Stretched";
}

// With a bottom frame, the band grows to 37, past DM's bottom of 20. Side, set to max height,
// stretches only to 20, not to the band's end.
TEST_F(LayoutTest, DotMatrixMemoWithABottomLineLeavesACharacterRow) {
  auto* dm = Memo<DotMatrixMemo>("DM", 0, 0, 100, 20, "", TqdrStretchMode::smDontStretch);
  dm->Frame()->SetTyp(frame_typ::ftBottom);
  auto* side = Memo<DotMatrixMemo>("Side", 100, 0, 100, 10, "", TqdrStretchMode::smMaxHeight);
  side->Frame()->SetTyp(frame_typ::ftBottom);
  band_.SetStretched(true);
  layout_.StretchBand(band_);
  EXPECT_DOUBLE_EQ(band_.Height(), 37);
  EXPECT_DOUBLE_EQ(side->Height(), 20);

  // Only the frame type differs in this second pass, and the band then ends at DM's bottom of 20.
  dm->Frame()->SetTyp(frame_typ::ftTop);
  dm->SetHeight(20);
  layout_.StretchBand(band_);
  EXPECT_DOUBLE_EQ(band_.Height(), 20) << "without a bottom line nothing is added";
}

// A subreport leads to a merge request only once PrintOnParent is set, and to one request per
// StretchBand.
TEST_F(LayoutTest, PrintOnParentSubreportsAreMerged) {
  auto* sub = new TqdrSubreport(&band_);
  sub->SetBounds(0, 0, 100, 20);
  layout_.StretchBand(band_);
  EXPECT_EQ(host_.merges, 0);
  sub->SetPrintOnParent(true);
  layout_.StretchBand(band_);
  EXPECT_EQ(host_.merges, 1);
}

// ---------------------------------------------------------------------------
// Splitting

std::vector<std::string> MemoLinesOverParts(const std::vector<Part>& parts,
                                            const std::string& name) {
  // Parts without the named object add nothing, so the result is the object's lines across the
  // whole split, in order.
  std::vector<std::string> lines;
  for (const Part& p : parts)
    if (const PlacedObject* o = p.Find(name))
      lines.insert(lines.end(), o->lines.begin(), o->lines.end());
  return lines;
}

struct SplitCase {
  const char* name;
  int fontSize;
  double startY, columnBottom;
};

// Fractional starts, column ends and line heights make sure rounding at a break neither drops nor
// repeats a line.
TEST_F(LayoutTest, TallMemoContinuesOverPartsWithNoLineLostOrRepeated) {
  const SplitCase cases[] = {
      {"9 pt, whole positions", 9, 120, 200},
      {"9 pt, half-pixel start", 9, 120.5, 200},
      {"9 pt, fractional column", 9, 33.3, 187.37},
      {"10 pt (fractional line height)", 10, 120, 200},
      {"10 pt, fractional everything", 10, 17.61, 211.49},
      {"16 pt, start at the column top", 16, 0, 200.5},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    NewStretchedBand(c.startY, c.columnBottom);
    TqdrMemoView* memo = Memo("Memo", 0, 0, 200, 20, Lines(1, 60));
    memo->Font()->SetSize(c.fontSize);
    Shape("Below", 0, 30, 200, 10);
    Shape("Beside", 250, 5, 100, 10);
    layout_.Reset();
    layout_.BuildShiftTree(band_);
    layout_.StretchBand(band_);
    const double fullHeight = memo->Height();
    // More than three columns of memo guarantees at least four parts, as asserted below.
    ASSERT_GT(fullHeight, 3 * c.columnBottom) << "needs several parts";
    // SplitBand is only tested where the stretched band does not fit the space left.
    ASSERT_LT(host_.FreeSpace(), band_.Height());
    layout_.SplitBand(band_);

    // An unsplit memo gives the reference line breaking, which the joined parts must match
    // exactly.
    TqdrMemoView whole;
    whole.SetText(Lines(1, 60));
    EXPECT_EQ(MemoLinesOverParts(host_.parts, "Memo"), whole.Memo()->Lines());
    ASSERT_GE(host_.parts.size(), 4u);
    EXPECT_EQ(host_.newColumns, static_cast<int>(host_.parts.size()) - 1);
    EXPECT_DOUBLE_EQ(host_.parts[0].top, c.startY);
    EXPECT_NE(host_.parts[0].Find("Beside"), nullptr);
    for (size_t i = 0; i < host_.parts.size(); ++i) {
      const Part& p = host_.parts[i];
      // The first part has only the space below startY. Every later part has the full column from
      // 0.
      const double space = c.columnBottom - (i == 0 ? c.startY : 0);
      EXPECT_LE(p.height, space) << "part " << i;
      if (i > 0) {
        EXPECT_DOUBLE_EQ(p.top, 0);
      }
      // Below sits under the memo, so it may appear only in the last part.
      if (i + 1 < host_.parts.size()) {
        EXPECT_EQ(p.Find("Below"), nullptr) << "part " << i;
      }
    }
    // The object below keeps its gap of 10 to the memo's last piece, or,
    // when that leaves no room for it, starts the next part.
    const Part& last = host_.parts.back();
    const PlacedObject* below = last.Find("Below");
    ASSERT_NE(below, nullptr);
    if (const PlacedObject* lastMemo = last.Find("Memo")) {
      EXPECT_NEAR(below->top, lastMemo->top + lastMemo->height + 10, 1);
      EXPECT_GE(below->top, lastMemo->top + lastMemo->height);
    } else {
      EXPECT_DOUBLE_EQ(below->top, 0);
      const Part& before = host_.parts[host_.parts.size() - 2];
      ASSERT_NE(before.Find("Memo"), nullptr);
      // Before's bottom, the gap of 10 and Below's height of 10 together run past the column,
      // which is why Below begins the new part.
      EXPECT_GT(before.top + before.height + 10 + 10, c.columnBottom);
    }
    EXPECT_DOUBLE_EQ(host_.curY, last.height);
    EXPECT_DOUBLE_EQ(last.height, below->top + 10);
  }
}

TEST_F(LayoutTest, ObjectsBelowTheBreakStartTheNextPart) {
  // The 100 pixels left put the break at band offset 100. A (0..50) fits, the memo at 120 lies
  // past the break, and Cross (80..120) crosses it.
  host_.curY = 900;  // 100 left
  Shape("A", 0, 0, 100, 50);
  TqdrMemoView* memo = Memo("Memo", 0, 120, 100, 16, "word");
  Shape("Cross", 200, 80, 100, 40);  // starts above the break, does not fit
  Shape("UnderCross", 200, 130, 100, 10);
  layout_.SplitBand(band_);
  ASSERT_EQ(host_.parts.size(), 2u);
  const Part& first = host_.parts[0];
  ASSERT_EQ(first.objects.size(), 1u);
  EXPECT_EQ(first.objects[0].name, "A");
  // The first part ends at A's bottom of 50, not at the break at 100.
  EXPECT_DOUBLE_EQ(first.height, 50);
  const Part& second = host_.parts[1];
  ASSERT_EQ(second.objects.size(), 3u);
  // Offset 120 past the break at 100 gives 20. Cross moves whole to 0, which is 20 lower than its
  // plain offset of −20, and UnderCross moves with it: 130 − 100 + 20 = 50. The part ends at its
  // bottom, 60.
  EXPECT_DOUBLE_EQ(second.Find("Memo")->top, 20);
  EXPECT_EQ(second.Find("Memo")->lines, (std::vector<std::string>{"word"}));
  EXPECT_DOUBLE_EQ(second.Find("Cross")->top, 0);
  EXPECT_DOUBLE_EQ(second.Find("UnderCross")->top, 50) << "moved with Cross by 20";
  EXPECT_DOUBLE_EQ(second.height, 60);
  EXPECT_DOUBLE_EQ(host_.curY, 60);
  // The band holds all its objects again, in their order.
  ASSERT_EQ(band_.Objects().size(), 4u);
  EXPECT_EQ(band_.Objects()[1], memo);
}

TEST_F(LayoutTest, MemoWhoseFirstLineDoesNotFitMovesWhole) {
  host_.curY = 900;
  // Only 5 pixels remain above the break, too few for the first line, so the memo goes whole to
  // the next part at top 0. Under's gap of 130 − 125 = 5 keeps it at 35 there. The memo's own text
  // is left as it was.
  TqdrMemoView* memo = Memo("Memo", 0, 95, 100, 30, "a\r\nb");  // 2 x 14 + 2
  Shape("Under", 0, 130, 100, 10);
  Shape("Top", 200, 0, 100, 20);
  layout_.SplitBand(band_);
  ASSERT_EQ(host_.parts.size(), 2u);
  EXPECT_EQ(host_.parts[0].Find("Memo"), nullptr);
  ASSERT_NE(host_.parts[1].Find("Memo"), nullptr);
  EXPECT_EQ(host_.parts[1].Find("Memo")->lines, (std::vector<std::string>{"a", "b"}));
  EXPECT_DOUBLE_EQ(host_.parts[1].Find("Memo")->top, 0);
  EXPECT_DOUBLE_EQ(host_.parts[1].Find("Memo")->height, 30);
  EXPECT_DOUBLE_EQ(host_.parts[1].Find("Under")->top, 35) << "keeps its gap of 5";
  EXPECT_EQ(memo->Text(), "a\r\nb");
}

TEST_F(LayoutTest, LastPartAlignsBottomObjectsAndStretchesMaxHeightOnes) {
  host_.columnBottom = 100;
  Memo("Memo", 0, 0, 100, 100, Lines(1, 10), TqdrStretchMode::smActualHeight);
  // The memo is stretched to 142 first, so the split sees 10 lines against a column of 100.
  layout_.StretchBand(band_);  // 10 x 14 + 2 = 142
  TqdrShapeView* foot = Shape("Foot", 200, 110, 50, 10);
  foot->SetAlign(TqdrAlign::baBottom);
  auto* rule = new TqdrLineView(&band_);
  rule->SetName("Rule");
  rule->SetBounds(300, 105, 0, 5);
  rule->SetStretchMode(TqdrStretchMode::smMaxHeight);
  layout_.SplitBand(band_);
  ASSERT_EQ(host_.parts.size(), 2u);
  const Part& last = host_.parts[1];
  // 7 lines on the first part (text rectangle 99), 3 left: 3 x 14 + 2 = 44.
  EXPECT_DOUBLE_EQ(last.height, 44);
  // Foot is bottom-aligned, so it sits at the last part's end: 44 − 10 = 34. Rule's offset 105 −
  // 100 = 5 gives it top 5, and it stretches to 44 − 5 = 39.
  EXPECT_DOUBLE_EQ(last.Find("Foot")->top, 34);
  EXPECT_DOUBLE_EQ(last.Find("Rule")->top, 5);
  EXPECT_DOUBLE_EQ(last.Find("Rule")->height, 39);
  EXPECT_EQ(MemoLinesOverParts(host_.parts, "Memo").size(), 10u);
}

// A subreport never goes into a part. Both the band's object list and each object's parent are
// unchanged after the split.
TEST_F(LayoutTest, SubreportsStayOutOfTheParts) {
  host_.columnBottom = 50;
  auto* sub = new TqdrSubreport(&band_);
  sub->SetName("Sub");
  sub->SetBounds(0, 0, 100, 20);
  Shape("A", 0, 30, 100, 40);
  Memo("Memo", 100, 0, 100, 80, Lines(1, 5));
  const std::vector<TqdrComponent*> before = band_.Objects();
  layout_.SplitBand(band_);
  ASSERT_GE(host_.parts.size(), 2u);
  for (const Part& p : host_.parts) EXPECT_EQ(p.Find("Sub"), nullptr);
  EXPECT_EQ(band_.Objects(), before);
  for (TqdrComponent* c : before) EXPECT_EQ(c->Parent(), &band_);
}

// A part that cannot take anything even at the top of a new column is
// forced: the split always ends.
TEST_F(LayoutTest, ObjectTallerThanAColumnIsPlacedWhole) {
  // Tall is 300 high, more than the 200 column, and starts with only 150 left. The split first
  // moves on to a new column, then places Tall whole there as a 300-high part.
  host_.columnBottom = 200;
  Shape("Tall", 0, 0, 100, 300);
  Shape("After", 0, 310, 100, 10);
  host_.curY = 50;
  layout_.SplitBand(band_);
  ASSERT_EQ(host_.parts.size(), 3u);
  EXPECT_TRUE(host_.parts[0].objects.empty()) << "moved on, as the next column may hold it";
  ASSERT_NE(host_.parts[1].Find("Tall"), nullptr);
  EXPECT_DOUBLE_EQ(host_.parts[1].height, 300);
  EXPECT_DOUBLE_EQ(host_.parts[2].Find("After")->top, 110);
}

TEST_F(LayoutTest, LineTallerThanAColumnStillPrintsEveryLine) {
  host_.columnBottom = 200;
  TqdrMemoView* memo = Memo("Huge", 0, 0, 400, 20, "A\r\nB");
  // With two lines this tall, the test checks that every line prints and that the split stops
  // within four parts.
  memo->Font()->SetSize(200);  // lines of 267 pixels
  layout_.StretchBand(band_);
  layout_.SplitBand(band_);
  EXPECT_EQ(MemoLinesOverParts(host_.parts, "Huge"), (std::vector<std::string>{"A", "B"}));
  EXPECT_LE(host_.parts.size(), 4u);
}

TEST_F(LayoutTest, EmptyMemoBoxContinuesLikeALine) {
  host_.columnBottom = 200;
  Memo("Box", 0, 0, 100, 500, "", TqdrStretchMode::smDontStretch);
  auto* line = new TqdrLineView(&band_);
  line->SetName("Line");
  line->SetBounds(150, 100, 0, 250);
  layout_.SplitBand(band_);
  ASSERT_EQ(host_.parts.size(), 3u);
  EXPECT_DOUBLE_EQ(host_.parts[0].Find("Box")->height, 200);
  EXPECT_DOUBLE_EQ(host_.parts[1].Find("Box")->height, 200);
  EXPECT_DOUBLE_EQ(host_.parts[2].Find("Box")->height, 100);
  EXPECT_DOUBLE_EQ(host_.parts[0].Find("Line")->height, 100);
  EXPECT_DOUBLE_EQ(host_.parts[1].Find("Line")->height, 150);
  EXPECT_EQ(host_.parts[2].Find("Line"), nullptr);
}

// No column has any room, so the first part is empty and the second is forced to take both
// objects, the memo unsplit.
TEST_F(LayoutTest, ColumnWithoutSpaceTakesEverythingAtOnce) {
  host_.columnBottom = 0;
  Shape("A", 0, 0, 100, 30);
  Memo("Memo", 0, 40, 100, 30, "a\r\nb");
  layout_.SplitBand(band_);
  ASSERT_EQ(host_.parts.size(), 2u);
  EXPECT_TRUE(host_.parts[0].objects.empty());
  EXPECT_EQ(host_.parts[1].objects.size(), 2u);
  EXPECT_EQ(host_.parts[1].Find("Memo")->lines, (std::vector<std::string>{"a", "b"}));
}

}  // namespace

// A long memo alone in its band: the parts, read in order, give back every
// line once, each part full up to its column's end.
struct LongSplitCase {
  const char* name;
  int lines, fontSize;
  double startY, columnBottom;
  size_t linesPerPart;  // lines of every part but the last; 0: not checked
};

// At 9 pt, a column of 1000 holds 71 lines, since 71 x 14 + 2 = 996 and 72 lines need 1010. Ten
// lines end at 1 + 10 x 14 = 141. With one pixel less, only 9 fit.
TEST_F(LayoutTest, LongMemoPartsJoinUpToTheWholeText) {
  const LongSplitCase cases[] = {
      {"many pages", 3000, 9, 0, 1000, 71},
      // The bottom gap of the last piece then goes on alone.
      {"last line of each part exactly at the column's end", 100, 9, 0, 141, 10},
      {"one pixel short of that line", 100, 9, 0, 140, 9},
      {"first part short", 500, 9, 950, 1000, 0},
      {"fractional line height", 700, 10, 13.7, 333.3, 0},
      {"every line taller than a page", 3, 200, 0, 200, 0},
  };
  for (const LongSplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    NewStretchedBand(c.startY, c.columnBottom);
    TqdrMemoView* memo = Memo("Memo", 0, 0, 300, 20, Lines(1, c.lines));
    memo->Font()->SetSize(c.fontSize);
    layout_.Reset();
    layout_.BuildShiftTree(band_);
    layout_.StretchBand(band_);
    layout_.SplitBand(band_);

    TqdrMemoView whole;
    whole.SetText(Lines(1, c.lines));
    const std::vector<std::string> printed = MemoLinesOverParts(host_.parts, "Memo");
    // A 200-pt line may not fit the 300-wide memo and goes on in the next piece. Only the joined
    // characters are compared, not the line breaks.
    const bool tallLines = c.fontSize == 200;
    if (tallLines) {  // a line too wide for the memo goes on in its next piece
      std::string chars, wholeChars;
      for (const std::string& l : printed) chars += l;
      for (const std::string& l : whole.Memo()->Lines()) wholeChars += l;
      EXPECT_EQ(chars, wholeChars);
    } else {
      EXPECT_EQ(printed, whole.Memo()->Lines());
    }
    ASSERT_GE(host_.parts.size(), 2u);
    for (size_t i = 0; i < host_.parts.size(); ++i) {
      const Part& p = host_.parts[i];
      const PlacedObject* piece = p.Find("Memo");
      if (i > 0) {
        ASSERT_NE(piece, nullptr) << "part " << i;
      }
      // With a short first part, such as 50 left from 950, the first part may hold no memo piece
      // at all.
      if (!piece) continue;
      if (i > 0) {
        EXPECT_DOUBLE_EQ(piece->top, 0) << "part " << i;
      }
      if (!tallLines) {
        // The tolerance absorbs fractional positions. Tall lines are forced whole and may run past
        // the column's end, so they are not checked here.
        EXPECT_LE(p.top + p.height, c.columnBottom + 1e-9) << "part " << i;
      }
      // The last part holds whatever lines remain, so it is not counted.
      if (c.linesPerPart && i + 1 < host_.parts.size()) {
        EXPECT_EQ(piece->lines.size(), c.linesPerPart) << "part " << i;
      }
    }
  }
}
