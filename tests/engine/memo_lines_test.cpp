// Laid-out lines kept with a memo: whatever changes after the first layout,
// what is drawn is what a fresh layout of the final state draws, on our PDF
// writer (content streams compared byte for byte) and on an offscreen image.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/pdf_export.h"
#include "engine/pdf_paint_device.h"
#include "engine/preview_pages.h"
#include "report/band.h"
#include "report/font.h"
#include "report/font_substitutions.h"
#include "report/frame.h"
#include "report/page.h"
#include "report/report.h"
#include "report/view.h"
#include "template_builder.h"

namespace engine {
namespace {

using report::TqdrMemoView;

constexpr double kScale = 600.0 / 96.0;

// The content stream of one page of our PDF writer drawn by `draw` at 600 dpi.
std::string PdfContent(const std::function<void(QPainter&)>& draw) {
  TqdrPdfDocument doc;
  TqdrPdfPaintDevice device(doc, 600);
  std::vector<TqdrPdfGlyphUse> uses;
  device.CollectGlyphUses(&uses);
  device.BeginPage();
  QPainter painter(&device);
  draw(painter);
  painter.end();
  return device.TakePage();
}

QImage Pixels(const std::function<void(QPainter&)>& draw) {
  QImage image(260, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  draw(painter);
  return image;
}

struct Drawn {
  std::string pdf;
  QImage image;
};

Drawn Draw(TqdrMemoView& memo) {
  return {PdfContent([&](QPainter& p) { memo.Draw(p, kScale, kScale, 0, 0); }),
          Pixels([&](QPainter& p) { memo.Draw(p, 1, 1, 0, 0); })};
}

// A memo in a band, laid out as the engine and the store leave it: a
// two-line Chinese and Latin text in a 9-point Ming face.
struct MemoOnBand {
  MemoOnBand() {
    band.SetBounds(10, 20, 240, 160);
    memo = new TqdrMemoView(&band);
    memo->SetName("Memo1");
    memo->SetBounds(12.3, 17.6, 150, 60);
    memo->Font()->SetName("AR PL UMing CN");
    memo->Font()->SetSize(9);
    // Chinese breaks between any two characters: a few pixels of width less
    // move the breaks.
    memo->SetText(
        "患者姓名张三性别女年龄三十五岁出院科室内科病房 ward\r\n第 [TOTALPAGES#] 页\r\n"
        "third line");
    memo->SetTotalPages(3);
  }
  report::TqdrMasterData band;
  TqdrMemoView* memo;
};

TEST(MemoLinesTest, ChangesAfterTheFirstLayoutDrawLikeAFreshLayout) {
  report::InstallFontSubstitutions();
  struct Case {
    const char* name;
    std::function<void(TqdrMemoView&)> change;
    std::function<void(TqdrMemoView&)> setup = nullptr;  // before the first layout
  };
  const Case cases[] = {
      // What a script's OnBeforePrint does.
      {"text set", [](TqdrMemoView& m) { m.SetText("出院病人调查表 set by the script"); }},
      {"line added", [](TqdrMemoView& m) { m.Memo()->Add("另一行 another line"); }},
      {"font size", [](TqdrMemoView& m) { m.Font()->SetSize(12); }},
      {"font face", [](TqdrMemoView& m) { m.Font()->SetName("DejaVu Sans"); }},
      {"font style", [](TqdrMemoView& m) { m.Font()->SetStyle(report::font_style::fsBold); }},
      {"font colour", [](TqdrMemoView& m) { m.Font()->SetColor(report::clRed); }},
      {"width by stretching", [](TqdrMemoView& m) { m.SetWidth(90); }},
      {"shift by a fraction", [](TqdrMemoView& m) { m.SetLeft(12.8); }},
      {"height of a turned memo", [](TqdrMemoView& m) { m.SetHeight(110); },
       [](TqdrMemoView& m) {
         m.SetRotation(90);
         m.SetHeight(150);
       }},
      {"word wrap off", [](TqdrMemoView& m) { m.SetWordWrap(false); }},
      {"rotation", [](TqdrMemoView& m) { m.SetRotation(270); }},
      {"gap", [](TqdrMemoView& m) { m.SetGapX(9); }},
      {"frame width",
       [](TqdrMemoView& m) {
         m.Frame()->SetTyp(report::frame_typ::ftAll);
         m.Frame()->SetWidth(6);
       }},
      {"line spacing", [](TqdrMemoView& m) { m.SetLineSpacing(7); }},
      {"character spacing", [](TqdrMemoView& m) { m.SetCharSpacing(1.5); }},
      {"paragraph gap", [](TqdrMemoView& m) { m.SetParagraphGap(20); }},
      {"tags allowed", [](TqdrMemoView& m) { m.SetAllowHTMLTags(true); },
       [](TqdrMemoView& m) { m.SetText("<b>粗体</b> normal <font color=red>红</font>"); }},
      {"highlight active",
       [](TqdrMemoView& m) {
         m.Highlight()->Font()->SetSize(11);
         m.Highlight()->SetActive(true);
       }},
      {"page count at drawing", [](TqdrMemoView& m) { m.SetTotalPages(12); }},
      {"split across pages",
       [](TqdrMemoView& m) {
         m.PrepareSplit();
         m.TakeFittingPart();
       }},
      {"auto width", [](TqdrMemoView& m) { m.SetAutoWidth(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoOnBand kept;
    if (c.setup) c.setup(*kept.memo);
    kept.memo->CalcHeight();  // laid out while preparing
    const Drawn before = Draw(*kept.memo);
    EXPECT_EQ(before.pdf, Draw(*kept.memo).pdf) << "drawn again from the kept lines";
    c.change(*kept.memo);
    const Drawn after = Draw(*kept.memo);

    MemoOnBand fresh;
    if (c.setup) c.setup(*fresh.memo);
    c.change(*fresh.memo);
    const Drawn expected = Draw(*fresh.memo);
    EXPECT_NE(before.pdf, expected.pdf) << "the change shows";
    EXPECT_EQ(expected.pdf, after.pdf);
    EXPECT_TRUE(expected.image == after.image);
    // And once more from what the changed state kept.
    EXPECT_EQ(expected.pdf, Draw(*kept.memo).pdf);
  }
}

// A report prepared by the band engine and drawn from the store: the labels
// are laid out by one copy of their prototype and drawn by every page; text
// set by a script, a stretched memo, a memo split across pages and the page
// count draw on every page as on a page built from a freshly loaded store.
class StoredMemoLinesTest : public testing::Test {
 protected:
  StoredMemoLinesTest() : pages_(&report_), engine_(report_, pages_) {
    report::InstallFontSubstitutions();
    page_ = enginetest::AddPage(report_, "Page1");
    page_->SetPaperHeight(120);
    band_ =
        enginetest::AddBand<report::TqdrMasterData>(report_, page_, "MasterData1", 0, 10, 700, 60);
    band_->SetRowCount(3);
    band_->SetStretched(true);
    band_->SetAllowSplit(true);
    Memo("Label", "患者姓名 Patient", 0, 0, 120, 20);
    Memo("Row", "第 [Line] 行", 130, 0, 100, 20);
    Memo("Count", "第 [Page#] 页 共 [TOTALPAGES#] 页", 240, 0, 100, 20);
    auto* scripted = Memo("Scripted", "template", 350, 0, 150, 20);
    scripted->SetOnBeforePrint("Before");
    std::string lines;
    for (int i = 1; i <= 24; ++i)
      lines += (i > 1 ? "\r\n" : "") + ("第 " + std::to_string(i) + " 行 line");
    Memo("Tall", lines, 0, 24, 200, 20)->SetStretchMode(report::TqdrStretchMode::smActualHeight);
    report_.ScriptText()->SetLines({"procedure Before(Sender: TqdrMemoView);",
                                    "begin Sender.Text := 'row ' + IntToStr(<Line>) + ' 出院' end;",
                                    "begin end."});
  }
  TqdrMemoView* Memo(const char* name, const std::string& text, double left, double top,
                     double width, double height) {
    auto* m = enginetest::AddMemo(report_, band_, name, text, left, top, width, height);
    m->Font()->SetName("AR PL UMing CN");
    m->Font()->SetSize(9);
    return m;
  }
  static std::string DrawPage(report::TqdrPage* page, int index, int count) {
    return PdfContent([&](QPainter& p) {
      TqdrPreviewPages::DrawPage(page, index, count, p, kScale, kScale, 0, 0, true);
    });
  }

  report::TqdrReport report_;
  TqdrPreviewPages pages_;
  TqdrEngine engine_;
  report::TqdrReportPage* page_;
  report::TqdrMasterData* band_;
};

TEST_F(StoredMemoLinesTest, PagesDrawAsFromAFreshStore) {
  ASSERT_TRUE(report_.PrepareScript() && engine_.BuildPages()) << report_.ErrorsText();
  const int count = pages_.PageCount();
  ASSERT_GE(count, 2) << "the tall memo splits over pages";
  std::stringstream saved;
  pages_.SaveToStream(saved);

  // Every page built and drawn in order (copies share their prototypes'
  // lines), then each page of the preview's cache drawn twice.
  std::vector<std::string> inOrder;
  for (int i = 0; i < count; ++i) inOrder.push_back(DrawPage(pages_.OwnPage(i).get(), i, count));
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    EXPECT_EQ(inOrder[i], DrawPage(pages_.PageAt(i), i, count));
    EXPECT_EQ(inOrder[i], DrawPage(pages_.PageAt(i), i, count));
    // The reference: the page alone, from a store that drew nothing yet.
    TqdrPreviewPages fresh(&report_);
    std::stringstream in(saved.str());
    fresh.LoadFromStream(in);
    EXPECT_EQ(DrawPage(fresh.OwnPage(i).get(), i, count), inOrder[i]);
  }

  // Through the PDF writer's workers: the same file as from a fresh store.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto exportTo = [&](TqdrPreviewPages& store, const char* name) {
    const std::string file = dir.filePath(name).toStdString();
    TqdrPdfExport pdf;
    pdf.SetFileName(file);
    EXPECT_TRUE(store.ExportTo(pdf));
    std::ifstream f(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  const std::string used = exportTo(pages_, "used.pdf");
  TqdrPreviewPages fresh(&report_);
  std::stringstream in(saved.str());
  fresh.LoadFromStream(in);
  EXPECT_FALSE(used.empty());
  EXPECT_EQ(exportTo(fresh, "fresh.pdf"), used);
  // What the script and the page number put in went out.
  const std::string text = dir.filePath("used.txt").toStdString();
  ASSERT_EQ(
      std::system(("pdftotext " + dir.filePath("used.pdf").toStdString() + " " + text).c_str()), 0);
  std::ifstream t(text);
  const std::string words(std::istreambuf_iterator<char>(t), {});
  EXPECT_NE(words.find("row 2 出院"), std::string::npos) << words;
  EXPECT_NE(words.find("第 1 页 共 " + std::to_string(count) + " 页"), std::string::npos) << words;
  EXPECT_NE(words.find("第 2 页 共"), std::string::npos) << words;
}

}  // namespace
}  // namespace engine
