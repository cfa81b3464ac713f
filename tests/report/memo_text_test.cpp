// Memo printing text: expansion through a calc function, highlight, repeat
// suppression, heights and widths, splitting and FlowTo.
#include "report/memo_text.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <map>

#include "core/error.h"
#include "report/font.h"
#include "report/frame.h"
#include "report/persistent.h"
#include "report/view.h"

namespace report {
namespace {

// Every size the tests below assert comes from this memo: a 100 by 60 box, a 12-pixel font, line
// spacing 2, GapX 2 and GapY 1.
class MemoTextFixture : public testing::Test {
 protected:
  void SetUp() override {
    // Width 100 less GapX 2 on each side leaves 96 pixels of text, which holds eight 12-pixel
    // characters; each line then steps 12 + 2 = 14 pixels.
    memo_.SetWidth(100);
    memo_.SetHeight(60);
    memo_.Font()->SetName("AR PL UMing CN");
    memo_.Font()->SetSize(9);  // 12 pixels
    memo_.SetLineSpacing(2);
    memo_.SetGapX(2);
    memo_.SetGapY(1);
  }
  // Answers an expression by exact key in values_ and counts each call in calls_, so a test can
  // show that no expansion took place; an unknown key throws core::Error, which
  // CalcErrorsEndGetData relies on.
  core::Variant Calc(const std::string& expr) {
    ++calls_;
    auto it = values_.find(expr);
    if (it == values_.end()) throw core::Error("unknown " + expr);
    return it->second;
  }
  TqdrCalcFunction CalcFn() {
    // The lambda captures this, so the function is valid only while the fixture lives.
    return [this](const std::string& e) { return Calc(e); };
  }
  TqdrMemoView memo_;
  // Keys are the text inside the brackets without any format, so "[Amount #n#,##0.00]" is answered
  // by the key "Amount".
  std::map<std::string, core::Variant> values_ = {{"1+2", core::Variant(3)},
                                                  {"0", core::Variant(0)},
                                                  {"Name", core::Variant("A")},
                                                  {"Flag", core::Variant(true)},
                                                  {"Amount", core::Variant(1234.5)}};
  int calls_ = 0;
};

// Each bracket is replaced by its formatted result: "#n#,##0.00" turns 1234.5 into "1,234.50".
// Value() keeps the unformatted number.
TEST_F(MemoTextFixture, ExpandsAndKeepsTheValue) {
  memo_.SetText("Total: [1+2], [Amount #n#,##0.00]");
  MemoGetData(memo_, CalcFn());
  EXPECT_EQ(memo_.Text(), "Total: 3, 1,234.50");
  EXPECT_DOUBLE_EQ(memo_.Value().ToDouble(), 1234.5);
}

// Only the first [TOTALPAGES#] is replaced, in any letter case, by the count passed in (12). Later
// ones stay as written, and an unclosed one is left alone. An unmatched "[" on an earlier line
// does not stop the match on the next line.
TEST_F(MemoTextFixture, DrawnLinesHoldThePageCountOnce) {
  struct Case {
    const char* text;
    const char* drawn;
  };
  const Case cases[] = {
      {"第[TOTALPAGES#]页", "第12页"},
      {"[x] of [totalpages#]", "[x] of 12"},
      {"[[TotalPages#]]", "[12]"},
      {"[TOTALPAGES#", "[TOTALPAGES#"},
      {"a[\n[TOTALPAGES#] [TOTALPAGES#]\n[TOTALPAGES#]", "a[\n12 [TOTALPAGES#]\n[TOTALPAGES#]"},
  };
  for (const Case& c : cases) {
    memo_.SetText(c.text);
    std::string drawn;
    for (const std::string& line : MemoDrawnLines(memo_, 12))
      drawn += (drawn.empty() ? "" : "\n") + line;
    EXPECT_EQ(drawn, c.drawn) << c.text;
  }
}

TEST_F(MemoTextFixture, WithoutAllowExpressionsTheTextStays) {
  // With expressions off the brackets print as written and Calc is never called, so calls_ stays
  // 0.
  memo_.SetAllowExpressions(false);
  memo_.SetText("Total: [1+2]");
  MemoGetData(memo_, CalcFn());
  EXPECT_EQ(memo_.Text(), "Total: [1+2]");
  EXPECT_EQ(calls_, 0);
}

TEST_F(MemoTextFixture, HideZerosAndHighlight) {
  // HideZeros prints a zero result as empty text. A true condition makes the highlight active, and
  // an empty condition leaves it inactive on the next GetData.
  memo_.SetHideZeros(true);
  memo_.Highlight()->SetCondition("Flag");
  memo_.SetText("[0]");
  MemoGetData(memo_, CalcFn());
  EXPECT_EQ(memo_.Text(), "");
  EXPECT_TRUE(memo_.Highlight()->Active());
  memo_.Highlight()->SetCondition("");
  MemoGetData(memo_, CalcFn());
  EXPECT_FALSE(memo_.Highlight()->Active());
}

TEST_F(MemoTextFixture, SuppressRepeatedAcrossRows) {
  // A value equal to the previous row's prints as empty: A, A, B, B, A prints A, "", B, "", A. The
  // last A prints because the row before it was B.
  memo_.SetSuppressRepeated(true);
  std::vector<std::string> printed;
  for (const char* v : {"A", "A", "B", "B", "A"}) {
    values_["Name"] = core::Variant(v);
    // The text is set again on each row because MemoGetData replaces Text with the expansion.
    memo_.SetText("[Name]");
    MemoGetData(memo_, CalcFn());
    printed.push_back(memo_.Text());
  }
  EXPECT_EQ(printed, (std::vector<std::string>{"A", "", "B", "", "A"}));
}

TEST_F(MemoTextFixture, TagStrIsExpanded) {
  // TagStr is expanded the same way as the text.
  memo_.SetTagStr("id=[1+2]");
  MemoGetData(memo_, CalcFn());
  EXPECT_EQ(memo_.TagStr(), "id=3");
}

TEST_F(MemoTextFixture, CalcHeightIsLinesTimesLineStepPlusGaps) {
  // text width 96 pixels: eight 12-pixel characters a line; 20 characters give 3 lines
  memo_.SetText("一二三四五六七八九十一二三四五六七八九十");
  // 44 = three lines of 14, plus GapY 1 above and below.
  EXPECT_EQ(MemoCalcHeight(memo_), 3 * (12 + 2) + 2);
  memo_.Frame()->SetTyp(frame_typ::ftTop | frame_typ::ftBottom);
  memo_.Frame()->SetWidth(3);
  // The top and bottom frame of width 3 add (3 - 1) / 2 = 1 and 3 / 2 = 1.5, rounded to 2, which
  // makes 47.
  EXPECT_EQ(MemoCalcHeight(memo_), 3 * (12 + 2) + 2 + 1 + 2) << "(3 - 1) / 2 + 3 / 2, rounded";
}

TEST_F(MemoTextFixture, CalcWidthIsTheWidestLine) {
  memo_.SetText("一二三\r\nab");
  // The widest line decides: three 12-pixel characters make 36, plus GapX 2 on each side gives 40.
  // "ab" is two 6-pixel characters, 12 + 4 = 16.
  EXPECT_EQ(MemoCalcWidth(memo_), 36 + 4);
  memo_.SetText("ab");
  EXPECT_EQ(MemoCalcWidth(memo_), 12 + 4);
}

// Drawing resizes an AutoWidth memo to its text: which edge stays depends on the alignment.
TEST_F(MemoTextFixture, AutoWidthKeepsTheEdgeOfItsAlignment) {
  struct Case {
    const char* name;
    TqdrHAlign align;
    double left;  // 100 wide at 100, the text "ab" needs 16
  };
  // The memo starts 100 wide at left 100 and shrinks to 16. Right alignment keeps the right edge
  // at 200: 200 - 16 = 184. Centre keeps the middle: 100 + (100 - 16) / 2 = 142.
  const Case cases[] = {{"left edge", TqdrHAlign::haLeft, 100},
                        {"right edge", TqdrHAlign::haRight, 184},
                        {"centre", TqdrHAlign::haCenter, 142}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The bounds are reset for each case because Draw changes Left and Width.
    memo_.SetBounds(100, 0, 100, 20);
    memo_.SetText("ab");
    memo_.SetAutoWidth(true);
    memo_.SetHAlign(c.align);
    QImage image(400, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    memo_.Draw(painter, 1, 1, 0, 0);
    EXPECT_DOUBLE_EQ(16, memo_.Width());
    EXPECT_DOUBLE_EQ(c.left, memo_.Left());
  }
}

TEST_F(MemoTextFixture, TakeFittingPartKeepsWholeLines) {
  // text rectangle height 60 - 2 + 1 = 59: four 14-pixel lines fit, 3 pixels left
  memo_.SetText("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十");
  // The split tests always call MemoPrepareSplit before MemoTakeFittingPart.
  MemoPrepareSplit(memo_);
  double free = MemoTakeFittingPart(memo_);
  // 40 characters make five lines of 8. Four lines take 56 of the 59 pixels, so 32 characters
  // stay, the last 8 are held back and 3 pixels are returned.
  EXPECT_DOUBLE_EQ(free, 59 - 4 * 14);
  EXPECT_EQ(memo_.Text(), "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二");
  EXPECT_EQ(memo_.HeldBack(), "三四五六七八九十");
}

TEST_F(MemoTextFixture, TakeFittingPartWhenNothingFits) {
  memo_.SetHeight(10);
  memo_.SetText("一二三");
  MemoPrepareSplit(memo_);
  // A 10-pixel box leaves 9 pixels of text, less than one 14-pixel line. The whole height, 10,
  // comes back, the text is empty and everything is held back.
  EXPECT_DOUBLE_EQ(MemoTakeFittingPart(memo_), 10);
  EXPECT_EQ(memo_.Text(), "");
  EXPECT_EQ(memo_.HeldBack(), "一二三");
}

TEST_F(MemoTextFixture, HeldBackTextKeepsTheTagState) {
  memo_.SetAllowHTMLTags(true);
  memo_.SetHeight(16);  // one line: 16 - 2 + 1 = 15
  memo_.SetText("<b>一二三四五六七八九十</b>x\r\nnext");
  MemoPrepareSplit(memo_);
  MemoTakeFittingPart(memo_);
  // The <b> tag takes no width, so eight characters fit on the line. The kept part is not closed,
  // and the held-back part opens <b> again so the rest stays bold.
  EXPECT_EQ(memo_.Text(), "<b>一二三四五六七八");
  EXPECT_EQ(memo_.HeldBack(), "<b>九十</b>x\r\nnext");
}

TEST_F(MemoTextFixture, FlowToCarriesTheRestWithoutExpansion) {
  TqdrMemoView next;
  memo_.SetFlowTo(&next);
  // Height 16 leaves room for one line of up to eight characters.
  memo_.SetHeight(16);
  memo_.SetText("一二三四五六七八[Name]九十");
  // The expanded value itself looks like an expression. It must reach the next memo as plain text.
  values_["Name"] = core::Variant("[1+2]");
  MemoGetData(memo_, CalcFn());
  // "[" does not fit after 八, and a wide character moves on with the text after it
  EXPECT_EQ(memo_.Text(), "一二三四五六七");
  EXPECT_EQ(next.Text(), "八[1+2]九十");
  // The receiving memo has expressions turned off, so "[1+2]" is never calculated there.
  EXPECT_FALSE(next.AllowExpressions());
  // memo_ outlives the local `next`, so the link to it is cleared before the test ends.
  memo_.SetFlowTo(nullptr);
}

TEST_F(MemoTextFixture, CalcErrorsEndGetData) {
  memo_.SetText("a [nosuch] b");
  // Calc throws for "nosuch", and MemoGetData lets the core::Error through.
  EXPECT_THROW(MemoGetData(memo_, CalcFn()), core::Error);
}

}  // namespace
}  // namespace report
