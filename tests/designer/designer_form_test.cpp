// The designer window driven as a person would, with QTest on the offscreen
// platform, on the survey template: bands and memos inserted, text typed,
// objects moved by keys and mouse, font and frame changed in the inspector,
// several objects changed at once, everything undone back to the original
// bytes and redone, saved and reloaded; copy and paste between two designers;
// the question on closing.
#include "designer/designer_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "designer/design_datasets.h"
#include "designer/design_document.h"
#include "designer/design_edits.h"
#include "designer/design_guides.h"
#include "designer/design_ruler.h"
#include "designer/design_workspace.h"
#include "designer/designer_texts.h"
#include "designer/property_panel.h"
#include "designer/script_editor.h"
#include "designer_fixture.h"
#include "report/band.h"
#include "report/dataset.h"
#include "report/font.h"
#include "report/frame.h"
#include "report/page.h"
#include "report/persistent.h"
#include "report/report.h"
#include "report/types.h"
#include "report/view.h"
#include "survey_template.h"

namespace designer {
namespace {

using report::TqdrComponent;

using designer_test::kSurveyTemplate;
using designer_test::ReadFile;

TEST(DesignerForm, EditSessionUndoneToOriginalBytesRedoneSavedAndReloaded) {
  Designer d;
  const std::string original = d.Doc().Snapshot();
  std::vector<std::string> states;
  auto step = [&](const char* what) {
    d.Settle();
    const std::string now = d.Doc().Snapshot();
    EXPECT_TRUE(states.empty() ? now != original : now != states.back()) << what;
    states.push_back(now);
  };

  // A page header band, then a memo in it (the selected band) with typed text.
  d.form->InsertBand("TqdrPageHeader");
  step("band");
  ASSERT_NE(d.Find("PageHeader1"), nullptr);
  EXPECT_NEAR(d.Find("MasterData1")->Top(), 18.89765 + d.Find("PageHeader1")->Height(), 1e-6);
  d.Trigger("ins_TqdrMemoView");
  step("memo");
  TqdrComponent* memo = d.Find("Memo8");
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Parent(), d.Find("PageHeader1"));
  EXPECT_EQ(d.Doc().SelectedNames(), std::vector<std::string>{"Memo8"});
  d.Type("Memo", "[QDDBBRXX.\"XM0000\"]");
  step("text");
  EXPECT_EQ(d.Find("Memo8")->AsMemo()->Text(), "[QDDBBRXX.\"XM0000\"]");

  // Keys: a grid step right, one pixel down with Shift, a grid step wider with Ctrl.
  const double left = d.Find("Memo8")->Left(), top = d.Find("Memo8")->Top();
  const double width = d.Find("Memo8")->Width();
  const double grid = GridStep(d.Workspace()->Units());
  d.Workspace()->setFocus();
  QTest::keyClick(d.Workspace(), Qt::Key_Right);
  step("right");
  QTest::keyClick(d.Workspace(), Qt::Key_Down, Qt::ShiftModifier);
  step("down");
  QTest::keyClick(d.Workspace(), Qt::Key_Right, Qt::ControlModifier);
  step("wider");
  EXPECT_NEAR(d.Find("Memo8")->Left(), left + grid, 1e-6);
  EXPECT_NEAR(d.Find("Memo8")->Top(), top + 1, 1e-6);
  EXPECT_NEAR(d.Find("Memo8")->Width(), width + grid, 1e-6);

  // The mouse: the caption dragged about 2 cm to the right, snapped to the grid.
  d.Click("Memo_HospitalName");
  const QPoint from = d.Centre("Memo_HospitalName");
  const double captionLeft = d.Find("Memo_HospitalName")->Left();
  QTest::mousePress(d.Workspace(), Qt::LeftButton, {}, from);
  QTest::mouseMove(d.Workspace(), from + QPoint(40, 0));
  QTest::mouseMove(d.Workspace(), from + QPoint(76, 0));
  QTest::mouseRelease(d.Workspace(), Qt::LeftButton, {}, from + QPoint(76, 0));
  step("drag");
  const double moved = d.Find("Memo_HospitalName")->Left();
  EXPECT_NEAR(moved, std::round((captionLeft + 76) / grid) * grid, 1e-6);

  // Font and frame through the inspector.
  d.Type("Font.Name", "Tahoma");
  step("font");
  EXPECT_EQ(d.Find("Memo_HospitalName")->Font()->Name(), "Tahoma");
  d.Inspector()->Refresh();
  auto* bottom = qobject_cast<QCheckBox*>(d.Inspector()->Editor("Frame.Typ.ftBottom"));
  ASSERT_NE(bottom, nullptr);
  bottom->click();
  step("frame");
  EXPECT_EQ(d.Find("Memo_HospitalName")->AsView()->Frame()->Typ(), report::frame_typ::ftBottom);

  // Two objects selected: one change applies to both.
  d.Click("Memo_zycs00", Qt::ShiftModifier);
  ASSERT_EQ(d.Doc().Selection().size(), 2u);
  d.Inspector()->Refresh();
  EXPECT_EQ(d.Inspector()->Editor("Name"), nullptr);
  d.Type("Font.Size", "14");
  step("size of two");
  EXPECT_EQ(d.Find("Memo_HospitalName")->Font()->Size(), 14);
  EXPECT_EQ(d.Find("Memo_zycs00")->Font()->Size(), 14);
  EXPECT_TRUE(d.errors.empty()) << d.errors.front();

  // Undo everything: the original bytes; redo everything: the same states again.
  EXPECT_TRUE(d.form->isWindowModified());
  while (d.Doc().CanUndo()) d.Trigger("actUndo");
  EXPECT_EQ(d.Doc().Snapshot(), original);
  EXPECT_FALSE(d.form->isWindowModified());
  for (const std::string& expected : states) {
    d.Trigger("actRedo");
    EXPECT_EQ(d.Doc().Snapshot(), expected);
  }

  // Save as, reload, compare.
  QTemporaryDir dir;
  const std::string out = dir.filePath("changed.qr3").toStdString();
  d.form->AskFileName = [out] { return out; };
  d.Trigger("actSaveAs");
  EXPECT_FALSE(d.form->isWindowModified());
  EXPECT_EQ(ReadFile(out), states.back());
  report::TqdrReport reloaded;
  ASSERT_TRUE(reloaded.LoadFromFile(out));
  std::ostringstream again;
  reloaded.SaveToStream(again);
  EXPECT_EQ(again.str(), states.back());
}

// Guides pulled out of a ruler onto the page, dragged along, and dropped off
// the page again; each drop is one undoable change of HGuides or VGuides.
TEST(DesignerForm, GuidesPulledFromTheRulersMovedAndRemoved) {
  Designer d;
  report::TqdrReportPage* page = d.Doc().CurrentPage();
  const double grid = GridStep(d.Workspace()->Units());
  auto* top = d.form->findChild<TqdrDesignRuler*>("hruler");
  auto* side = d.form->findChild<TqdrDesignRuler*>("vruler");
  ASSERT_TRUE(top && side);
  // A workspace point in the ruler's own coordinates (the ruler keeps the mouse).
  auto onRuler = [&](TqdrDesignRuler* r, QPointF pagePoint) {
    return r->mapFromGlobal(d.Workspace()->mapToGlobal(d.Device(pagePoint)));
  };
  const struct {
    const char* name;
    bool fromTop;
    QPointF drop;  // page coordinates
    bool added;
  } cases[] = {{"top ruler to the page: a horizontal guide", true, {300, 101}, true},
               {"side ruler to the page: a vertical guide", false, {203, 400}, true},
               {"let go above the page: nothing", true, {300, -40}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t steps = d.Doc().StepCount();
    TqdrDesignRuler* r = c.fromTop ? top : side;
    d.Drag(r, QPoint(r->width() / 2, r->height() / 2), onRuler(r, c.drop));
    report::TqdrStringList* list = c.fromTop ? page->HGuides() : page->VGuides();
    EXPECT_EQ(d.Doc().StepCount(), steps + (c.added ? 1 : 0));
    if (!c.added) continue;
    // Where the mouse let go, on the grid.
    const QPointF dropped = d.Workspace()->ToPage(d.Device(c.drop));
    const double at = c.fromTop ? dropped.y() : dropped.x();
    ASSERT_EQ(list->Count(), 1);
    EXPECT_NEAR(std::stod((*list)[0]), std::round(at / grid) * grid, 1e-9);
  }
  // The horizontal guide dragged down, then off the page; undo brings it back.
  const double y = std::stod((*page->HGuides())[0]);
  d.Drag(d.Workspace(), d.Device({50, y}), d.Device({50, y + 3 * grid}));
  ASSERT_EQ(page->HGuides()->Count(), 1);
  EXPECT_NEAR(std::stod((*page->HGuides())[0]), y + 3 * grid, 1e-6);
  d.Drag(d.Workspace(), d.Device({50, y + 3 * grid}), QPoint(5, 5));
  EXPECT_EQ(page->HGuides()->Count(), 0);
  EXPECT_EQ(d.Doc().UndoText(), Text("dsRemoveGuide"));
  d.Trigger("actUndo");
  EXPECT_EQ(d.Doc().CurrentPage()->HGuides()->Count(), 1);
  EXPECT_TRUE(d.errors.empty()) << d.errors.front();
}

// Edges meet a guide near them (before the grid); several selected objects
// resize together by the handle of one of them.
TEST(DesignerForm, EdgesSnapToGuidesAndSelectedObjectsResizeTogether) {
  Designer d;
  const double grid = GridStep(d.Workspace()->Units());
  const double guideX = 200.5, guideY = 160.25;  // off the grid
  d.Doc().Change("guides", [&] {
    AddGuide(*d.Doc().CurrentPage(), false, guideX);
    AddGuide(*d.Doc().CurrentPage(), true, guideY);
  });
  // Moved so that its left edge comes 3 pixels short of the vertical guide.
  d.Click("Memo3");
  QRectF r = d.PageRect("Memo3");
  const QPoint from = d.Centre("Memo3");
  d.Drag(d.Workspace(), from,
         from + QPoint(static_cast<int>(std::lround(guideX - 3 - r.left())), 0));
  EXPECT_NEAR(d.PageRect("Memo3").left(), guideX, 1e-6);
  EXPECT_NEAR(d.PageRect("Memo3").top(), r.top(), 1e-6) << "a sideways move keeps the top";
  // Its bottom handle dragged to 4 pixels below the horizontal guide.
  r = d.PageRect("Memo3");
  d.Drag(d.Workspace(), d.Device({r.center().x(), r.bottom()}),
         d.Device({r.center().x(), guideY + 4}));
  EXPECT_NEAR(d.PageRect("Memo3").bottom(), guideY, 1e-6);
  EXPECT_NEAR(d.PageRect("Memo3").top(), r.top(), 1e-6);

  // Two memos: the bottom-right handle of the second makes both wider and taller.
  d.Click("Memo4");
  d.Click("Memo6", Qt::ShiftModifier);
  ASSERT_EQ(d.Doc().Selection().size(), 2u);
  const QRectF a = d.PageRect("Memo4"), b = d.PageRect("Memo6");
  d.Drag(d.Workspace(), d.Device(b.bottomRight()),
         d.Device(b.bottomRight() + QPointF(2 * grid + 1, grid - 1)));
  const double dw = d.PageRect("Memo6").width() - b.width();
  const double dh = d.PageRect("Memo6").height() - b.height();
  EXPECT_NEAR(d.PageRect("Memo6").right(), std::round((b.right() + 2 * grid + 1) / grid) * grid,
              1e-6);
  EXPECT_GT(dw, grid);
  EXPECT_GT(dh, 0);
  EXPECT_NEAR(d.PageRect("Memo4").width(), a.width() + dw, 1e-6);
  EXPECT_NEAR(d.PageRect("Memo4").height(), a.height() + dh, 1e-6);
  EXPECT_NEAR(d.PageRect("Memo4").left(), a.left(), 1e-6);
  EXPECT_EQ(d.Doc().UndoText(), Text("dsResize"));
  d.Trigger("actUndo");
  EXPECT_NEAR(d.PageRect("Memo4").width(), a.width(), 1e-6);
  EXPECT_NEAR(d.PageRect("Memo6").width(), b.width(), 1e-6);
}

// Files saved or opened go to the front of the recent list of the settings
// store; one of them opens in the same designer; the window's layout is
// kept for the next designer.
TEST(DesignerForm, RecentFilesAndLayoutKeptInTheSettingsStore) {
  QTemporaryDir dir;
  const std::string copy = dir.filePath("copy.qr3").toStdString();
  QSize size;
  {
    Designer d;
    ASSERT_FALSE(d.form->RecentFiles().empty());
    EXPECT_EQ(d.form->RecentFiles().front(),
              QFileInfo(QString::fromStdString(kSurveyTemplate)).absoluteFilePath().toStdString());
    d.form->AskFileName = [copy] { return copy; };
    d.Trigger("actSaveAs");
    const std::vector<std::string> recent = d.form->RecentFiles();
    ASSERT_GE(recent.size(), 2u);
    EXPECT_EQ(recent[0], copy);
    EXPECT_EQ(recent[1],
              QFileInfo(QString::fromStdString(kSurveyTemplate)).absoluteFilePath().toStdString());
    // A change, then the other file: the question comes first, Cancel keeps all.
    d.Doc().Change("move", [&] { MoveBy({d.Find("Memo3")}, 1, 0); });
    int asked = 0;
    d.form->AskSave = [&asked] {
      ++asked;
      return 2;
    };
    EXPECT_FALSE(d.form->OpenFile(recent[1]));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(d.Doc().FileName(), copy);
    d.form->AskSave = [] { return 1; };  // discard
    EXPECT_TRUE(d.form->OpenFile(recent[1]));
    EXPECT_EQ(d.Doc().FileName(), recent[1]);
    EXPECT_EQ(d.Doc().StepCount(), 0u);
    EXPECT_FALSE(d.Doc().Modified());
    EXPECT_EQ(d.form->RecentFiles().front(), recent[1]);
    EXPECT_EQ(ReadFile(copy), d.Doc().Snapshot()) << "the discarded move never reached the copy";
    EXPECT_TRUE(d.errors.empty()) << d.errors.front();
    // A file that is no template: refused, the design stays.
    const std::string bad = dir.filePath("bad.qr3").toStdString();
    std::ofstream(bad) << "<TqdrReport><unclosed";
    EXPECT_FALSE(d.form->OpenFile(bad));
    EXPECT_EQ(d.errors.size(), 1u);
    EXPECT_EQ(d.Doc().FileName(), recent[1]);
    d.form->resize(1010, 707);
    d.Settle();
    size = d.form->size();
  }
  Designer again;
  EXPECT_EQ(again.form->size(), size) << "the window's layout came back";
}

TEST(DesignerForm, RubberBandSelectsTheObjectsItTouches) {
  Designer d;
  const QPoint a = d.Centre("Memo_HospitalName"), b = d.Centre("Memo_zycs00");
  // From empty paper left of the caption to the middle of the second memo.
  const QPoint start(d.Workspace()->ToDevice(2, 2).toPoint());
  QTest::mousePress(d.Workspace(), Qt::LeftButton, {}, start);
  QTest::mouseMove(d.Workspace(), QPoint(std::max(a.x(), b.x()), b.y()));
  QTest::mouseRelease(d.Workspace(), Qt::LeftButton, {}, QPoint(std::max(a.x(), b.x()), b.y()));
  d.Settle();
  const auto names = d.Doc().SelectedNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "Memo_HospitalName"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "Memo_zycs00"), names.end());
  EXPECT_EQ(d.Doc().StepCount(), 0u);  // selecting changes nothing
}

TEST(DesignerForm, CopyAndPasteBetweenTwoDesigners) {
  Designer from, to;
  from.Click("Memo_HospitalName");
  from.Trigger("actCopy");
  to.Click("Memo_zycs00");
  to.Trigger("actPaste");
  ASSERT_EQ(to.Doc().SelectedNames().size(), 1u);
  const std::string pasted = to.Doc().SelectedNames()[0];
  EXPECT_EQ(pasted, "Memo8");
  TqdrComponent* copy = to.Find(pasted);
  EXPECT_EQ(copy->AsMemo()->Text(), "医院出院病人调查表");
  EXPECT_EQ(copy->Font()->Style(), from.Find("Memo_HospitalName")->Font()->Style());
  EXPECT_EQ(copy->Parent(), to.Find("MasterData1"));
  // Cut in the second one takes the copy away again, and undo brings it back.
  to.Trigger("actCut");
  EXPECT_EQ(to.Find(pasted), nullptr);
  to.Trigger("actUndo");
  EXPECT_NE(to.Find(pasted), nullptr);
}

TEST(DesignerForm, ClosingWithChangesAsks) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("t.qr3").toStdString();
  std::filesystem::copy_file(kSurveyTemplate, file);
  Designer d(file);
  const std::string original = d.Doc().Snapshot();
  d.Click("Memo_zycs00");
  d.Trigger("actDelete");
  ASSERT_EQ(d.Find("Memo_zycs00"), nullptr);
  int asked = 0;
  d.form->AskSave = [&asked] {
    ++asked;
    return 2;  // cancel
  };
  EXPECT_FALSE(d.form->close());
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(d.form->isVisible());
  d.form->AskSave = [&asked] {
    ++asked;
    return 0;  // save
  };
  EXPECT_TRUE(d.form->close());
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(d.form->Accepted());
  EXPECT_NE(ReadFile(file), original);
  EXPECT_EQ(ReadFile(file), d.Doc().Snapshot());
}

TEST(DesignerForm, DiscardingPutsTheReportBack) {
  Designer d;
  const std::string original = d.Doc().Snapshot();
  d.Click("Memo_zycs00");
  d.Trigger("actDelete");
  d.form->AskSave = [] { return 1; };
  EXPECT_TRUE(d.form->close());
  EXPECT_FALSE(d.form->Accepted());
  std::ostringstream now;
  d.report.SaveToStream(now);
  EXPECT_EQ(now.str(), original);
}

TEST(DesignerForm, InspectorShowsGeometryInTheUnitAndRefusesBadValues) {
  Designer d;
  // The unit is kept in the report's settings store: here a file of this test.
  QTemporaryDir settings;
  const std::string ini = settings.filePath("designer.ini").toStdString();
  d.report.SetIniFile(ini);
  d.Click("Memo_HospitalName");
  d.Inspector()->Refresh();
  d.form->SetUnits(TqdrUnits::Centimetres);
  EXPECT_EQ(d.Inspector()->Shown("Left"), QString::number(120.94496 / report::qr1cm, 'g', 8));
  d.Type("Left", "1,5");
  EXPECT_NEAR(d.Find("Memo_HospitalName")->Left(), 1.5 * report::qr1cm, 1e-6);
  d.form->SetUnits(TqdrUnits::Inches);
  d.Type("Width", "2");
  EXPECT_NEAR(d.Find("Memo_HospitalName")->Width(), 192, 1e-9);
  const size_t steps = d.Doc().StepCount();
  // Bad values change nothing and say why.
  const struct {
    const char* path;
    const char* text;
  } bad[] = {{"Left", "abc"}, {"HAlign", "haNowhere"}, {"Color", "12x"}, {"Name", "Memo_zycs00"}};
  for (const auto& b : bad) {
    d.errors.clear();
    EXPECT_FALSE(d.Inspector()->Apply(b.path, b.text)) << b.path;
    EXPECT_FALSE(d.errors.empty()) << b.path;
  }
  EXPECT_EQ(d.Doc().StepCount(), steps);
  EXPECT_TRUE(d.Inspector()->Apply("Color", "clTransparent"));
  EXPECT_TRUE(d.Inspector()->Apply("HAlign", "haRight"));
  EXPECT_EQ(d.Inspector()->Shown("HAlign"), "haRight");
  EXPECT_NE(ReadFile(ini).find("Units=1"), std::string::npos) << "inches kept";
  // Events sit on their own tab with the handler's name.
  EXPECT_TRUE(d.Inspector()->Apply("OnBeforePrint", "Memo1OnBeforePrint"));
  EXPECT_EQ(d.Find("Memo_HospitalName")->AsView()->OnBeforePrint(), "Memo1OnBeforePrint");
}

// The report's own properties: the survey template names its dataset on the
// report and on the band, which the engine refuses; clearing the report's
// one in the inspector lets the preview run.
TEST(DesignerForm, ReportPropertiesInTheInspector) {
  Designer d;
  d.Trigger("actReport");
  ASSERT_EQ(d.Doc().Selection().size(), 1u);
  EXPECT_EQ(d.Doc().Selection()[0], &d.report);
  d.Inspector()->Refresh();
  EXPECT_EQ(d.Inspector()->Shown("ScriptLanguage"), "VuredeVizivo");
  EXPECT_EQ(d.Inspector()->Shown("DataSetName"), "QDDBBRXX");
  EXPECT_TRUE(d.Inspector()->Apply("DataSetName", ""));
  EXPECT_EQ(d.report.DataSet(), nullptr);
  // The keys and the mouse leave the report alone.
  d.Workspace()->setFocus();
  QTest::keyClick(d.Workspace(), Qt::Key_Right);
  EXPECT_EQ(d.Doc().StepCount(), 1u);
  d.Trigger("actUndo");
  EXPECT_NE(d.report.DataSet(), nullptr);
  EXPECT_EQ(d.Doc().Selection()[0], &d.report);
}

// A subreport brings its own page and tab; the code tab edits the report's
// script as one undoable change.
TEST(DesignerForm, PageTabsAndTheCodeTab) {
  Designer d;
  QTabBar* tabs = d.form->PageTabs();
  ASSERT_EQ(tabs->count(), 2);  // Page1 and the code tab
  d.Click("Memo_zycs00");
  d.Trigger("ins_TqdrSubreport");
  ASSERT_EQ(d.Doc().Pages().size(), 2u);
  ASSERT_EQ(tabs->count(), 3);
  auto* sub = dynamic_cast<report::TqdrSubreport*>(d.Find(d.Doc().SelectedNames().at(0)));
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->Page(), d.Doc().Pages()[1]);
  EXPECT_EQ(tabs->tabText(1).toStdString(), sub->Page()->Name());
  tabs->setCurrentIndex(1);
  d.Settle();
  EXPECT_EQ(d.Doc().CurrentPage(), d.Doc().Pages()[1]);

  const size_t steps = d.Doc().StepCount();
  tabs->setCurrentIndex(2);
  d.Settle();
  EXPECT_TRUE(d.form->CodeEditor()->isVisible());
  QPlainTextEdit* code = d.form->CodeEditor();
  code->setFocus();
  code->moveCursor(QTextCursor::End);
  QTest::keyClicks(code, " // x");
  tabs->setCurrentIndex(0);  // leaving the code tab takes the text
  d.Settle();
  EXPECT_EQ(d.report.ScriptText()->JoinedText(), "begin\r\nend. // x");
  EXPECT_EQ(d.Doc().StepCount(), steps + 1);
  d.Trigger("actUndo");
  EXPECT_EQ(d.report.ScriptText()->JoinedText(), "begin\r\nend.");
  EXPECT_EQ(d.form->CodeEditor()->toPlainText(), "begin\nend.");
  d.Trigger("actUndo");
  EXPECT_EQ(d.Doc().Pages().size(), 1u);
  EXPECT_EQ(tabs->count(), 2);
}

TEST(DesignerForm, WorkspaceDrawsTheObjectsWithTheirOwnDrawing) {
  Designer d;
  const QImage image = d.Workspace()->grab().toImage();
  // The caption's box holds dark text pixels; the paper outside the page is white.
  auto darkIn = [&](const std::string& name) {
    const QPoint c = d.Centre(name);
    const TqdrComponent* o = d.Find(name);
    const int hw = static_cast<int>(o->Width() * d.Workspace()->Zoom() / 2) - 2;
    const int hh = static_cast<int>(o->Height() * d.Workspace()->Zoom() / 2) - 2;
    int dark = 0;
    for (int y = c.y() - hh; y <= c.y() + hh; ++y)
      for (int x = c.x() - hw; x <= c.x() + hw; ++x)
        if (qGray(image.pixel(x, y)) < 100) ++dark;
    return dark;
  };
  EXPECT_GT(darkIn("Memo_HospitalName"), 50);
  d.Click("Memo_HospitalName");
  d.Click("Memo_zycs00", Qt::ShiftModifier);
  designer_test::SaveShot(d.form.get(), "designer_survey");
  const QPoint outside = d.Workspace()->PaperOrigin() + QPoint(5, 5);
  EXPECT_EQ(image.pixel(outside), qRgb(255, 255, 255));
}

// The menus are built from tables: each action keeps its shortcut, and a
// checkable one (grid, snap) clicked in its menu toggles the workspace with
// no error box (it once ran an empty action and said so).
TEST(DesignerForm, MenuActionsKeepShortcutsAndCheckableOnesToggleQuietly) {
  Designer d;
  const struct {
    const char* action;
    QKeySequence key;
  } shortcuts[] = {
      {"actNew", QKeySequence::New},
      {"actOpen", QKeySequence::Open},
      {"actSave", QKeySequence::Save},
      {"actSaveAs", {}},
      {"actPreview", QKeySequence(Qt::CTRL | Qt::Key_P)},
      {"actCheckReport", QKeySequence(Qt::Key_F7)},
      {"actCheckScript", QKeySequence(Qt::CTRL | Qt::Key_F9)},
      {"actFind", QKeySequence::Find},
      {"actReplace", QKeySequence(Qt::CTRL | Qt::Key_H)},
      {"actUndo", QKeySequence::Undo},
      {"actRedo", QKeySequence(Qt::CTRL | Qt::Key_Y)},
      {"actDelete", QKeySequence::Delete},
      {"actSelectAll", QKeySequence::SelectAll},
      {"actZoomIn", QKeySequence::ZoomIn},
      {"actGrid", {}},
  };
  for (const auto& s : shortcuts) {
    QAction* a = d.form->Action(s.action);
    ASSERT_NE(a, nullptr) << s.action;
    EXPECT_EQ(a->shortcut(), s.key) << s.action;
  }
  const struct {
    const char* action;
    bool (*state)(const TqdrDesignWorkspace&);
  } toggles[] = {{"actGrid", [](const TqdrDesignWorkspace& w) { return w.ShowGrid(); }},
                 {"actSnap", [](const TqdrDesignWorkspace& w) { return w.SnapToGrid(); }}};
  for (const auto& t : toggles) {
    QAction* a = d.form->Action(t.action);
    ASSERT_TRUE(a->isCheckable()) << t.action;
    const bool before = t.state(*d.Workspace());
    EXPECT_EQ(a->isChecked(), before) << t.action;
    d.Trigger(t.action);
    EXPECT_NE(t.state(*d.Workspace()), before) << t.action;
    EXPECT_EQ(a->isChecked(), !before) << t.action;
  }
  EXPECT_TRUE(d.errors.empty()) << d.errors.front();
}

}  // namespace
}  // namespace designer
