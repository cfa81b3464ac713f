// Component tree, options, resources and the template serializer.
#include <gtest/gtest.h>

#include <QSettings>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "core/code_page.h"
#include "core/error.h"
#include "core/reflection.h"
#include "report/band.h"
#include "report/copy_plan.h"
#include "report/dataset.h"
#include "report/page.h"
#include "report/report.h"
#include "report/resources.h"
#include "report/serializer.h"
#include "report/view.h"

namespace report {
namespace {

// A fresh memo inherits this font name (see FontInheritance), and templates write it converted to
// GBK.
const std::string kSong = "\xE5\xAE\x8B\xE4\xBD\x93";  // 宋体 in UTF-8

std::string Save(TqdrComponent& c, bool children = true) {
  // The third argument is false here. The text lambda in PlannedCopyWithDefaultsIsAssign passes
  // true.
  std::ostringstream out;
  c.SaveToStream(out, children, false);
  return out.str();
}

// The element line of the first element named `name` in a saved template.
std::string ElementLine(const std::string& xml, const std::string& name) {
  // Searching for the name followed by a space keeps "<TqdrReport " from matching
  // "<TqdrReportPage".
  size_t at = xml.find("<" + name + " ");
  if (at == std::string::npos) return {};
  // If no CRLF follows, end is npos and substr returns the rest of the text. A missing element
  // gives an empty string.
  size_t end = xml.find("\r\n", at);
  return xml.substr(at, end - at);
}

// Members are built in declaration order, so report exists before the page is created with it as
// owner, and the page exists before the band. The tests never delete these objects.
struct Fixture : ::testing::Test {
  TqdrReport report;
  TqdrReportPage* page = new TqdrReportPage(&report);
  TqdrMasterData* band = new TqdrMasterData(page);
  void SetUp() override {
    page->SetName("Page1");
    band->SetName("MasterData1");
    // The fixture's tests run in this silent mode unless they set another.
    report.EngineOptions()->SetNewSilentMode(TqdrSilentMode::simSilent);
  }
};

using ReportModel = Fixture;

// Only Name, the box and Text are written; attributes at their defaults are left out.
TEST_F(ReportModel, FreshMemoSavesMinimalElement) {
  auto* memo = new TqdrMemoView(band);
  memo->SetName("Memo1");
  EXPECT_EQ(
      ElementLine(Save(report), "TqdrMemoView"),
      "<TqdrMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"0\" Height=\"0\" Text=\"\"/>");
}

TEST_F(ReportModel, WorkedExampleMemoLine) {
  auto* memo = new TqdrMemoView(band);
  memo->SetName("Memo12");
  memo->SetBounds(117.16543, 113.3859, 119.37389, 18.89765);
  TqdrFont font;
  // SetFont gives the memo a font of its own, so ParentFont="False" and the font attributes appear
  // in the line.
  memo->SetFont(&font);
  memo->Frame()->SetTyp(frame_typ::ftBottom);
  memo->SetWordWrap(false);
  memo->SetVAlign(TqdrVAlign::vaCenter);
  memo->SetText("[QDDBBRXX.\"mrn000\"]");
  // The font name is written as GBK bytes, the quotes in Text become &#34;, Frame.Typ is written
  // as a number and VAlign by the name of its enum member.
  EXPECT_EQ(ElementLine(Save(report), "TqdrMemoView"),
            "<TqdrMemoView Name=\"Memo12\" Left=\"117.16543\" Top=\"113.3859\" Width=\"119.37389\" "
            "Height=\"18.89765\" Font.Charset=\"134\" Font.Color=\"0\" Font.Height=\"-13\" "
            "Font.Name=\"" +
                core::Utf8ToGbk(kSong) +
                "\" Font.Style=\"0\" Frame.Typ=\"8\" ParentFont=\"False\" WordWrap=\"False\" "
                "VAlign=\"vaCenter\" Text=\"[QDDBBRXX.&#34;mrn000&#34;]\"/>");
}

TEST_F(ReportModel, PageAndBandElements) {
  page->SetLeftMargin(10);
  page->SetRightMargin(10);
  page->SetTopMargin(10);
  page->SetBottomMargin(10);
  band->SetBounds(0, 18.89765, 718.1107, 1012.91404);
  report.EngineOptions()->SetNewSilentMode(TqdrSilentMode::simMessageBoxes);
  std::string xml = Save(report);
  EXPECT_EQ(ElementLine(xml, "TqdrReportPage"),
            "<TqdrReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" "
            "LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\" "
            "ColumnWidth=\"0\" ColumnPositions.Text=\"\" HGuides.Text=\"\" VGuides.Text=\"\">");
  EXPECT_EQ(ElementLine(xml, "TqdrMasterData"),
            "<TqdrMasterData Name=\"MasterData1\" Height=\"1012.91404\" Left=\"0\" "
            "Top=\"18.89765\" Width=\"718.1107\" ColumnWidth=\"0\" ColumnGap=\"0\" "
            "RowCount=\"0\"/>");
  std::string top = ElementLine(xml, "TqdrReport");
  // rfind from position 0 is a prefix check: the text stops before CreateDate because that
  // attribute's value is not fixed.
  EXPECT_EQ(top.rfind("<TqdrReport Version=\"3.23.9\" DotMatrixReport=\"False\" "
                      "IniFile=\"\\Software\\Morvane\" PreviewOptions.Zoom=\"1\" "
                      "PrintOptions.Printer=\"" +
                          core::Utf8ToGbk("预设") + "\" ReportOptions.CreateDate=\"",
                      0),
            0u)
      << top;
  // Empty collections: 3 entries, each name + 01 00.
  EXPECT_NE(top.find("ScriptText.Text=\"begin&#13;&#10;&#13;&#10;end.\" PropData=\""
                     "0844617461736574730100095661726961626C6573010005"
                     "5374796C650100\">"),
            std::string::npos)
      << top;
}

// A fresh memo reads its parent's font. Changing the band's font clears the band's own ParentFont.
TEST_F(ReportModel, FontInheritance) {
  auto* memo = new TqdrMemoView(band);
  EXPECT_TRUE(memo->ParentFont());
  EXPECT_EQ(memo->Font()->Name(), kSong);
  band->Font()->SetSize(14);
  EXPECT_EQ(memo->Font()->Size(), 14);
  EXPECT_FALSE(band->ParentFont());
  TqdrFont own;
  own.SetName("Tahoma");
  // SetFont gives the memo its own font and clears ParentFont, so later band changes do not reach
  // it. Its size stays 10, the default of `own`.
  memo->SetFont(&own);
  EXPECT_FALSE(memo->ParentFont());
  band->Font()->SetSize(20);
  EXPECT_EQ(memo->Font()->Size(), 10);
  // Turning ParentFont back on brings back the band's current font: size 20 and name kSong.
  memo->SetParentFont(true);
  EXPECT_EQ(memo->Font()->Size(), 20);
  EXPECT_EQ(memo->Font()->Name(), kSong);
}

TEST_F(ReportModel, Setters) {
  auto* memo = new TqdrMemoView(band);
  struct Row {
    int in, out;
  } rotations[] = {{450, 90}, {-90, -90}, {360, 0}, {45, 45}};
  for (const Row& r : rotations) {
    memo->SetRotation(r.in);
    EXPECT_EQ(memo->Rotation(), r.out) << r.in;
  }
  memo->SetName("Memo1");
  auto* other = new TqdrMemoView(band);
  other->SetName("Memo3");
  try {
    // Names are compared without letter case, so "MEMO1" collides with "Memo1". The failed rename
    // leaves "Memo3" in place.
    other->SetName("MEMO1");
    ADD_FAILURE();
  } catch (const core::Error& e) {
    EXPECT_STREQ(e.what(), "Duplicate name");
  }
  EXPECT_EQ(other->Name(), "Memo3");
  auto* third = new TqdrMemoView(band);
  // Memo1 and Memo3 are taken, so the lowest free number of the base name, 2, is chosen.
  third->CreateUniqueName();
  EXPECT_EQ(third->Name(), "Memo2");
  // FindObject also ignores letter case.
  EXPECT_EQ(report.FindObject("memo1"), memo);
  EXPECT_EQ(report.FindObject("nothing"), nullptr);
  EXPECT_EQ(memo->Page(), page);
  EXPECT_EQ(memo->Report(), &report);
  EXPECT_EQ(band->BaseName(), "MasterData");
  EXPECT_EQ(page->BaseName(), "Page");
  EXPECT_EQ(memo->BaseName(), "Memo");
  band->SetTop(20);
  memo->SetLeft(5);
  memo->SetTop(7);
  // AbsTop adds the band's top: 20 + 7 = 27. The band's left is 0, so AbsLeft stays 5.
  EXPECT_DOUBLE_EQ(memo->AbsTop(), 27);
  EXPECT_DOUBLE_EQ(memo->AbsLeft(), 5);
}

TEST_F(ReportModel, CircularChild) {
  // The chain is band → c1 → c2. Making c1 the child of c2 would close a loop, so it is refused
  // and c2 keeps no child.
  auto* c1 = new TqdrChild(page);
  auto* c2 = new TqdrChild(page);
  band->SetChild(c1);
  c1->SetChild(c2);
  try {
    c2->SetChild(c1);
    ADD_FAILURE();
  } catch (const core::Error& e) {
    EXPECT_STREQ(e.what(), "Circular child reference is not allowed");
  }
  EXPECT_EQ(c2->Child(), nullptr);
  // A band cannot be its own child either.
  EXPECT_THROW(c1->SetChild(c1), core::Error);
  // Deleting a child clears the link of the band that pointed to it.
  delete c2;
  EXPECT_EQ(c1->Child(), nullptr);
  EXPECT_EQ(band->BandNumber(), 6);
  EXPECT_EQ(c1->BandNumber(), 14);
}

TEST_F(ReportModel, PageGeometry) {
  page->SetLeftMargin(10);
  page->SetRightMargin(20);
  page->SetTopMargin(30);
  page->SetBottomMargin(40);
  // Landscape swaps the paper size and turns the margins by a quarter: left takes the old top
  // (30), right the old bottom (40), top the old right (20) and bottom the old left (10). Portrait
  // brings them back.
  page->SetOrientation(TPrinterOrientation::poLandscape);
  EXPECT_EQ(page->PaperWidth(), 297);
  EXPECT_EQ(page->PaperHeight(), 210);
  EXPECT_EQ(page->LeftMargin(), 30);
  EXPECT_EQ(page->RightMargin(), 40);
  EXPECT_EQ(page->TopMargin(), 20);
  EXPECT_EQ(page->BottomMargin(), 10);
  page->SetOrientation(TPrinterOrientation::poPortrait);
  EXPECT_EQ(page->LeftMargin(), 10);
  EXPECT_EQ(page->RightMargin(), 20);
  EXPECT_EQ(page->TopMargin(), 30);
  EXPECT_EQ(page->BottomMargin(), 40);
  // A paper width that matches no listed size switches PaperSize to 256.
  page->SetPaperWidth(100);
  EXPECT_EQ(page->PaperSize(), 256);
  EXPECT_EQ(page->Width(), 378);
  page->SetPaperSize(9);
  page->SetLeftMargin(10);
  page->SetRightMargin(10);
  page->SetColumns(3);
  // Columns share the width between the margins: (210 - 10 - 10) / 3 ≈ 63.33. The positions are
  // stored as text: 0, w and 2w.
  EXPECT_NEAR(page->ColumnWidth(), 63.3333333, 1e-6);
  EXPECT_EQ(page->ColumnPositions()->Lines(),
            (std::vector<std::string>{"0", "63.3333333333333", "126.666666666667"}));
  auto* line = new TqdrLineView(band);
  line->SetBounds(0, 0, 100, 0.5);
  // A line of height 0.5 is fitted to a horizontal edge: height 0 and a top frame.
  line->FitToEdge();
  EXPECT_EQ(line->Height(), 0);
  EXPECT_EQ(line->Frame()->Typ(), frame_typ::ftTop);
}

TEST_F(ReportModel, AlignChildren) {
  band->SetBounds(0, 0, 500, 100);
  auto* a = new TqdrMemoView(band);
  a->SetBounds(50, 0, 100, 20);
  a->SetAlign(TqdrAlign::baLeft);
  auto* b = new TqdrMemoView(band);
  b->SetBounds(300, 0, 50, 20);
  b->SetAlign(TqdrAlign::baRight);
  auto* c = new TqdrMemoView(band);
  c->SetBounds(0, 50, 10, 10);
  c->SetAlign(TqdrAlign::baClient);
  // baLeft moves a to 0. baRight puts b's right edge at 500, so its left is 450. baClient fills
  // the whole 500 by 100 band.
  band->AlignChildren();
  EXPECT_EQ(a->Left(), 0);
  EXPECT_EQ(b->Left(), 450);
  EXPECT_EQ(c->Width(), 500);
  EXPECT_EQ(c->Height(), 100);
}

// A template with every registered component class.
void BuildEverything(TqdrReport& r) {
  auto* p = new TqdrReportPage(&r);
  p->SetName("Page1");
  p->SetOrientation(TPrinterOrientation::poLandscape);
  p->SetColumns(2);
  p->HGuides()->SetText("1\r\n2");
  auto* d = new TqdrDialogPage(&r);
  d->SetName("Dialog1");
  d->SetCaption("Ask");
  // Each band class is created by name, and CreateUniqueName gives the first of each kind the
  // number 1. The FindObject calls below depend on names such as "MasterData1", "Child1" and
  // "GroupHeader1".
  const char* bands[] = {
      "TqdrMasterData",  "TqdrDetailData",  "TqdrSubdetailData", "TqdrDataBand4",
      "TqdrDataBand5",   "TqdrDataBand6",   "TqdrHeader",        "TqdrFooter",
      "TqdrPageHeader",  "TqdrPageFooter",  "TqdrColumnHeader",  "TqdrColumnFooter",
      "TqdrGroupHeader", "TqdrGroupFooter", "TqdrReportTitle",   "TqdrReportSummary",
      "TqdrChild",       "TqdrOverlay",     "TqdrNullBand"};
  double top = 0;
  for (const char* cls : bands) {
    // The cast assumes every class in the list derives from TqdrBand.
    auto* b = static_cast<TqdrBand*>(core::CreateObject(cls, p));
    b->CreateUniqueName();
    // Each band is placed 20 below the previous one, at 20, 40, 60 and so on.
    b->SetTop(top += 20);
    b->SetHeight(18.5);
  }
  auto* master = static_cast<TqdrMasterData*>(r.FindObject("MasterData1"));
  master->SetRowCount(3);
  master->SetChild(static_cast<TqdrChild*>(r.FindObject("Child1")));
  static_cast<TqdrGroupHeader*>(r.FindObject("GroupHeader1"))->SetCondition("[a] > \"b\"");
  // The views are created inside the master band, which gives names such as Memo1, SysMemo1,
  // Shape1, Picture1 and Subreport1.
  const char* views[] = {"TqdrMemoView",  "TqdrSysMemoView",    "TqdrCustomMemoView",
                         "TqdrLineView",  "TqdrCustomLineView", "TqdrPictureView",
                         "TqdrShapeView", "TqdrSubreport"};
  for (const char* cls : views) {
    auto* v = static_cast<TqdrView*>(core::CreateObject(cls, master));
    v->CreateUniqueName();
    v->SetBounds(1.25, 2.5, 30, 40);
    v->SetTagStr("标签");
  }
  auto* memo = static_cast<TqdrMemoView*>(r.FindObject("Memo1"));
  memo->SetText("第一行\r\n\"two\" <3>");
  memo->SetHAlign(TqdrHAlign::haCenter);
  memo->Highlight()->SetCondition("Value > 0");
  memo->Highlight()->SetActive(true);
  memo->DisplayFormat()->SetKind(TqdrFormatKind::fkNumeric);
  memo->DisplayFormat()->SetFormatStr("%2.2f");
  // A reference between objects by name, checked again after loading.
  memo->SetFlowTo(static_cast<TqdrCustomMemoView*>(r.FindObject("SysMemo1")));
  memo->Font()->SetStyle(font_style::fsBold | font_style::fsItalic);
  static_cast<TqdrShapeView*>(r.FindObject("Shape1"))->SetShape(TqdrShapeKind::skEllipse);
  static_cast<TqdrSubreport*>(r.FindObject("Subreport1"))->SetPage(p);
  auto* pic = static_cast<TqdrPictureView*>(r.FindObject("Picture1"));
  // Five bytes of binary data show that picture contents survive the template text.
  pic->Picture()->SetGraphic("TBitmap", std::string("BM\x01\x02\x03", 5));
  r.ReportOptions()->SetAuthor("作者");
  // A password makes loading call OnPasswordRequest (see EveryClassRoundTrips).
  r.ReportOptions()->SetPassword("secret");
  r.ReportOptions()->Description()->SetText("a\r\nb");
  r.PreviewOptions()->SetButtons(1501);
  r.EngineOptions()->SetDoublePass(true);
  auto* var = r.Variables()->AddItem();
  var->SetName("Total");
  var->SetValue(core::Variant("[Sum]"));
  auto* style = r.Styles()->AddItem();
  style->SetName("Bold");
  style->SetColor(255);
}

TEST(Serializer, EveryClassRoundTrips) {
  TqdrReport r;
  // Both reports rethrow, so any error while loading ends the test with an exception.
  r.EngineOptions()->SetNewSilentMode(TqdrSilentMode::simReThrow);
  BuildEverything(r);
  std::string first = Save(r);
  TqdrReport copy;
  copy.EngineOptions()->SetNewSilentMode(TqdrSilentMode::simReThrow);
  // The template carries the password set in BuildEverything, and this answer lets the load go on.
  copy.OnPasswordRequest = [](std::string& entered) {
    entered = "secret";
    return true;
  };
  // Preview options are the application's: a template does not change them.
  copy.PreviewOptions()->SetButtons(1501);
  std::istringstream in(first);
  copy.LoadFromStream(in);
  EXPECT_TRUE(copy.Errors().empty()) << copy.ErrorsText();
  // Saving the loaded copy must give byte for byte the text it was read from.
  EXPECT_EQ(Save(copy), first);
  EXPECT_EQ(copy.ReportOptions()->Password(), "secret");
  auto* memo = static_cast<TqdrMemoView*>(copy.FindObject("Memo1"));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Text(), "第一行\r\n\"two\" <3>");
  EXPECT_EQ(memo->FlowTo(), copy.FindObject("SysMemo1"));
  EXPECT_EQ(static_cast<TqdrBand*>(copy.FindObject("MasterData1"))->Child(),
            copy.FindObject("Child1"));
  EXPECT_EQ(copy.Variables()->Count(), 1);
  EXPECT_EQ(copy.Styles()->Items(0)->Color(), 255);
  EXPECT_EQ(static_cast<TqdrPictureView*>(copy.FindObject("Picture1"))->Picture()->Data(),
            std::string("BM\x01\x02\x03", 5));
  // The password is stored scrambled.
  EXPECT_NE(first.find("ReportOptions.Password=\"i[Yh[j\""), std::string::npos);
}

// Pages of prepared reports are copies of their source page made through a
// copy plan with defaults: for every class, what Assign makes.
TEST(Serializer, PlannedCopyWithDefaultsIsAssign) {
  TqdrReport r;
  BuildEverything(r);
  // Writes a component without its children and with the third argument set to true.
  auto text = [](TqdrComponent* c) {
    std::ostringstream out;
    c->SaveToStream(out, false, true);
    return out.str();
  };
  // Every object of the template, followed by a fresh object of each class with nothing set.
  std::vector<TqdrComponent*> sources = r.AllObjects();
  ASSERT_GT(sources.size(), 10u);
  std::vector<std::unique_ptr<TqdrComponent>> fresh;
  for (TqdrComponent* c : r.AllObjects())  // and every class as created
    fresh.emplace_back(static_cast<TqdrComponent*>(c->ClassType()->Create(nullptr)));
  for (auto& c : fresh) sources.push_back(c.get());
  // The serializer is built without a report.
  TqdrXMLSerializer s(nullptr);
  for (TqdrComponent* src : sources) {
    SCOPED_TRACE(std::string(src->ClassName()) + " " + src->Name());
    std::unique_ptr<TqdrComponent> assigned(
        static_cast<TqdrComponent*>(src->ClassType()->Create(nullptr)));
    assigned->Assign(src);
    // The second argument asks for the plan with defaults, which is what this test compares with
    // Assign.
    const std::unique_ptr<TqdrCopyPlan> plan = s.PlanCopy(src, true);
    // No owner, no references and an empty record: the copy is the plan applied to the source
    // alone.
    std::unique_ptr<TqdrComponent> planned(s.CopyComponent(nullptr, src, "", "", plan.get()));
    ASSERT_NE(planned, nullptr);
    // Assign does not take the source's name (see AssignCopiesProperties), so the planned copy's
    // name is cleared before the texts are compared.
    planned->SetName("");
    EXPECT_EQ(text(planned.get()), text(assigned.get()));
  }
}

TEST(Serializer, HandWrittenTemplate) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      "<TqdrReport ScriptLanguage=\"VuredeVizivo\">\r\n"
      "  <TqdrReportPage Name=\"Page1\" PaperSize=\"9\">\r\n"
      "    <TqdrMasterData Name=\"MasterData1\" Height=\"20\">\r\n"
      "      <TqdrMemoView Name=\"M1\" l=\"1,5\" t=\"2.25\" w=\"3\" h=\"4\" u=\"A&#13;&#10;B\" "
      "HAlign=\"2\" Frame.Typ=\"15\" VAlign=\"1\" WordWrap=\"0\"/>\r\n"
      "      <TqdrMemoView Name=\"M2\" Left=\"1.5\" HAlign=\"haCenter\" Text=\"\xC0\xC1\"/>\r\n"
      "      <TqdrUnknownThing Name=\"X\"><TqdrMemoView Name=\"Inner\"/></TqdrUnknownThing>\r\n"
      "      <TqdrMemoView Name=\"M3\" Top=\"abc\" Left=\"7\" Name=\"M1\" Rotation=\"x\"/>\r\n"
      "    </TqdrMasterData>\r\n"
      "  </TqdrReportPage>\r\n"
      "</TqdrReport>\r\n";
  TqdrReport r;
  r.EngineOptions()->SetNewSilentMode(TqdrSilentMode::simSilent);
  std::istringstream in(xml);
  r.LoadFromStream(in);
  // The template uses short attribute names (l, t, w, h, u), a comma as decimal separator, and
  // enums and booleans as numbers. All of them read like the long forms.
  auto* m1 = static_cast<TqdrMemoView*>(r.FindObject("M1"));
  auto* m2 = static_cast<TqdrMemoView*>(r.FindObject("M2"));
  ASSERT_TRUE(m1 && m2);
  EXPECT_EQ(m1->Left(), 1.5);
  EXPECT_EQ(m1->Top(), 2.25);
  EXPECT_EQ(m1->Memo()->Lines(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(m1->HAlign(), TqdrHAlign::haCenter);
  EXPECT_EQ(m1->Frame()->Typ(), frame_typ::ftAll);
  // Frame.Typ 15 reads as ftAll and VAlign 1 as vaBottom.
  EXPECT_EQ(m1->VAlign(), TqdrVAlign::vaBottom);
  EXPECT_FALSE(m1->WordWrap());
  EXPECT_EQ(m2->Left(), 1.5);
  EXPECT_EQ(m2->HAlign(), TqdrHAlign::haCenter);
  EXPECT_EQ(m2->Text(), "");  // not valid UTF-8
  // An unknown class is skipped together with everything inside it.
  EXPECT_EQ(r.FindObject("Inner"), nullptr);
  auto* m3 = static_cast<TqdrMemoView*>(r.FindObject("M3"));
  ASSERT_NE(m3, nullptr);
  // In M3 the bad values and the second Name are reported as errors, while M3 keeps its first name
  // and still takes Left 7.
  EXPECT_EQ(m3->Left(), 7);
  EXPECT_EQ(r.Errors(),
            (std::vector<std::string>{"'abc' is not a valid floating point value",
                                      "'x' is not a valid integer value", "Duplicate name",
                                      core::GbkToUtf8("\xB2\xBB\xC3\xF7\xB5\xC4\xC0\xE0\xB1\xF0") +
                                          " TqdrUnknownThing"}));
}

TEST(Serializer, DamagedTemplatesRaiseCleanly) {
  const std::string good = [] {
    TqdrReport r;
    BuildEverything(r);
    return Save(r);
  }();
  // Every truncation of a real template: an error or a partial tree, never a crash.
  for (size_t cut = 0; cut < good.size(); cut += 97) {
    // Each cut, every 97 bytes from 0, must load or throw "Invalid file format". No other kind of
    // error is accepted.
    TqdrReport r;
    r.EngineOptions()->SetNewSilentMode(TqdrSilentMode::simSilent);
    std::istringstream in(good.substr(0, cut));
    try {
      r.LoadFromStream(in);
    } catch (const core::Error& e) {
      EXPECT_STREQ(e.what(), "Invalid file format");
    }
  }
  TqdrReport r;
  // With simReThrow the collected errors are thrown as one core::Error. Its message starts with
  // the resource text for clErrors (see LookupStoreAddLines).
  r.EngineOptions()->SetNewSilentMode(TqdrSilentMode::simReThrow);
  std::istringstream bad("<?xml version=\"1.0\"?><TqdrReport><TqdrNope/></TqdrReport>");
  try {
    r.LoadFromStream(bad);
    ADD_FAILURE();
  } catch (const core::Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("发生下列的错误:", 0), 0u) << e.what();
  }
}

TEST_F(ReportModel, FontBeforeParentFontKeepsIt) {
  // In A, Font.Name comes before ParentFont="False". Reading the flag after the font must not
  // discard the font. C, with no attributes, keeps ParentFont true.
  std::istringstream in(
      "<?xml version=\"1.0\"?><TqdrReport><TqdrReportPage Name=\"P\"><TqdrMasterData Name=\"B\">"
      "<TqdrMemoView Name=\"A\" Font.Name=\"Tahoma\" ParentFont=\"False\"/>"
      "<TqdrMemoView Name=\"C\"/></TqdrMasterData></TqdrReportPage></TqdrReport>");
  report.LoadFromStream(in);
  auto* a = static_cast<TqdrMemoView*>(report.FindObject("A"));
  auto* c = static_cast<TqdrMemoView*>(report.FindObject("C"));
  EXPECT_EQ(a->Font()->Name(), "Tahoma");
  EXPECT_FALSE(a->ParentFont());
  EXPECT_TRUE(c->ParentFont());
}

TEST_F(ReportModel, AssignCopiesProperties) {
  auto* a = new TqdrMemoView(band);
  a->SetName("A");
  a->SetText("x");
  a->SetGapX(5);
  auto* b = new TqdrMemoView(band);
  b->SetName("B");
  // Assign copies the properties but keeps the target's own name.
  b->Assign(a);
  EXPECT_EQ(b->Name(), "B");
  EXPECT_EQ(b->Text(), "x");
  EXPECT_EQ(b->GapX(), 5);
}

TEST_F(ReportModel, CompactForm) {
  auto* m = new TqdrMemoView(band);
  auto* base = new TqdrMemoView(band);
  m->SetBounds(10, 20, 30, 40);
  m->SetText("hi");
  m->SetHAlign(TqdrHAlign::haRight);
  m->SetWordWrap(false);
  // Diff writes only what differs from base: the box with the short names l t w h, the text as u,
  // and enums and booleans as numbers.
  EXPECT_EQ(m->Diff(base),
            " l=\"10\" t=\"20\" w=\"30\" h=\"40\" HAlign=\"1\" u=\"hi\" WordWrap=\"0\"");
  auto* copy = new TqdrMemoView(band);
  TqdrXMLSerializer s(&report);
  // Applying the record to a fresh memo reproduces the same differences.
  s.ReadProperties(copy, m->Diff(base));
  EXPECT_EQ(copy->Diff(base), m->Diff(base));
}

// The compact records of prepared pages are a file format: each kind of
// object, changed in every attribute its record carries (or kept from some by
// its alignment, automatic width or parent font), writes these bytes, and a
// copy of its base with the record applied writes them again.
TEST(Serializer, CompactRecordsKeepTheirBytes) {
  TqdrReport r;
  auto* page = new TqdrReportPage(&r);
  auto* band = new TqdrMasterData(page);
  band->SetName("MasterData1");
  band->SetBounds(0, 10, 500, 30);
  // Changes every attribute a compact record can carry. AsView and AsMemo return null for classes
  // without those parts, so bands get only the common changes.
  auto everything = [](TqdrComponent* c) {
    c->SetBounds(c->Left() + 1.5, c->Top() + 2, c->Width() + 3, c->Height() + 4.25);
    c->SetTag(7);
    c->SetVisible(false);
    c->SetParentFont(false);
    c->Font()->SetName("Tahoma");
    c->Font()->SetSize(13);
    c->Font()->SetColor(255);
    c->Font()->SetStyle(3);
    c->Font()->SetCharset(1);
    if (TqdrView* v = c->AsView()) {
      v->SetBrushStyle(TBrushStyle::bsClear);
      v->SetColor(65280);
      v->Frame()->SetColor(128);
      v->Frame()->SetDropShadow(true);
      v->Frame()->SetShadowColor(64);
      v->Frame()->SetShadowWidth(2.5);
      v->Frame()->SetStyle(TqdrFrameStyle::fsDash);
      v->Frame()->SetTyp(15);
      v->Frame()->SetWidth(1.5);
      v->SetCursor(-21);
      v->SetPrintable(false);
      v->SetTagStr("a\"<中>");
      v->SetURL("http://x/?a=1&b=2");
    }
    if (auto* shape = dynamic_cast<TqdrShapeView*>(c)) shape->SetShape(TqdrShapeKind::skRoundRectangle);
    if (TqdrCustomMemoView* m = c->AsMemo()) {
      m->SetCharSpacing(1.25);
      m->SetGapX(3);
      m->SetGapY(4);
      m->SetHAlign(TqdrHAlign::haCenter);
      m->Highlight()->SetActive(true);
      m->SetLineSpacing(5);
      m->SetText("甲\r\n\"乙\"");
      m->SetParagraphGap(6);
      m->SetRotation(90);
      m->SetRTLReading(true);
      m->SetUnderlines(true);
      m->SetVAlign(TqdrVAlign::vaCenter);
      m->SetWordWrap(false);
    }
  };
  struct Case {
    const char* name;
    std::function<TqdrComponent*(TqdrComponent* owner)> make;
    std::function<void(TqdrComponent*)> change;
    std::string record;
    // false when some changes are left out of the record, such as the box parts fixed by alignment
    // or automatic width.
    bool complete = true;  // the record carries every change
  };
  // Box 10, 5, 100, 20, so `everything` makes it 11.5, 7, 103, 24.25.
  auto memo = [](TqdrComponent* owner) -> TqdrComponent* {
    auto* m = new TqdrMemoView(owner);
    m->SetBounds(10, 5, 100, 20);
    m->SetText("x");
    return m;
  };
  // Even when unchanged, a band's record carries its top (see "band unchanged").
  auto bandAt40 = [](TqdrComponent* owner) -> TqdrComponent* {
    auto* b = new TqdrMasterData(owner);
    b->SetBounds(0, 40, 500, 25);
    return b;
  };
  // Parts of the records below, in the order they are written.
  const std::string font =
      " Visible=\"0\" Font.Name=\"Tahoma\" Font.Size=\"13\" Font.Color=\"255\" Font.Style=\"3\""
      " Font.Charset=\"1\" ParentFont=\"0\" Tag=\"7\"";
  const std::string frame =
      " Frame.Color=\"128\" Frame.DropShadow=\"1\" Frame.ShadowColor=\"64\""
      " Frame.ShadowWidth=\"2.5\" Frame.Style=\"1\" Frame.Typ=\"15\" Frame.Width=\"1.5\"";
  const std::string tags =
      " Cursor=\"-21\" Printable=\"0\" TagStr=\"a&#34;&#60;\xD6\xD0&#62;\""
      " URL=\"http://x/?a=1&b=2\"";
  const std::string memoPart =
      " CharSpacing=\"1.25\" GapX=\"3\" GapY=\"4\" HAlign=\"2\" Highlight.Active=\"1\""
      " LineSpacing=\"5\" u=\"\xE7\x94\xB2&#13;&#10;&#34;\xE4\xB9\x99&#34;\" ParagraphGap=\"6\""
      " Rotation=\"90\" RTLReading=\"1\" Underlines=\"1\" VAlign=\"2\" WordWrap=\"0\"";
  // Aligned to the right with automatic width, the memo records no l or w. With ParentFont on,
  // only Visible and Tag remain of the font part, and Align is written after BrushStyle.
  const std::vector<Case> cases = {
      {"memo, every attribute", memo, everything,
       " l=\"11.5\" t=\"7\" w=\"103\" h=\"24.25\"" + font + " BrushStyle=\"1\" Color=\"65280\"" +
           frame + tags + memoPart},
      {"memo aligned, automatic width, parent font", memo,
       [&](TqdrComponent* c) {
         everything(c);
         c->AsView()->SetAlign(TqdrAlign::baRight);
         c->AsMemo()->SetAutoWidth(true);
         c->SetParentFont(true);
       },
       " t=\"7\" h=\"24.25\" Visible=\"0\" Tag=\"7\" BrushStyle=\"1\" Align=\"2\" Color=\"65280\"" +
           frame + tags + " AutoWidth=\"1\"" + memoPart,
       false},
      {"memo unchanged", memo, [](TqdrComponent*) {}, " u=\"x\""},
      {"band unchanged", bandAt40, [](TqdrComponent*) {}, " t=\"40\""},
      {"band", bandAt40, everything, " l=\"1.5\" t=\"42\" w=\"503\" h=\"29.25\"" + font},
      // Shapes, lines and pictures carry only what their classes publish.
      {"shape", [](TqdrComponent* owner) -> TqdrComponent* { return new TqdrShapeView(owner); },
       everything,
       " l=\"1.5\" t=\"2\" w=\"3\" h=\"4.25\" Visible=\"0\" Tag=\"7\" BrushStyle=\"1\""
       " Color=\"65280\"" +
           frame + tags + " Shape=\"1\""},
      {"line",
       [](TqdrComponent* owner) -> TqdrComponent* {
         auto* l = new TqdrLineView(owner);
         l->SetBounds(0, 5, 100, 0);
         return l;
       },
       everything,
       " l=\"1.5\" t=\"7\" w=\"103\" h=\"4.25\" Visible=\"0\" Tag=\"7\"" + frame +
           " Printable=\"0\""},
      {"picture", [](TqdrComponent* owner) -> TqdrComponent* { return new TqdrPictureView(owner); },
       everything,
       " l=\"1.5\" t=\"2\" w=\"3\" h=\"4.25\" Visible=\"0\" Tag=\"7\" Color=\"65280\"" + frame +
           tags},
  };
  TqdrXMLSerializer s(&r);
  // The copies are owned by a page outside r, so their names cannot collide with the originals.
  TqdrReportPage scratch;
  auto* holder = new TqdrMasterData(&scratch);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Base and changed are built the same way, so the record holds only what `change` did.
    TqdrComponent* base = c.make(band);
    TqdrComponent* changed = c.make(band);
    c.change(changed);
    const std::string record = changed->Diff(base);
    EXPECT_EQ(record, c.record);
    std::string references;
    std::unique_ptr<TqdrComponent> prototype(
        s.ReadPrototype(s.WriteComponentText(base), references));
    ASSERT_NE(prototype, nullptr);
    const std::unique_ptr<TqdrCopyPlan> plan = s.PlanCopy(prototype.get());
    TqdrComponent* copy = s.CopyComponent(holder, prototype.get(), references, record, plan.get());
    ASSERT_NE(copy, nullptr);
    // The copy is the prototype plus the record, so compared with base it must give the record
    // back unchanged.
    EXPECT_EQ(copy->Diff(base), record);
    if (c.complete) {
      EXPECT_EQ(s.WriteComponentText(copy), s.WriteComponentText(changed));
    }
  }
  // The message, and with it front(), is evaluated only when the check fails, that is when
  // Errors() is not empty.
  EXPECT_TRUE(s.Errors().empty()) << s.Errors().front();
  // A first pass records geometry alone: the box, visibility, font and tag
  // against the base, the box in full without one.
  struct Geometry {
    const char* name;
    std::function<TqdrComponent*(TqdrComponent* owner)> make;
    std::function<void(TqdrComponent*)> change;
    bool withBase;
    std::string record;
  };
  const std::vector<Geometry> geometry = {
      {"memo", memo, everything, true, " l=\"11.5\" t=\"7\" w=\"103\" h=\"24.25\"" + font},
      {"memo unchanged", memo, [](TqdrComponent*) {}, true, ""},
      {"band unchanged", bandAt40, [](TqdrComponent*) {}, true, " t=\"40\""},
      {"memo without base", memo, [](TqdrComponent*) {}, false,
       " l=\"10\" t=\"5\" w=\"100\" h=\"20\""},
      {"aligned memo of automatic width without base", memo,
       [](TqdrComponent* c) {
         c->AsView()->SetAlign(TqdrAlign::baRight);
         c->AsMemo()->SetAutoWidth(true);
       },
       false, " t=\"5\" h=\"20\""},
  };
  for (const Geometry& g : geometry) {
    SCOPED_TRACE(g.name);
    TqdrComponent* base = g.make(band);
    TqdrComponent* changed = g.make(band);
    g.change(changed);
    // The third argument limits the record to geometry: the box, visibility, font and tag. Without
    // a base the box is written in full, except the parts fixed by alignment and automatic width.
    EXPECT_EQ(s.Diff(changed, g.withBase ? base : nullptr, true), g.record);
  }
}

// A property changed through the class table shows in the compact record
// under its name, and reading the record sets it back: for every class with
// a compact form and every property the record carries.
TEST(Serializer, CompactRecordsFollowTheClassTable) {
  // Each path must match, letter for letter, the attribute name the record uses.
  const std::vector<std::string> paths = {
      "Visible", "Font.Name", "Font.Size", "Font.Color", "Font.Style", "Font.Charset",
      "ParentFont", "Tag", "BrushStyle", "Align", "Color", "Frame.Color", "Frame.DropShadow",
      "Frame.ShadowColor", "Frame.ShadowWidth", "Frame.Style", "Frame.Typ", "Frame.Width",
      "Cursor", "Printable", "TagStr", "URL", "Shape", "AutoWidth", "CharSpacing", "GapX", "GapY",
      "HAlign", "Highlight.Active", "LineSpacing", "ParagraphGap", "Rotation", "RTLReading",
      "Underlines", "VAlign", "WordWrap"};
  // The property entry and holder of `path` in `obj`, as the class table has them.
  auto find = [](core::TObject* obj, const std::string& path,
                 core::TObject*& holder) -> const core::PropInfo* {
    // For a dotted path the holder is the sub-object named before the dot, such as the Frame of a
    // view.
    holder = obj;
    const size_t dot = path.find('.');
    if (dot != std::string::npos) {
      const core::PropInfo* sub = obj->ClassType()->FindProperty(path.substr(0, dot));
      // The first part must be a property that holds an object; otherwise there is nothing to look
      // in.
      if (!sub || !sub->object) return nullptr;
      holder = sub->Object(obj);
      return holder ? holder->ClassType()->FindProperty(path.substr(dot + 1)) : nullptr;
    }
    return obj->ClassType()->FindProperty(path);
  };
  auto changed = [](const core::PropInfo* p, const core::Variant& v) -> core::Variant {
    // Produces a value that differs from the current one: floats +2.5, booleans negated, strings
    // with "z" added, enumerations switched between 0 and 1, other kinds +3.
    switch (p->kind) {
      case core::PropKind::Float:
        return core::Variant(v.ToDouble() + 2.5);
      case core::PropKind::Boolean:
        return core::Variant(!v.ToBool());
      case core::PropKind::String:
        return core::Variant(v.ToString() + "z");
      case core::PropKind::Enumeration:
        return core::Variant(static_cast<int32_t>(v.ToInt64() == 0 ? 1 : 0));
      default:
        return core::Variant(static_cast<int32_t>(v.ToInt64() + 3));
    }
  };
  TqdrReport r;
  auto* page = new TqdrReportPage(&r);
  auto* band = new TqdrMasterData(page);
  TqdrXMLSerializer s(&r);
  int checked = 0;
  for (const char* className :
       {"TqdrMasterData", "TqdrMemoView", "TqdrSysMemoView", "TqdrShapeView", "TqdrLineView",
        "TqdrPictureView"}) {
    const core::ClassInfo* info = core::FindClass(className);
    ASSERT_NE(info, nullptr) << className;
    for (const std::string& path : paths) {
      // A new pair for each path, so the record differs from base in that one property alone.
      auto* base = static_cast<TqdrComponent*>(info->Create(band));
      auto* obj = static_cast<TqdrComponent*>(info->Create(band));
      // With ParentFont on, the font attributes leave the record (see
      // CompactRecordsKeepTheirBytes), so both objects turn it off.
      obj->SetParentFont(false);
      base->SetParentFont(false);
      core::TObject* holder = nullptr;
      const core::PropInfo* p = find(obj, path, holder);
      // Paths a class does not publish or cannot set are skipped.
      if (!p || !p->set) continue;
      SCOPED_TRACE(std::string(className) + " " + path);
      const core::Variant value = changed(p, p->Get(holder));
      p->Set(holder, value);
      const std::string record = obj->Diff(base);
      EXPECT_NE(record.find(" " + path + "=\""), std::string::npos) << record;
      std::string references;
      std::unique_ptr<TqdrComponent> prototype(
          s.ReadPrototype(s.WriteComponentText(base), references));
      const std::unique_ptr<TqdrCopyPlan> plan = s.PlanCopy(prototype.get());
      auto* copy = s.CopyComponent(band, prototype.get(), references, record, plan.get());
      core::TObject* copyHolder = nullptr;
      const core::PropInfo* copied = find(copy, path, copyHolder);
      ASSERT_NE(copied, nullptr);
      // Compared as text so that numbers and enumerations match whatever their stored type.
      EXPECT_EQ(copied->Get(copyHolder).ToString(), p->Get(holder).ToString());
      ++checked;
    }
  }
  // A lower count means many class and path pairs were skipped without a test.
  EXPECT_GT(checked, 80);
  EXPECT_TRUE(s.Errors().empty()) << s.Errors().front();
}

TEST(Options, DefaultsAndSilentMode) {
  TqdrReport r;
  EXPECT_TRUE(r.EngineOptions()->ConvertNulls());
  EXPECT_EQ(r.EngineOptions()->MaxMemSize(), 10);
  EXPECT_EQ(r.PreviewOptions()->Buttons(), 4095u);
  EXPECT_EQ(r.PrintOptions()->Printer(), "预设");
  // The boolean setter maps to simSilent, and simReThrow reads back as not silent.
  r.EngineOptions()->SetSilentMode(true);
  EXPECT_EQ(r.EngineOptions()->NewSilentMode(), TqdrSilentMode::simSilent);
  r.EngineOptions()->SetNewSilentMode(TqdrSilentMode::simReThrow);
  EXPECT_FALSE(r.EngineOptions()->SilentMode());
  // Under simReThrow an error message is thrown.
  EXPECT_THROW(r.ShowErrorMessage("boom"), core::Error);
  r.EngineOptions()->SetNewSilentMode(TqdrSilentMode::simMessageBoxes);
  MessageBoxes().Recorded.clear();
  // Under simMessageBoxes it is recorded with the "错误: " prefix.
  r.ShowErrorMessage("boom");
  EXPECT_EQ(MessageBoxes().Recorded, (std::vector<std::string>{"错误: boom"}));
  r.PreviewOptions()->SetModal(false);
  r.EngineOptions()->SetMaxMemSize(77);
  r.EngineOptions()->SetDoublePass(true);
  // Clear keeps preview and memory options but resets DoublePass.
  r.Clear();
  EXPECT_FALSE(r.PreviewOptions()->Modal());
  EXPECT_EQ(r.EngineOptions()->MaxMemSize(), 77);
  EXPECT_FALSE(r.EngineOptions()->DoublePass());
  r.AddError("b");
  r.AddError("a");
  r.AddError("B");
  // ErrorsText sorts the errors and keeps "b" once: "B" counts as the same entry.
  EXPECT_EQ(r.ErrorsText(), "a\r\nb");
}

TEST(Options, ProgressProtocol) {
  TqdrReport r;
  int calls = 0;
  r.OnProgress = [&](TqdrReport*, int, int) { ++calls; };
  r.Progress(pkPrinting, 1);
  EXPECT_EQ(calls, 1);
  // With UseThreadSafe on, Progress no longer calls OnProgress.
  r.EngineOptions()->SetUseThreadSafe(true);
  r.Progress(pkPrinting, 2);
  EXPECT_EQ(calls, 1);
}

TEST(Resources, LookupStoreAddLines) {
  TqdrResources res;
  EXPECT_EQ(res.Lookup("prDupl"), "Duplicate name");
  EXPECT_EQ(res.Lookup("clErrors"), "发生下列的错误:");
  // An unknown key comes back as itself.
  EXPECT_EQ(res.Lookup("noSuchKey"), "noSuchKey");
  EXPECT_EQ(res.Lookup(101), "打印");
  int before = res.Count();
  // A later line wins for the same key, which is looked up without letter case. The lines with an
  // empty key or an empty value are not added, so only k1 counts.
  res.AddLines("k1=one\r\nk1=two\n=x\ny=\n");
  EXPECT_EQ(res.Lookup("K1"), "two");
  EXPECT_EQ(res.Count(), before + 1);
  EXPECT_EQ(res.Lookup("y"), "y");
}

TEST(Reflection, ReportClassesDescribeThemselves) {
  RegisterReportClasses();
  // Class and property lookups ignore letter case and return the same PropInfo entry.
  const core::ClassInfo* memo = core::FindClass("tqdrmemoview");
  ASSERT_NE(memo, nullptr);
  const core::PropInfo* gap = memo->FindProperty("gapx");
  ASSERT_NE(gap, nullptr);
  EXPECT_EQ(gap->kind, core::PropKind::Float);
  const core::PropInfo* halign = memo->FindProperty("HAlign");
  EXPECT_EQ(halign->enumType->members[2], "haCenter");
  EXPECT_EQ(memo->FindProperty("DataField")->kind, core::PropKind::String);
  EXPECT_EQ(memo->FindProperty("DataField"),
            core::FindClass("TqdrMemoView")->FindProperty("datafield"));
  EXPECT_EQ(core::FindClass("TqdrDataSet"), nullptr);  // not creatable from templates
  EXPECT_EQ(core::FindClass("TqdrReport")->FindProperty("Datasets")->kind,
            core::PropKind::Collection);
}

}  // namespace
}  // namespace report

namespace report {
namespace {

// Prepared pages rebuild each object as a copy of a prototype read once,
// plus the record's differences: the copy must be what reading the whole
// text gives, for every class and property the templates hold.
TEST(Serializer, CopyComponentMatchesReadingTheText) {
  // The dataset lives outside the report. Adding it to Datasets lets its name resolve for the
  // components.
  TqdrUserDataSet formDataSet;
  formDataSet.SetName("DS1");
  TqdrReport r;
  r.Datasets()->AddDataSet(&formDataSet);
  auto* page = new TqdrReportPage(&r);
  auto* band = new TqdrMasterData(page);
  band->SetName("MasterData1");
  band->SetDataSet(&formDataSet);
  auto* memo = new TqdrMemoView(band);
  memo->SetName("Memo1");
  memo->SetBounds(1.25, 2, 30, 4);
  memo->SetText("a\r\n\xE4\xB8\xAD\r\n");
  // The text form drops a last empty line, so the copy's lines are also compared directly.
  memo->Memo()->Add("");  // a last empty line: the text form drops it
  memo->Font()->SetSize(14);
  memo->Font()->SetName(kSong);
  memo->Frame()->SetTyp(15);
  memo->Frame()->SetWidth(1.5);
  memo->Highlight()->SetCondition("Value > 1");
  memo->SetDataSet(&formDataSet);
  memo->SetHAlign(TqdrHAlign::haCenter);
  auto* picture = new TqdrPictureView(band);
  picture->SetName("Picture1");
  picture->Picture()->SetGraphic("TBitmap", std::string("BM\0\1\2", 5));
  picture->SetStretched(true);
  auto* shape = new TqdrShapeView(band);
  shape->SetName("Shape1");
  shape->SetCurve(3);
  auto* line = new TqdrLineView(band);
  line->SetName("Line1");
  line->SetBounds(0, 5, 100, 0);

  // Owner of the copies: a page outside the report, so names do not collide.
  TqdrReportPage scratch;
  // The expected objects and the copies all go into this band, outside r.
  auto* holder = new TqdrMasterData(&scratch);
  TqdrXMLSerializer s(&r);
  struct Diff {
    const char* name;
    std::string text;
  };
  // The records hold both what Diff writes and forms it never writes. All of them must act as if
  // appended to the full text.
  const std::vector<Diff> diffs = {
      {"none", ""},
      {"geometry and text", " l=\"5,5\" t=\"7\" w=\"40\" h=\"9\" u=\"x&#13;&#10;y\""},
      {"font and flags",
       " Font.Size=\"20\" Font.Style=\"1\" Visible=\"False\" ParentFont=\"True\""},
      {"frame and colour", " Frame.Typ=\"0\" Color=\"255\" HAlign=\"2\" WordWrap=\"False\""},
      // Records not as Diff writes them read as any attribute text does.
      {"out of order, other case, spaces",
       " WordWrap=\"0\" h=\"9\" L = \"3\" font.size=\"11\" Frame.Width=\" 2 \" l=\"4\""},
      {"older GBK text, unknown and damaged values",
       " x=\"\xD6\xD0&#13;&#10;b\" Nonsense=\"1\" Font.Size=\"big\" GapX=\"1,5\" Tag=\"\""},
      {"damaged text", " l=\"2\" u=\"a&#xyz;\" w=\"8\""},
  };
  int compared = 0;
  // Five components by seven records: the 35 checked below.
  for (TqdrComponent* c : std::vector<TqdrComponent*>{band, memo, picture, shape, line}) {
    const std::string text = s.WriteComponentText(c);
    std::string references;
    std::unique_ptr<TqdrComponent> prototype(s.ReadPrototype(text, references));
    ASSERT_NE(prototype, nullptr) << text;
    // The copy worked out once serves every record's copy.
    const std::unique_ptr<TqdrCopyPlan> plan = s.PlanCopy(prototype.get());
    for (const Diff& d : diffs) {
      SCOPED_TRACE(c->Name() + " / " + d.name);
      // Reading the component's text with the record appended is the result the copy must match.
      TqdrComponent* expected = s.ReadComponentText(holder, text + d.text);
      ASSERT_NE(expected, nullptr);
      // Once without a plan (nullptr) and once with it. The failure message shows which, through
      // !!withPlan.
      for (const TqdrCopyPlan* withPlan : std::vector<const TqdrCopyPlan*>{nullptr, plan.get()}) {
        TqdrComponent* copy =
            s.CopyComponent(holder, prototype.get(), references, d.text, withPlan);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(s.WriteComponentText(copy), s.WriteComponentText(expected)) << !!withPlan;
        // The dataset link must resolve through `references`, just as reading by name does.
        EXPECT_EQ(copy->DataSet(), expected->DataSet());
        if (copy->AsMemo()) {
          EXPECT_EQ(copy->AsMemo()->Memo()->Lines(), expected->AsMemo()->Memo()->Lines());
        }
      }
      ++compared;
    }
    // The prototype resolves nothing: a freed dataset cannot leave it dangling.
    EXPECT_EQ(prototype->DataSet(), nullptr);
  }
  EXPECT_EQ(compared, 35);
  EXPECT_EQ(memo->DataSet(), &formDataSet);
  EXPECT_NE(s.WriteComponentText(memo).find("DataSet=\"DS1\""), std::string::npos);
  // Every memo copy made here points at the form's dataset.
  for (TqdrComponent* c : holder->Objects()) {
    if (c->AsMemo()) {
      EXPECT_EQ(c->DataSet(), &formDataSet);
    }
  }
}

// A memo class with one added property of each kind a template stores.
class TaggedMemo : public TqdrMemoView {
  CORE_DECLARE_CLASS()
 public:
  using TqdrMemoView::TqdrMemoView;
  int Weight() const { return weight_; }
  void SetWeight(int v) { weight_ = v; }
  std::string Note() const { return note_; }
  void SetNote(const std::string& v) { note_ = v; }
  double Ratio() const { return ratio_; }
  void SetRatio(double v) { ratio_ = v; }
  bool Urgent() const { return urgent_; }
  void SetUrgent(bool v) { urgent_ = v; }

 private:
  int weight_ = 0;
  std::string note_;
  double ratio_ = 0;
  bool urgent_ = false;
};

// The class entry is built and registered once, on the first call. It inherits from TqdrMemoView,
// so every memo property is in the table as well.
const core::ClassInfo* TaggedMemo::StaticClass() {
  static const core::ClassInfo* info = [] {
    const core::ClassInfo* i =
        core::ClassBuilder<TaggedMemo>("TqdrTestTaggedMemo", TqdrMemoView::StaticClass())
            .Factory(+[](core::TObject* owner) -> core::TObject* {
              // The factory casts the owner to TqdrComponent before building the memo.
              return new TaggedMemo(dynamic_cast<TqdrComponent*>(owner));
            })
            .Integer<&TaggedMemo::Weight, &TaggedMemo::SetWeight>("Weight")
            .Default(0)
            .String<&TaggedMemo::Note, &TaggedMemo::SetNote>("Note")
            .Float<&TaggedMemo::Ratio, &TaggedMemo::SetRatio>("Ratio")
            .Boolean<&TaggedMemo::Urgent, &TaggedMemo::SetUrgent>("Urgent")
            .Default(0)
            .Done();
    core::RegisterClass(i);
    return i;
  }();
  return info;
}

// A property added to a class's table is stored without more code: written
// when it differs from its default, read back, and copied by a copy plan
// exactly as reading the text would set it.
TEST(Serializer, AddedPropertyIsWrittenReadAndCopied) {
  const struct {
    const char* name;
    void (*set)(TaggedMemo&);
    const char* attribute;  // in the written text
    bool (*holds)(const TaggedMemo&);
  } cases[] = {
      {"integer", [](TaggedMemo& m) { m.SetWeight(7); }, " Weight=\"7\"",
       [](const TaggedMemo& m) { return m.Weight() == 7; }},
      {"string", [](TaggedMemo& m) { m.SetNote("urgent care"); }, " Note=\"urgent care\"",
       [](const TaggedMemo& m) { return m.Note() == "urgent care"; }},
      {"float", [](TaggedMemo& m) { m.SetRatio(0.25); }, " Ratio=\"0.25\"",
       [](const TaggedMemo& m) { return m.Ratio() == 0.25; }},
      {"boolean", [](TaggedMemo& m) { m.SetUrgent(true); }, " Urgent=\"True\"",
       [](const TaggedMemo& m) { return m.Urgent(); }},
  };
  TqdrReport r;
  auto* page = new TqdrReportPage(&r);
  auto* band = new TqdrMasterData(page);
  TqdrReportPage scratch;
  auto* holder = new TqdrMasterData(&scratch);
  TqdrXMLSerializer s(&r);
  // A memo with nothing set: none of the added attributes may show in its text.
  auto* plain = new TaggedMemo(band);
  plain->SetName("Plain");
  const std::string plainText = s.WriteComponentText(plain);
  EXPECT_EQ(plainText.find("Weight="), std::string::npos) << "at its default";
  EXPECT_EQ(plainText.find("Note="), std::string::npos) << "empty";
  EXPECT_EQ(plainText.find("Urgent="), std::string::npos) << "at its default";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* memo = new TaggedMemo(band);
    // Each case needs its own name, because a duplicate name in the same report is refused.
    memo->SetName(std::string("Tagged_") + c.name);
    c.set(*memo);
    const std::string text = s.WriteComponentText(memo);
    EXPECT_NE(text.find(c.attribute), std::string::npos) << text;
    // The dynamic_cast checks that reading by class name used the registered factory.
    auto* read = dynamic_cast<TaggedMemo*>(s.ReadComponentText(holder, text));
    ASSERT_NE(read, nullptr) << text;
    EXPECT_TRUE(c.holds(*read)) << "read back";
    std::string references;
    std::unique_ptr<TqdrComponent> prototype(s.ReadPrototype(text, references));
    ASSERT_NE(prototype, nullptr);
    const std::unique_ptr<TqdrCopyPlan> plan = s.PlanCopy(prototype.get());
    auto* copy =
        dynamic_cast<TaggedMemo*>(s.CopyComponent(holder, prototype.get(), references, "", plan.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(c.holds(*copy)) << "copied";
    // With an empty record the copy must equal what reading the text gives.
    EXPECT_EQ(s.WriteComponentText(copy), s.WriteComponentText(read));
  }
  EXPECT_TRUE(s.Errors().empty()) << s.Errors().front();
}

TEST(Serializer, ReferencesResolveToFormDatasets) {
  // A dataset that lives outside the report, as on the application's form.
  TqdrUserDataSet formDataSet;
  formDataSet.SetName("QDDBBRXX");
  TqdrReport r;
  auto* page = new TqdrReportPage(&r);
  page->SetName("Page1");
  auto* band = new TqdrMasterData(page);
  band->SetName("MasterData1");
  band->SetDataSet(&formDataSet);
  // The band and the report both refer to the form's dataset, which is written by name in DataSet
  // and DataSetName.
  r.SetDataSet(&formDataSet);
  r.Datasets()->AddDataSet(&formDataSet);
  std::string xml = Save(r);
  EXPECT_NE(
      ElementLine(xml, "TqdrMasterData").find("DataSet=\"QDDBBRXX\" DataSetName=\"QDDBBRXX\""),
      std::string::npos);
  TqdrReport copy;
  copy.EngineOptions()->SetNewSilentMode(TqdrSilentMode::simReThrow);
  std::istringstream in(xml);
  copy.LoadFromStream(in);
  // The loaded report finds formDataSet by its name, although it was never added to `copy`.
  EXPECT_EQ(static_cast<TqdrBand*>(copy.FindObject("MasterData1"))->DataSet(), &formDataSet);
  EXPECT_EQ(copy.DataSet(), &formDataSet);
  ASSERT_EQ(copy.Datasets()->Count(), 1);
  EXPECT_EQ(copy.Datasets()->Items(0)->DataSet(), &formDataSet);
  EXPECT_EQ(ElementLine(Save(copy), "TqdrMasterData"), ElementLine(xml, "TqdrMasterData"));
}

TEST(Serializer, FreedDatasetLeavesEveryList) {
  TqdrReport r;
  auto* page = new TqdrReportPage(&r);
  auto* memo = new TqdrMemoView(new TqdrMasterData(page));
  {
    TqdrUserDataSet ds;
    ds.SetName("DS1");
    // UserName follows Name, and a blank user name is refused.
    EXPECT_EQ(ds.UserName(), "DS1");
    ds.SetName("DS2");
    EXPECT_EQ(ds.UserName(), "DS2");
    EXPECT_THROW(ds.SetUserName("  "), core::Error);
    memo->SetDataSet(&ds);
    r.Datasets()->AddDataSet(&ds);
    EXPECT_EQ(memo->DataSetName(), "DS2");
  }
  // Destroying the dataset clears the memo's pointer but keeps its DataSetName, and removes the
  // dataset from the report's list.
  EXPECT_EQ(memo->DataSet(), nullptr);
  EXPECT_EQ(memo->DataSetName(), "DS2");
  EXPECT_EQ(r.Datasets()->Count(), 0);
}

TEST(Styles, ApplyAndReplace) {
  TqdrReport r;
  auto* memo = new TqdrMemoView(new TqdrMasterData(new TqdrReportPage(&r)));
  TqdrStyles styles;
  auto* s = styles.AddItem();
  s->SetName("Red");
  s->SetColor(255);
  s->Font()->SetSize(16);
  s->Frame()->SetTyp(frame_typ::ftAll);
  r.SetStyles(styles);
  // The style name is matched without letter case. Color, font and frame are applied, and the font
  // becomes the memo's own.
  memo->SetStyle("red");
  EXPECT_EQ(memo->Color(), 255);
  EXPECT_EQ(memo->Font()->Size(), 16);
  EXPECT_FALSE(memo->ParentFont());
  EXPECT_EQ(memo->Frame()->Typ(), frame_typ::ftAll);
  // A name that matches no style is stored, but the values applied earlier stay.
  memo->SetStyle("none");
  EXPECT_EQ(memo->Color(), 255);
  EXPECT_EQ(memo->Style(), "none");
  // Replacing the styles clears any name the new set does not contain.
  r.SetStyles(TqdrStyles());
  EXPECT_EQ(memo->Style(), "");
}

TEST(Settings, IniFileKinds) {
  TqdrReport r;
  auto registry = r.GetIniFile();
  // Without an ini file the settings use a registry-style group.
  EXPECT_EQ(registry->group(), "Software/Morvane");
  std::string path = ::testing::TempDir() + "qdr_settings.ini";
  r.SetIniFile(path);
  {
    auto ini = r.GetIniFile();
    // The QSettings object is dropped at the end of this block, and QSettings writes its values
    // when it is destroyed. That lets `again` read them back from the file.
    ini->setValue("Preview/Zoom", 2);
  }
  auto again = r.GetIniFile();
  EXPECT_EQ(again->fileName().toStdString(), path);
  EXPECT_EQ(again->value("Preview/Zoom").toInt(), 2);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace report

namespace report {
namespace {

TEST(Styles, StyleFileRoundTrip) {
  TqdrReport r;
  auto* s = r.Styles()->AddItem();
  s->SetName("Title");
  s->SetColor(16711680);
  std::stringstream file;
  r.SaveStyles(file, "Mine");
  EXPECT_NE(file.str().find("<style Name=\"Mine\">\r\n  <item Name=\"Title\" Color=\"16711680\" "),
            std::string::npos)
      << file.str();
  TqdrReport other;
  auto* memo = new TqdrMemoView(new TqdrMasterData(new TqdrReportPage(&other)));
  memo->SetStyle("Gone");
  // Loading replaces the styles. The memo's style "Gone" is not in the file, so its name is
  // cleared.
  other.LoadStyles(file);
  ASSERT_EQ(other.Styles()->Count(), 1);
  EXPECT_EQ(other.Styles()->Items(0)->Color(), 16711680);
  EXPECT_EQ(memo->Style(), "");
}

TEST(Serializer, ComponentTextRoundTrip) {
  TqdrReport r;
  auto* band = new TqdrMasterData(new TqdrReportPage(&r));
  auto* memo = new TqdrMemoView(band);
  memo->SetName("Memo1");
  memo->SetBounds(1, 2, 3, 4);
  memo->SetText("x");
  TqdrXMLSerializer s(&r);
  std::string text = s.WriteComponentText(memo);
  // The component text is one element without "<" or "/>".
  EXPECT_EQ(text,
            "TqdrMemoView Name=\"Memo1\" Left=\"1\" Top=\"2\" Width=\"3\" Height=\"4\" Text=\"x\"");
  // The original is renamed so that reading the text back as "Memo1" does not collide with it.
  memo->SetName("Old");
  TqdrComponent* copy = s.ReadComponentText(band, text);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Name(), "Memo1");
  EXPECT_EQ(static_cast<TqdrMemoView*>(copy)->Text(), "x");
  EXPECT_EQ(copy->Parent(), band);
  // An unknown class gives nullptr and adds exactly one error.
  EXPECT_EQ(s.ReadComponentText(band, "TqdrNoSuch a=\"1\""), nullptr);
  EXPECT_EQ(s.Errors().size(), 1u);
}

}  // namespace
}  // namespace report

namespace report {
namespace {

TEST(ReportObject, FilesVersionAndComponentText) {
  TqdrReport r;
  r.SetVersion("9.9");
  // The version is fixed, so SetVersion has no effect.
  EXPECT_EQ(r.Version(), "3.23.9");
  new TqdrReportPage(&r);
  // A failed load returns false and leaves the report empty: the page added before is gone. With
  // the second argument true it throws instead.
  EXPECT_FALSE(r.LoadFromFile("/nonexistent/x.qr3"));
  EXPECT_TRUE(r.Objects().empty());
  EXPECT_THROW(r.LoadFromFile("/nonexistent/x.qr3", true), core::Error);
  auto* page = new TqdrReportPage(&r);
  page->SetName("Page1");
  auto* memo = new TqdrMemoView(new TqdrMasterData(page));
  memo->SetText("Page of [totalpages]");
  memo->SetTotalPages(7);
  // [totalpages] is replaced by the count set with SetTotalPages, unless expressions are off.
  EXPECT_EQ(memo->GetComponentText(), "Page of 7");
  memo->SetAllowExpressions(false);
  EXPECT_EQ(memo->GetComponentText(), "Page of [totalpages]");
  std::string path = ::testing::TempDir() + "qdr_roundtrip.qr3";
  r.SaveToFile(path);
  TqdrReport back;
  EXPECT_TRUE(back.LoadFromFile(path));
  EXPECT_EQ(back.FileName(), path);
  ASSERT_NE(back.FindObject("Page1"), nullptr);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace report

namespace report {
namespace {

TEST(Options, ConnectionNameAsksTheApplication) {
  TqdrReport r;
  std::vector<std::string> got;
  r.OnConnection = [&](const std::string& s) { got.push_back(s); };
  // The lookup answers only the Connections key: "main" gives a string and any other name gives an
  // empty one.
  r.ReadMachineSetting = [](const std::string& key,
                            const std::string& name) -> std::optional<std::string> {
    if (key != "\\Software\\Morvane\\Connections") return std::nullopt;
    return name == "main" ? std::string("DSN=his") : std::string();
  };
  r.ReportOptions()->SetConnectionName("main");
  r.ReportOptions()->SetConnectionName("other");
  r.ReportOptions()->SetConnectionName("");
  // Three names are set but OnConnection is called twice: once with the string found for "main"
  // and once with an empty string.
  EXPECT_EQ(got, (std::vector<std::string>{"DSN=his", ""}));
}

}  // namespace
}  // namespace report
