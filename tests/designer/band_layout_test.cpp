// Bands in the workspace: a vertical band placed in a cross layout from the
// band editor (the cells it takes listed, the preview repeating them across
// the page), band labels that leave the objects readable, and a drag that
// snaps only the axis the mouse moved along.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QTest>

#include "designer/band_editor.h"
#include "designer/design_document.h"
#include "designer/design_edits.h"
#include "designer/design_workspace.h"
#include "designer/designer_form.h"
#include "engine/preview_pages.h"
#include "engine/report_runtime.h"
#include "report/band.h"
#include "report/options.h"
#include "report/page.h"
#include "report/report.h"
#include "report/view.h"
#include "survey_template.h"

namespace designer {
namespace {

report::TqdrMemoView* AddMemo(report::TqdrBand* band, const char* name, double left, double top,
                              double width, const char* text) {
  auto* memo = new report::TqdrMemoView(band);
  memo->SetName(name);
  memo->SetBounds(left, top, width, 20);
  memo->SetText(text);
  return memo;
}

// Page1 with an empty MasterData1 of that height at the top.
report::TqdrBand* AddBandPage(report::TqdrReport& rep, double height) {
  auto* page = new report::TqdrReportPage(&rep);
  page->SetName("Page1");
  auto* band = new report::TqdrMasterData(page);
  band->SetName("MasterData1");
  band->SetBounds(0, 0, 700, height);
  return band;
}

QPoint CentreOf(TqdrDesignWorkspace* w, report::TqdrComponent* c) {
  double x = c->Width() / 2, y = c->Height() / 2;
  for (report::TqdrComponent* p = c; p && !p->AsPage(); p = p->Parent()) {
    x += p->Left();
    y += p->Top();
  }
  return w->ToDevice(x, y).toPoint();
}

// A title band with a caption and a cell; MasterData2 (three rows) is made
// vertical over the cell in the band editor, and the preview prints the
// cell once per row, left to right.
TEST(BandLayout, VerticalBandPlacedInACrossLayout) {
  report::TqdrReport rep;
  rep.PreviewOptions()->SetModal(false);
  auto* page = new report::TqdrReportPage(&rep);
  page->SetName("Page1");
  auto* title = new report::TqdrReportTitle(page);
  title->SetName("ReportTitle1");
  title->SetBounds(0, 0, 700, 30);
  AddMemo(title, "Caption", 0, 5, 150, "行");
  AddMemo(title, "Cell", 200, 5, 60, "[Line]");
  auto* cross = new report::TqdrMasterData(page);
  cross->SetName("MasterData2");
  cross->SetBounds(0, 60, 700, 30);
  cross->SetRowCount(3);
  TqdrDesignerForm form(rep, "");
  std::vector<std::string> errors;
  form.ShowError = [&errors](const std::string& e) { errors.push_back(e); };
  QString cells;
  form.AskBand = [&](TqdrBandEditor& editor) {
    editor.Vertical()->setChecked(true);
    editor.Left()->setValue(195 / editor.PixelsPerUnit());
    editor.Width()->setValue(70 / editor.PixelsPerUnit());
    cells = editor.Cells()->text();
    designer_test::SaveShot(&editor, "band_editor_vertical");
    return true;
  };
  form.EditBand(cross);
  EXPECT_EQ(cells, "ReportTitle1.Cell") << "the caption lies outside it";
  EXPECT_EQ(form.Document().StepCount(), 1u);
  auto* band = rep.FindObject("MasterData2")->AsBand();
  EXPECT_TRUE(band->Vertical());
  EXPECT_NEAR(band->Left(), 195, 0.2);  // shown to 0.01 of a centimetre
  EXPECT_NEAR(band->Width(), 70, 0.2);
  EXPECT_NE(BandLabel(*band).find("↔"), std::string::npos);
  // Its strip runs down the page at its place.
  const QRectF strip = form.Workspace()->BandStripRect(band);
  EXPECT_NEAR(strip.left(), form.Workspace()->ToDevice(195, 0).x(), 0.5);
  EXPECT_GT(strip.height(), strip.width());
  designer_test::SaveShot(&form, "cross_layout_designed");

  form.Preview();
  ASSERT_TRUE(errors.empty()) << errors.front();
  ASSERT_NE(form.PreviewReport(), nullptr);
  std::vector<std::pair<double, std::string>> printed;
  for (report::TqdrComponent* c :
       engine::PreparedPages(*form.PreviewReport())->PageAt(0)->AllObjects())
    if (auto* m = c->AsMemo()) printed.emplace_back(m->AbsLeft(), m->Text());
  std::sort(printed.begin(), printed.end());
  std::vector<std::string> texts;
  for (const auto& p : printed) texts.push_back(p.second);
  EXPECT_EQ(texts, (std::vector<std::string>{"行", "1", "2", "3"}));
}

// Labels take a corner no object covers; with every corner covered, the
// top-left. A label is drawn over the objects, so it stays readable.
TEST(BandLayout, LabelsLeaveTheObjectsReadable) {
  report::TqdrReport rep;
  report::TqdrBand* band = AddBandPage(rep, 80);
  TqdrDesignerForm form(rep, "");
  TqdrDesignWorkspace* w = form.Workspace();
  const struct {
    const char* name;
    double left, top;
    const char* corner;  // where the label goes once the memo is there
  } memos[] = {{"TopLeft", 0, 0, "top-right"},
               {"TopRight", 600, 0, "bottom-right"},
               {"BottomRight", 600, 60, "bottom-left"},
               {"BottomLeft", 0, 60, "top-left"}};
  for (const auto& m : memos) {
    form.Document().Change("add", [&] { AddMemo(band, m.name, m.left, m.top, 100, "文字"); });
    band = rep.FindObject("MasterData1")->AsBand();
    const QRectF label = w->BandLabelRect(band), strip = w->BandStripRect(band);
    const bool top = std::abs(label.top() - strip.top()) < 0.5;
    const bool left = std::abs(label.left() - strip.left()) < 0.5;
    const std::string corner = std::string(top ? "top" : "bottom") + (left ? "-left" : "-right");
    EXPECT_EQ(corner, m.corner) << m.name;
  }
  // Three corners free of objects: the label misses the memo at the top-left.
  form.Document().Undo();
  form.Document().Undo();
  form.Document().Undo();
  band = rep.FindObject("MasterData1")->AsBand();
  double x = band->Left(), y = band->Top();
  const QRectF memo(w->ToDevice(x, y), w->ToDevice(x + 100, y + 20));
  EXPECT_FALSE(w->BandLabelRect(band).intersects(memo));
}

// A memo off the grid dragged sideways keeps its top; its left snaps. A
// drag down as well snaps the top too.
TEST(BandLayout, DragSnapsTheAxisMoved) {
  report::TqdrReport rep;
  report::TqdrBand* band = AddBandPage(rep, 200);
  AddMemo(band, "Memo1", 13.3, 7.3, 100, "x");
  TqdrDesignerForm form(rep, "");
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TqdrDesignWorkspace* w = form.Workspace();
  const double grid = GridStep(w->Units());
  const struct {
    QPoint by;
    bool topSnaps;
  } drags[] = {{QPoint(60, 1), false}, {QPoint(0, 60), true}};
  for (const auto& d : drags) {
    report::TqdrComponent* memo = rep.FindObject("Memo1");
    form.Document().Select({memo});
    const double left = memo->Left(), top = memo->Top();
    const QPoint from = CentreOf(w, memo);
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    QTest::mouseMove(w, from + d.by / 2);
    QTest::mouseMove(w, from + d.by);
    QTest::mouseRelease(w, Qt::LeftButton, {}, from + d.by);
    memo = rep.FindObject("Memo1");
    const double dx = d.by.x() / w->Zoom(), dy = d.by.y() / w->Zoom();
    if (d.by.x() != 0)
      EXPECT_NEAR(memo->Left(), std::round((left + dx) / grid) * grid, 1e-6);
    else
      EXPECT_NEAR(memo->Left(), left, 1e-6) << "the left stays";
    if (d.topSnaps)
      EXPECT_NEAR(memo->Top(), std::round((top + dy) / grid) * grid, 1e-6);
    else
      EXPECT_NEAR(memo->Top(), top, 1e-6) << "a sideways drag keeps the top";
  }
}

}  // namespace
}  // namespace designer
