// The preview window: page layout, zoom modes, keys, finding text, the
// outline, files, editing, preparation into the window, its toolbar, the
// progress window, PDF export and the Export menu.
#include "preview/preview.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/engine.h"
#include "engine/export_filters.h"
#include "engine/pdf_export.h"
#include "engine/report_runtime.h"
#include "preview/page_settings_form.h"
#include "preview/preview_form.h"
#include "preview/preview_workspace.h"
#include "preview/progress_window.h"
#include "preview/search_dialog.h"
#include "report/collections.h"
#include "report/dataset.h"
#include "report/font_substitutions.h"
#include "report/options.h"
#include "report/resources.h"
#include "report/types.h"
#include "tests/engine/print_test_util.h"
#include "tests/engine/survey_rows.h"
#include "tests/grid/read_back.h"

using namespace print_test;
using engine::TqdrPageList;
using engine::TqdrPreviewForm;
namespace pb = report::preview_button;

namespace {

// 210 by 297 millimetres at 96 units per inch, rounded: 793.7 becomes 794 and 1122.5 becomes 1123.
constexpr int kA4W = 794, kA4H = 1123;  // A4 in report units, as the page list holds it

// The faces the program registers at start-up; before any font is resolved,
// or later lookups keep the face Qt picked first.
void UseSurveyFonts() {
  report::InstallFontSubstitutions();
}

// Where screenshots go when PREVIEW_SHOTS names a folder.
void SaveShot(const QImage& image, const std::string& name) {
  // Without the variable nothing is written; with it, the name is appended to the folder as given.
  if (const char* dir = std::getenv("PREVIEW_SHOTS"))
    image.save(QString::fromStdString(std::string(dir) + "/" + name));
}

// ---------------------------------------------------------------------------
// Page list: positions are pure arithmetic.

TEST(PageListTest, RowsColumnsAndRectangles) {
  // Each case holds the column count, the page sizes in report units, the zoom, the client width,
  // the expected rectangle of each page in pixels, and the expected WidestRow.
  struct Case {
    const char* name;
    int columns;
    std::vector<std::pair<int, int>> pages;  // width, height
    double zoom;
    int clientWidth;
    std::vector<QRect> expected;
    int widestRow;
  };
  const std::vector<Case> cases = {
      // One column: tops 10, 10 + 1123 + 10, ...; centred in 1000 pixels.
      {"one column at zoom 1",
       1,
       {{kA4W, kA4H}, {kA4W, kA4H}, {kA4W, kA4H}},
       1,
       1000,
       {QRect(103, 10, kA4W, kA4H), QRect(103, 1143, kA4W, kA4H), QRect(103, 2276, kA4W, kA4H)},
       kA4W + 10},
      // Half size: (1000 - 397) / 2 = 301.5 rounds to 302, tops scale too.
      {"one column at zoom 0.5",
       1,
       {{kA4W, kA4H}, {kA4W, kA4H}},
       0.5,
       1000,
       {QRect(302, 5, 397, 562), QRect(302, 572, 397, 562)},
       kA4W + 10},
      // Wider than the window: the page starts 10 pixels in.
      {"page wider than the window", 1, {{kA4W, kA4H}}, 1, 500, {QRect(10, 10, kA4W, kA4H)}, 804},
      // Two columns: the row is 794 + 10 + 794 wide, (1000 - 799) / 2 = 100.5 rounds
      // to 101, the second page 804 * 0.5 further right; the second row starts
      // below the taller page of the first (10 + 1500 + 10) and centres alone.
      {"two columns",
       2,
       {{kA4W, kA4H}, {kA4W, 1500}, {kA4W, kA4H}},
       0.5,
       1000,
       {QRect(101, 5, 397, 562), QRect(503, 5, 397, 750), QRect(302, 760, 397, 562)},
       2 * (kA4W + 10)},
      // A landscape page in a portrait report: each row centres its own width.
      {"mixed widths",
       1,
       {{kA4W, kA4H}, {kA4H, kA4W}},
       1,
       1200,
       {QRect(203, 10, kA4W, kA4H), QRect(39, 1143, kA4H, kA4W)},
       kA4H + 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetColumnCount comes before the pages are added; the column count decides which pages share
    // a row.
    TqdrPageList list;
    list.SetColumnCount(c.columns);
    for (auto [w, h] : c.pages) list.AddPage(w, h);
    // In the mixed-widths case the second row is 1123 wide: (1200 - 1123) / 2 = 38.5 rounds to 39.
    // Its top is 10 + 1123 + 10 = 1143, as in the one-column case.
    for (size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_EQ(c.expected[i], list.PageRect(static_cast<int>(i), c.zoom, c.clientWidth))
          << "page " << i;
    // WidestRow is in unzoomed units: the zoom-0.5 cases still expect 804 and 1608.
    EXPECT_EQ(c.widestRow, list.WidestRow());
  }
}

TEST(PageListTest, PageAtScrollPositionAndOutsideTheList) {
  TqdrPageList list;
  for (int i = 0; i < 4; ++i) list.AddPage(kA4W, kA4H);
  // Page 2 (index 1) starts at 1143: by scrolling it counts a fifth of its
  // height (224.6) early; under the pointer only from its top.
  EXPECT_EQ(0, list.FindPage(0, 1, true));
  EXPECT_EQ(0, list.FindPage(917, 1, true));
  EXPECT_EQ(1, list.FindPage(919, 1, true));
  EXPECT_EQ(0, list.FindPage(1142, 1, false));
  EXPECT_EQ(1, list.FindPage(1143, 1, false));
  // A position past the last page counts as the last page.
  EXPECT_EQ(3, list.FindPage(100000, 1, true));
  // Widest row + 10; the last page's bottom (10 + 3 * 1133 + 1123) + 10.
  EXPECT_EQ(QSize(814, 4542), list.ScrollRange(1, 1000));
  // Outside the list: an A4 page at top 10.
  EXPECT_EQ(QRect(103, 10, kA4W, kA4H), list.PageRect(9, 1, 1000));
  // An empty list reports page 0 and no scroll range.
  TqdrPageList empty;
  EXPECT_EQ(0, empty.FindPage(500, 1, true));
  EXPECT_EQ(QSize(0, 0), empty.ScrollRange(1, 1000));
}

TEST(PreviewOutlineTest, NodeDataPacksPageAndHalfTheTop) {
  int page = 0, top = 0;
  // Per the expected sum, page index 2 is stored as 3 in the low part, and top 101 is halved to 50
  // and multiplied by 2^20 above it.
  EXPECT_EQ(3 + 50 * 1048576LL, engine::PackOutlineData(2, 101));
  engine::UnpackOutlineData(engine::PackOutlineData(2, 101), page, top);
  EXPECT_EQ(3, page) << "1-based";
  EXPECT_EQ(100, top) << "odd tops lose their last unit";
  // Tall pages: tops beyond 4096 units do not overflow.
  engine::UnpackOutlineData(engine::PackOutlineData(0, 20000), page, top);
  // Page index 0 comes back as 1. 20000 is even, so halving loses nothing, and 10000 * 2^20 needs
  // more than 32 bits.
  EXPECT_EQ(1, page);
  EXPECT_EQ(20000, top);
}

// ---------------------------------------------------------------------------
// The window over a store filled by hand.

class PreviewWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    UseSurveyFonts();
    // The designer's unit (page settings) comes from a settings file of this test.
    printed_.report->SetIniFile(settings_.filePath("settings.ini").toStdString());
    // The template uses paper number 9, the number the known-paper test below treats as A4.
    printed_.AddTemplate(9);
    // Prepares five pages, each carrying a Page N memo that the find and export tests look for.
    printed_.Prepare(5);
    report::TqdrPreviewOptions* options = printed_.report->PreviewOptions();
    // Non-modal, so ShowPreviewWindow returns and the test can drive the window itself.
    options->SetModal(false);
    options->SetMaximized(false);
    // The find state is shared by every window. Resetting it keeps a match from an earlier test
    // from steering F3.
    engine::FindState() = engine::TqdrFindState();
  }
  void TearDown() override { delete engine::PreviewWindow(*printed_.report); }

  // Resizes and then processes events, so the zoom mode's layout is in place before the test
  // measures anything.
  TqdrPreviewForm& Open(QSize size = QSize(1000, 800)) {
    engine::ShowPreviewWindow(*printed_.report, *printed_.store);
    TqdrPreviewForm* form = engine::PreviewWindow(*printed_.report);
    EXPECT_NE(nullptr, form);
    form->resize(size);
    QApplication::processEvents();
    return *form;
  }
  engine::TqdrPreview& Preview() { return *engine::PreviewWindow(*printed_.report)->Preview(); }
  QWidget* Viewport() { return Preview().Workspace()->viewport(); }
  QRect PageRect(int index) { return Preview().Workspace()->PageRect(index); }

  QTemporaryDir settings_;
  PrintedReport printed_;
};

TEST_F(PreviewWindowTest, ZoomModesFitTheViewport) {
  TqdrPreviewForm& form = Open();
  engine::TqdrPreview& preview = *form.Preview();
  const QSize client = Viewport()->size();
  const int workspaceWidth = preview.Workspace()->width();
  ASSERT_GT(client.height(), 200);

  preview.SetZoomMode(report::TqdrZoomMode::zmWholePage);
  // Whole page fits the viewport height less 20 pixels, the gaps above and below the page.
  EXPECT_DOUBLE_EQ((client.height() - 20.0) / kA4H, preview.Zoom());
  EXPECT_LE(PageRect(0).height(), client.height()) << "the whole page fits";

  preview.SetZoomMode(report::TqdrZoomMode::zmPageWidth);
  // Page width is measured on the workspace's width, not the viewport's, less 52 pixels.
  EXPECT_DOUBLE_EQ((workspaceWidth - 52.0) / kA4W, preview.Zoom());

  preview.SetZoomMode(report::TqdrZoomMode::zmManyPages);
  // Many pages fits two page widths into the viewport width less 32 pixels, which puts two pages
  // on one row.
  EXPECT_DOUBLE_EQ((client.width() - 32.0) / (2 * kA4W), preview.Zoom());
  EXPECT_EQ(PageRect(0).top(), PageRect(1).top()) << "two pages side by side";
  EXPECT_LT(PageRect(0).right(), PageRect(1).left());

  // btn100 sets zoom 1 and returns the mode to default, and the box shows 100%.
  form.Button("btn100")->trigger();
  EXPECT_DOUBLE_EQ(1, preview.Zoom());
  EXPECT_EQ(report::TqdrZoomMode::zmDefault, preview.ZoomMode());
  EXPECT_LT(PageRect(0).bottom(), PageRect(1).top()) << "back to one column";
  EXPECT_EQ("100%", form.ZoomBox()->currentText().toStdString());

  // Resizing repeats the layout of the mode.
  preview.SetZoomMode(report::TqdrZoomMode::zmPageWidth);
  // In page-width mode, a resize recomputes the zoom from the new width.
  form.resize(700, 800);
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ((preview.Workspace()->width() - 52.0) / kA4W, preview.Zoom());
}

// The zoom the user picked is kept in the report's settings store for the
// next preview, unless the report asks for a zoom of its own.
TEST_F(PreviewWindowTest, ThePickedZoomIsKeptForTheNextPreview) {
  // Picks two pages, then closes and deletes the window; the reopened window starts in many-pages
  // mode from the stored choice.
  Open().Button("btnTwoPages")->trigger();
  engine::PreviewWindow(*printed_.report)->close();
  delete engine::PreviewWindow(*printed_.report);
  EXPECT_EQ(Open().Preview()->ZoomMode(), report::TqdrZoomMode::zmManyPages);
  engine::PreviewWindow(*printed_.report)->close();
  delete engine::PreviewWindow(*printed_.report);
  // A zoom mode set in the report's own options wins over the stored one.
  printed_.report->PreviewOptions()->SetZoomMode(report::TqdrZoomMode::zmPageWidth);
  EXPECT_EQ(Open().Preview()->ZoomMode(), report::TqdrZoomMode::zmPageWidth);
}

TEST_F(PreviewWindowTest, ZoomBoxAndWheelLimits) {
  TqdrPreviewForm& form = Open();
  engine::TqdrPreview& preview = *form.Preview();
  struct Case {
    const char* text;
    double zoom;
    const char* shown;
  };
  // The cases run in order on one box. Spaces and the percent sign are dropped, and a number under
  // 25 comes out as 25%.
  const std::vector<Case> cases = {
      {"150%", 1.5, "150%"}, {" 75 % ", 0.75, "75%"}, {"12,5", 0.25, "25%"},
      {"10", 0.25, "25%"},   {"abc", 0.25, "25%"},    {"200", 2, "200%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    form.ZoomBox()->setEditText(c.text);
    form.ApplyZoomText();
    EXPECT_DOUBLE_EQ(c.zoom, preview.Zoom());
    EXPECT_EQ(c.shown, form.ZoomBox()->currentText().toStdString());
  }
  // Entry 7 of the list is a mode rather than a number; applying it selects whole-page mode.
  form.ZoomBox()->setEditText(form.ZoomBox()->itemText(7));
  form.ApplyZoomText();
  EXPECT_EQ(report::TqdrZoomMode::zmWholePage, preview.ZoomMode());

  // Typed at the keyboard, a number that begins a listed zoom is still that number.
  const std::vector<Case> typed = {{"15", 0.25, "25%"}, {"120", 1.2, "120%"}, {"5", 0.25, "25%"}};
  for (const Case& c : typed) {
    SCOPED_TRACE(std::string("typed ") + c.text);
    form.ZoomBox()->lineEdit()->clear();
    // keyClicks types one character at a time, so the box sees 1 before 15 and 12 before 120.
    QTest::keyClicks(form.ZoomBox()->lineEdit(), c.text);
    QTest::keyClick(form.ZoomBox()->lineEdit(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(c.zoom, preview.Zoom());
    EXPECT_EQ(c.shown, form.ZoomBox()->currentText().toStdString());
  }

  // Sends a wheel event at (50, 50) in the viewport with the given vertical delta and modifiers.
  auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
    const QPointF at(50, 50);
    QWheelEvent event(at, Viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Viewport(), &event);
  };
  preview.SetZoom(0.6);
  // From 0.6, each Ctrl+wheel-down step takes 0.1 off: 0.5, 0.4, 0.3. The floor then holds for the
  // other three steps.
  for (int i = 0; i < 6; ++i) wheel(-120, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(0.3, preview.Zoom()) << "Ctrl+wheel stops at 30%";
  wheel(120, Qt::ControlModifier);
  // One step up from 0.3 gives 0.4; NEAR allows for floating-point steps.
  EXPECT_NEAR(0.4, preview.Zoom(), 1e-9);
  const int y = preview.Workspace()->Position().y();
  // A plain wheel scrolls instead, and a delta of -1 moves as far down as a full notch.
  wheel(-1, Qt::NoModifier);
  EXPECT_EQ(y + 20, preview.Workspace()->Position().y()) << "20 pixels whatever the delta";
}

// A zoom typed but not confirmed is applied when the box loses the focus;
// closing the window then must not run that on the half-destroyed window.
TEST_F(PreviewWindowTest, WindowClosesDuringAZoomEdit) {
  TqdrPreviewForm& form = Open();
  form.show();
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QLineEdit* edit = form.ZoomBox()->lineEdit();
  // selectAll makes the typed text replace the box's contents instead of adding to them.
  auto type = [&](const char* text) {
    edit->setFocus();
    QApplication::processEvents();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  };
  type("50%");
  // Moving the focus to the preview applies the typed 50%.
  form.Preview()->setFocus();
  QApplication::processEvents();
  ASSERT_DOUBLE_EQ(0.5, form.Preview()->Zoom()) << "the entry applies when the focus leaves";
  type("75%");
  ASSERT_TRUE(edit->hasFocus());
  // Zooms that still reach the preview: the window's own handler, watched.
  std::vector<double> zooms;
  engine::TqdrPreview* preview = form.Preview();
  // Wraps the window's own handler and calls it after recording. The test sees every zoom applied
  // from now on without changing what the window does.
  preview->OnZoomChanged = [&zooms, preview, inner = preview->OnZoomChanged] {
    zooms.push_back(preview->Zoom());
    inner();
  };
  // Deleting the form takes the focus out of the box with 75% still unconfirmed; the recorded list
  // must stay empty.
  delete &form;
  EXPECT_EQ(nullptr, engine::PreviewWindow(*printed_.report));
  EXPECT_EQ(std::vector<double>{}, zooms) << "a zoom applied by a window being destroyed";
}

TEST_F(PreviewWindowTest, KeysPageThroughTheReport) {
  TqdrPreviewForm& form = Open();
  engine::TqdrPreview& preview = *form.Preview();
  QWidget* workspace = preview.Workspace();
  EXPECT_EQ(1, preview.PageNo());
  EXPECT_EQ("页 1 / 5", form.StatusPanel(0)->text().toStdString());

  // Ctrl+Page Down goes to the next page and scrolls so that page's top sits 10 pixels below the
  // top of the viewport.
  QTest::keyClick(workspace, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(2, preview.PageNo());
  EXPECT_EQ(PageRect(1).top() - 10, preview.Workspace()->Position().y());
  EXPECT_EQ("页 2 / 5", form.StatusPanel(0)->text().toStdString());
  EXPECT_EQ("2", form.PageBox()->text().toStdString());

  QTest::keyClick(workspace, Qt::Key_End);
  EXPECT_EQ(5, preview.PageNo());
  // Home also scrolls back to position 0.
  QTest::keyClick(workspace, Qt::Key_Home);
  EXPECT_EQ(1, preview.PageNo());
  EXPECT_EQ(0, preview.Workspace()->Position().y());

  // Plain Page Down scrolls 300 pixels; the page follows the scroll position.
  for (int i = 0; i < 3; ++i) QTest::keyClick(workspace, Qt::Key_PageDown);
  // At zoom 1, page 2's top is 1143 and it counts from 918.4 (see PageAtScrollPosition). So 900 is
  // still page 1, and the fourth Page Down, at 1200, reaches page 2.
  EXPECT_EQ(900, preview.Workspace()->Position().y());
  EXPECT_EQ(1, preview.PageNo()) << "page 2's top is still more than a fifth of it below";
  QTest::keyClick(workspace, Qt::Key_PageDown);
  EXPECT_EQ(2, preview.PageNo());
  // The Down arrow scrolls 8 pixels: from 1200 to 1208.
  QTest::keyClick(workspace, Qt::Key_Down);
  EXPECT_EQ(1208, preview.Workspace()->Position().y());

  // The page box clamps to the pages.
  form.PageBox()->setText("99");
  // Return in the page box applies it: 99 clamps to the last page, and the box is rewritten to 5.
  QTest::keyClick(form.PageBox(), Qt::Key_Return);
  EXPECT_EQ(5, preview.PageNo());
  EXPECT_EQ("5", form.PageBox()->text().toStdString());
  // 0 clamps to page 1.
  form.PageBox()->setText("0");
  form.ApplyPageText();
  EXPECT_EQ(1, preview.PageNo());
}

TEST_F(PreviewWindowTest, FindMovesToThePageHoldingTheText) {
  printed_.Prepare(5);
  TqdrPreviewForm& form = Open();
  engine::TqdrPreview& preview = *form.Preview();
  // The memo's text is Page 3, so a case-sensitive search for page 3 finds nothing and the window
  // stays on page 1.
  EXPECT_FALSE(preview.FindText("page 3", true, true)) << "case-sensitive";
  EXPECT_EQ(1, preview.PageNo());
  EXPECT_TRUE(preview.FindText("PAGE 3", false, true));
  EXPECT_EQ(3, preview.PageNo());
  const engine::TqdrFindState& state = engine::FindState();
  EXPECT_TRUE(state.found);
  // state.page is 0-based: page 3 is stored as 2.
  EXPECT_EQ(2, state.page);
  // The found memo at (20, 80) inside the band at top 20, margins 10 mm.
  EXPECT_NEAR(10 * report::qr01cm + 20, state.rect.left(), 1e-6);
  EXPECT_NEAR(10 * report::qr01cm + 20 + 80, state.rect.top(), 1e-6);
  const QRect page = PageRect(2);
  const QPoint pos = preview.Workspace()->Position();
  EXPECT_GE(page.top() + state.rect.top() - 20, pos.y()) << "visible with room to spare";
  EXPECT_LE(page.top() + state.rect.bottom() + 20, pos.y() + Viewport()->height() + 1)
      << "one pixel of rounding";

  // The highlight inverts the found text's box: the memo's white background turns black.
  const QImage shot = Viewport()->grab().toImage();
  // A point 250 units right of and 20 below the found box's corner, turned into viewport pixels at
  // zoom 1, lies inside the inverted text.
  const QPoint inside(page.left() + static_cast<int>(state.rect.left() + 250) - pos.x(),
                      page.top() + static_cast<int>(state.rect.top() + 20) - pos.y());
  EXPECT_EQ(QColor(Qt::black), QColor(shot.pixel(inside))) << "inside the highlight";

  // Each page has one "Page N" text: the next match is on page 4, then 5, then nothing.
  EXPECT_TRUE(preview.FindText("page", false, false));
  EXPECT_EQ(3, preview.PageNo()) << "from the current page";
  QTest::keyClick(preview.Workspace(), Qt::Key_F3);
  EXPECT_EQ(4, preview.PageNo());
  QTest::keyClick(preview.Workspace(), Qt::Key_F3);
  EXPECT_EQ(5, preview.PageNo());
  const QPoint before = preview.Workspace()->Position();
  QTest::keyClick(preview.Workspace(), Qt::Key_F3);
  EXPECT_EQ(5, preview.PageNo()) << "nothing after the last match";
  EXPECT_EQ(before, preview.Workspace()->Position());

  // Without the Find button F3 does nothing.
  preview.FindText("page", false, true);
  EXPECT_EQ(1, preview.PageNo());
  preview.SetButtons(pb::kDefault & ~pb::pbFind);
  QTest::keyClick(preview.Workspace(), Qt::Key_F3);
  EXPECT_EQ(1, preview.PageNo());
}

TEST_F(PreviewWindowTest, SaveAndLoadAPreparedReport) {
  TempDir dir;
  TqdrPreviewForm& form = Open();
  engine::TqdrPreview& preview = *form.Preview();
  std::string asked = dir.File("saved.txt");
  // OnAskFileName stands in for the file dialog; its bool argument is ignored here.
  preview.OnAskFileName = [&](bool) { return asked; };
  // The asked name saved.txt is written as saved.qp3, with its extension replaced.
  preview.SaveReport();
  const std::string file = dir.File("saved.qp3");
  ASSERT_TRUE(fs::exists(file)) << "the name gets the .qp3 extension";
  EXPECT_FALSE(preview.Locked());
  EXPECT_FALSE(preview.MessagePanel()->isVisible());

  // ClearPages empties both the store and the workspace's page list.
  preview.ClearPages();
  EXPECT_EQ(0, preview.PageCount());
  EXPECT_EQ(0, preview.Workspace()->PageList().Count());
  preview.ShowPage(5);
  EXPECT_EQ(1, preview.PageNo()) << "an empty store shows page 1";
  Viewport()->grab();  // paints the background only

  asked = file;
  // Ctrl+O asks for a name through the same hook and loads that file.
  QTest::keyClick(preview.Workspace(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(5, preview.PageCount());
  EXPECT_EQ(5, preview.Workspace()->PageList().Count());
  EXPECT_EQ(1, preview.PageNo());
  EXPECT_TRUE(preview.FindText("Page 4", true, true)) << "the loaded pages hold their texts";
  EXPECT_EQ(4, preview.PageNo());

  // Without the Open button Ctrl+O does nothing.
  preview.SetButtons(pb::pbPrint);
  asked = dir.File("missing.qp3");
  QTest::keyClick(preview.Workspace(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(5, preview.PageCount());
}

TEST_F(PreviewWindowTest, OutlineNodesAndURLsShowTheirPages) {
  // Outline items and an anchor on the third page.
  printed_.store->SetCurrentPage(2);
  engine::TqdrOutline* outline = printed_.store->Outline();
  outline->LevelRoot();
  // After LevelRoot, AddItem makes a top-level item at top 400. The next AddItem nests under it
  // (the tree shows one child), and LevelRoot then returns to the top.
  outline->AddItem("Third", 400);
  outline->AddItem("Inside", 0);
  outline->LevelRoot();
  printed_.store->AddAnchor("there");
  TqdrPreviewForm& form = Open();
  engine::TqdrPreview& preview = *form.Preview();
  QTreeWidget* tree = preview.OutlineTree();
  ASSERT_EQ(1, tree->topLevelItemCount());
  QTreeWidgetItem* third = tree->topLevelItem(0);
  EXPECT_EQ("Third", third->text(0).toStdString());
  ASSERT_EQ(1, third->childCount());
  EXPECT_TRUE(third->isExpanded()) << "OutlineExpand";
  EXPECT_FALSE(preview.OutlineVisible());
  form.Button("btnOutline")->trigger();
  EXPECT_TRUE(preview.OutlineVisible());

  emit tree->itemClicked(third, 0);
  EXPECT_EQ(3, preview.PageNo());
  // Clicking the item scrolls to the page's top plus the 10 mm margin plus 400, rounded, less the
  // 10-pixel gap.
  EXPECT_EQ(PageRect(2).top() + static_cast<int>(std::lround(10 * report::qr01cm + 400)) - 10,
            preview.Workspace()->Position().y());

  // @N shows page N, and @99 clamps to 5. #name looks up the anchor without regard to case (there
  // versus THERE). Any other URL goes to OnOpenURL.
  preview.FollowURL("@2");
  EXPECT_EQ(2, preview.PageNo());
  preview.FollowURL("@99");
  EXPECT_EQ(5, preview.PageNo());
  preview.FollowURL("#THERE");
  EXPECT_EQ(3, preview.PageNo());
  std::string opened;
  preview.OnOpenURL = [&](const std::string& url) { opened = url; };
  preview.FollowURL("http://example.org/");
  EXPECT_EQ("http://example.org/", opened);
}

TEST_F(PreviewWindowTest, MouseFollowsLinksAndUsesTheTools) {
  // Set on the template before Prepare, so the prepared memo on every page carries @3.
  printed_.templates[0].text->SetURL("@3");
  printed_.Prepare(5);
  TqdrPreviewForm& form = Open();
  engine::TqdrPreview& preview = *form.Preview();
  // The "Page N" memo: (20, 80) in the band at top 20, inside 10 mm margins.
  const QPoint onText = PageRect(0).topLeft() - preview.Workspace()->Position() +
                        QPoint(static_cast<int>(10 * report::qr01cm + 30),
                               static_cast<int>(10 * report::qr01cm + 110));
  // onText is 10 units right of and 10 below the memo's corner, which lies at 20 and 20 + 80 = 100
  // inside the margins.
  QTest::mouseMove(Viewport(), onText);
  EXPECT_EQ("@3", form.StatusPanel(1)->text().toStdString()) << "the URL under the pointer";
  EXPECT_EQ(Qt::PointingHandCursor, Viewport()->cursor().shape());
  // 400 pixels to the right is off the memo: no URL is shown, and the cursor is the hand tool's.
  QTest::mouseMove(Viewport(), onText + QPoint(400, 0));
  EXPECT_EQ("", form.StatusPanel(1)->text().toStdString());
  EXPECT_EQ(Qt::OpenHandCursor, Viewport()->cursor().shape()) << "the hand tool's cursor";
  // A left click on a link follows it even while the hand tool is selected.
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, onText);
  EXPECT_EQ(3, preview.PageNo()) << "@3 shows page 3";

  // Dragging with the hand tool scrolls by the pointer movement.
  const int y = preview.Workspace()->Position().y();
  // Dragging 60 pixels up scrolls the view 60 pixels down.
  QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
  QTest::mouseMove(Viewport(), QPoint(300, 240));
  QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 240));
  EXPECT_EQ(y + 60, preview.Workspace()->Position().y());

  form.Button("btnZoomTool")->trigger();
  EXPECT_EQ(engine::TqdrPreviewTool::ptZoom, preview.Tool());
  // With the zoom tool, a left click adds 0.25 (1 to 1.25) and each right click takes 0.25 off
  // (1.25, then 1, then 0.75).
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
  EXPECT_DOUBLE_EQ(1.25, preview.Zoom());
  QTest::mouseClick(Viewport(), Qt::RightButton, Qt::NoModifier, QPoint(300, 300));
  QTest::mouseClick(Viewport(), Qt::RightButton, Qt::NoModifier, QPoint(300, 300));
  EXPECT_DOUBLE_EQ(0.75, preview.Zoom());
}

TEST_F(PreviewWindowTest, AddingAndDeletingPages) {
  TqdrPreviewForm& form = Open();
  engine::TqdrPreview& preview = *form.Preview();
  preview.ShowPage(5);
  // MessageBoxes records each question's text and answers it with defaultButton instead of showing
  // a box.
  report::TqdrMessageBoxes& boxes = report::MessageBoxes();
  boxes.Recorded.clear();
  boxes.defaultButton = 7;  // the clerk answers no: the page stays
  form.Button("btnDeletePage")->trigger();
  EXPECT_EQ(5, preview.PageCount());
  // 6 answers so that the page is deleted.
  boxes.defaultButton = 6;
  form.Button("btnDeletePage")->trigger();
  // Restored to 1 for what follows in this process.
  boxes.defaultButton = 1;
  ASSERT_EQ(2u, boxes.Recorded.size());
  EXPECT_EQ("确认: 删除当前页吗？删除后这一页不再打印。", boxes.Recorded[0]) << "asked first";
  EXPECT_EQ(4, preview.PageCount());
  EXPECT_EQ(4, preview.PageNo()) << "back by one past the end";
  EXPECT_EQ("页 4 / 4", form.StatusPanel(0)->text().toStdString());
  preview.ShowPage(2);
  // AddPage inserts an empty page before the current one and stays on page 2, which is now the new
  // empty page.
  form.Button("btnAddPage")->trigger();
  EXPECT_EQ(5, preview.PageCount());
  EXPECT_EQ(5, preview.Workspace()->PageList().Count());
  EXPECT_EQ(2, preview.PageNo());
  EXPECT_TRUE(printed_.store->PageAt(1)->AllObjects().empty()) << "an empty page before page 2";
  EXPECT_FALSE(printed_.store->PageAt(2)->AllObjects().empty());

  printed_.Prepare(1);
  // Attach points the window at the store prepared again with one page.
  preview.Attach(printed_.report.get(), printed_.store.get());
  preview.DeletePage();
  EXPECT_EQ(1, preview.PageCount()) << "the last page stays";

  printed_.report->PreviewOptions()->SetAllowEdit(false);
  preview.AddPage();
  EXPECT_EQ(1, preview.PageCount()) << "AllowEdit off";
}

TEST_F(PreviewWindowTest, PageSettingsOfTheCurrentPage) {
  TqdrPreviewForm& form = Open();
  engine::TqdrPreview& preview = *form.Preview();
  preview.ShowPage(2);
  auto* page = dynamic_cast<report::TqdrReportPage*>(printed_.store->PageAt(1));
  ASSERT_NE(nullptr, page);
  // Built on the page itself; accept writes the edits into that page.
  engine::TqdrPageSettingsForm settings(page, printed_.report.get());
  // Lengths show in centimetres: A4's 297 mm height is 29.7, and the 10 mm margin is 1.
  EXPECT_EQ("29.7", settings.HeightEdit()->text().toStdString()) << "centimetres";
  EXPECT_EQ("1", settings.MarginEdit(0)->text().toStdString());
  settings.LandscapeButton()->click();
  EXPECT_EQ("29.7", settings.WidthEdit()->text().toStdString()) << "the sheet turns";
  EXPECT_EQ("21", settings.HeightEdit()->text().toStdString());
  // A comma decimal is read as 2.5 cm, so the top margin becomes 25 mm.
  settings.MarginEdit(1)->setText("2,5");
  settings.accept();
  EXPECT_EQ(report::TPrinterOrientation::poLandscape, page->Orientation());
  EXPECT_NEAR(297, page->PaperWidth(), 0.01);
  EXPECT_NEAR(25, page->TopMargin(), 1e-9);
  // The edited page goes back into the store, and the rebuilt page list gives PageRect(1) the
  // landscape size checked below.
  printed_.store->ReplacePage(1, page);
  preview.RebuildPageList();
  int w = 0, h = 0;
  printed_.store->PageSizeAt(1, w, h);
  EXPECT_GT(w, h) << "the stored page is landscape";
  EXPECT_EQ(w, PageRect(1).width());
  printed_.store->PageSizeAt(0, w, h);
  EXPECT_LT(w, h) << "the other pages keep their paper";
}

// The dialog shows Custom only for a size the printer does not know; a page
// whose standard size was given in millimetres shows that paper.
TEST_F(PreviewWindowTest, PageSettingsShowTheKnownPaper) {
  Open();
  auto* page = dynamic_cast<report::TqdrReportPage*>(printed_.store->PageAt(0));
  ASSERT_NE(nullptr, page);
  struct Case {
    const char* name;
    int paperSize;  // 0: given as width and height
    double width, height;
    int shown;  // paper number the dialog selects
  } cases[] = {
      {"A4 by number", 9, 0, 0, 9},
      {"A4 in millimetres", 0, 210, 297, 9},
      {"A4 lying, in millimetres", 0, 297, 210, 9},
      {"A5 in millimetres", 0, 148, 210, 11},
      {"unknown size", 0, 123, 45, report::kCustomPaper},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.paperSize) {
      page->SetPaperSize(c.paperSize);
    } else {
      // Setting the width and height by hand makes the paper custom, so the dialog has to
      // recognise the size itself; a sheet turned sideways (297 × 210) still shows A4.
      page->SetPaperWidth(c.width);
      page->SetPaperHeight(c.height);
      ASSERT_EQ(report::kCustomPaper, page->PaperSize());
    }
    engine::TqdrPageSettingsForm settings(page, printed_.report.get());
    if (settings.PaperBox()->findData(c.shown) < 0) continue;  // this printer has no such paper
    EXPECT_EQ(c.shown, settings.PaperBox()->currentData().toInt());
    // Custom is the first entry of the list.
    EXPECT_EQ(c.shown == report::kCustomPaper, settings.PaperBox()->currentIndex() == 0);
  }
}

TEST_F(PreviewWindowTest, ToolbarShowsTheButtonsAsked) {
  struct Case {
    const char* name;
    uint32_t buttons;
    std::vector<std::string> expected;
  };
  const std::vector<std::string> zoom = {"btnWholePage", "btnPageWidth", "btn100",
                                         "btnTwoPages",  "cmbZoom",      "btnFullScreen"};
  const std::vector<std::string> nav = {"btnFirst", "btnPrior", "edtPage", "btnNext", "btnLast"};
  // join concatenates the groups in order, matching the toolbar's left-to-right order.
  auto join = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  // The default set adds Open, PDF, Find, Add Page and Delete Page to the survey's buttons.
  // pbNoClose drops Close, so with no other group the toolbar is empty.
  const std::vector<Case> cases = {
      {"the survey's buttons",
       pb::pbPrint | pb::pbSave | pb::pbExport | pb::pbZoom | pb::pbOutline | pb::pbPageSetup |
           pb::pbTools | pb::pbNavigator,
       join({{"btnPrint", "btnSave", "btnExport"},
             zoom,
             {"btnMargins", "btnOutline", "btnHand", "btnZoomTool"},
             nav,
             {"btnClose"}})},
      {"the default set", pb::kDefault,
       join({{"btnPrint", "btnOpen", "btnSave", "btnExport", "btnPdf", "btnFind"},
             zoom,
             {"btnMargins", "btnOutline", "btnHand", "btnZoomTool", "btnAddPage", "btnDeletePage"},
             nav,
             {"btnClose"}})},
      {"navigator without Close", pb::pbNavigator | pb::pbNoClose, nav},
      {"nothing", pb::pbNoClose, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case builds a new form after setting the buttons and compares the names of the visible
    // buttons, in order.
    printed_.report->PreviewOptions()->SetButtons(c.buttons);
    TqdrPreviewForm form(*printed_.report, *printed_.store);
    EXPECT_EQ(c.expected, form.VisibleButtons());
  }
  // The right-click menu repeats the first two groups with one separator.
  printed_.report->PreviewOptions()->SetButtons(pb::pbPrint | pb::pbSave | pb::pbZoom);
  TqdrPreviewForm form(*printed_.report, *printed_.store);
  std::unique_ptr<QMenu> menu = form.BuildPopupMenu();
  std::vector<std::string> entries;
  for (QAction* a : menu->actions())
    entries.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  EXPECT_EQ((std::vector<std::string>{"打印", "保存", "-", "整页", "页宽", "100%", "两页",
                                      "Full Screen"}),
            entries);
  // Without a report name the window has a fixed title; once the name is set, a new window takes
  // it.
  EXPECT_EQ("预览", form.windowTitle().toStdString());
  printed_.report->ReportOptions()->SetName("调查表");
  TqdrPreviewForm named(*printed_.report, *printed_.store);
  EXPECT_EQ("调查表", named.windowTitle().toStdString());
}

TEST_F(PreviewWindowTest, ExportToPdfAtThePageSizes) {
  TempDir dir;
  printed_.AddTemplate(256, report::TPrinterOrientation::poPortrait, 100, 150);
  // Page index 1 uses template 1 (paper 256, 100 × 150 mm); the other pages use template 0.
  printed_.Prepare(3, [](int i) { return i == 1 ? 1 : 0; });
  printed_.report->PreviewOptions()->SetButtons(pb::kDefault);
  TqdrPreviewForm& form = Open();
  ASSERT_NE(nullptr, form.Button("btnPdf"));
  EXPECT_TRUE(form.Button("btnPdf")->isVisible());
  engine::TqdrPdfExport& pdf = engine::PdfExport();
  std::vector<std::string> asked;
  form.OnAskExportFileName = [&](const std::string& extension) {
    asked.push_back(extension);
    return dir.File("out.pdf");
  };
  // The object PdfExport returns outlives this window, so the total is put back to 0 for later
  // tests.
  pdf.SetTotalPages(3);
  form.Button("btnPdf")->trigger();
  pdf.SetTotalPages(0);
  EXPECT_EQ(std::vector<std::string>{"pdf"}, asked) << "the window asks for the file";
  EXPECT_EQ("", pdf.FileName()) << "the name is not kept for the next export";
  const std::vector<PdfPage> pages = PdfPages(dir.File("out.pdf"));
  ASSERT_EQ(3u, pages.size());
  // Points per millimetre: A4 is 595.3 × 841.9 points, and page 2 is 283.5 × 425.2.
  constexpr double kPt = 72 / 25.4;
  EXPECT_NEAR(210 * kPt, pages[0].width, 1);
  EXPECT_NEAR(297 * kPt, pages[0].height, 1);
  EXPECT_NEAR(100 * kPt, pages[1].width, 1) << "each page at its own paper size";
  EXPECT_NEAR(150 * kPt, pages[1].height, 1);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), PdfMarks(dir.File("out.pdf")))
      << "marks drawn inside the margins";
  const std::vector<std::string> texts = PdfTexts(dir.File("out.pdf"));
  ASSERT_EQ(3u, texts.size());
  EXPECT_EQ("Page 2", texts[1]);
}

// The Export button lists PDF and every form of the spreadsheet, web page and
// image filters. An entry clicked in the open menu asks for the file and
// writes it; a file that cannot be written is an error box, not a crash.
TEST_F(PreviewWindowTest, ExportMenuWritesEveryFormat) {
  TempDir dir;
  TqdrPreviewForm& form = Open();
  QAction* button = form.Button("btnExport");
  ASSERT_TRUE(button && button->isVisible());
  QMenu* menu = button->menu();
  ASSERT_NE(nullptr, menu);
  std::vector<std::string> entries;
  for (QAction* a : menu->actions()) entries.push_back(a->text().toStdString());
  EXPECT_EQ(entries, (std::vector<std::string>{"PDF 文件...", "Excel 工作簿（每页一个工作表）...",
                                               "Excel 工作簿（整个报表一个工作表）...",
                                               "HTML 网页...", "HTML 网页（每页一个文件）...",
                                               "PNG 图像（96 dpi）...", "PNG 图像（300 dpi）..."}));
  std::string answer;
  std::vector<std::string> asked;
  // The hook stands in for the save dialog. It records the extension it is asked for and returns
  // the file chosen for the entry, or an empty name for Cancel.
  form.OnAskExportFileName = [&](const std::string& extension) {
    asked.push_back(extension);
    return answer;
  };
  // Pops the menu up and clicks the entry at its centre, as a user would; the export runs from
  // that click.
  auto choose = [&](int entry, const std::string& file) {
    answer = file.empty() ? std::string() : dir.File(file);
    menu->popup(form.mapToGlobal(QPoint(20, 20)));
    QAction* a = menu->actions()[entry];
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
  };

  // Entry 1 writes one sheet per page.
  choose(1, "pages.xlsx");
  // Every export ends with a message naming what it wrote.
  ASSERT_FALSE(report::MessageBoxes().Recorded.empty());
  EXPECT_EQ(report::MessageBoxes().Recorded.back(), "预览: 已导出到 " + dir.File("pages.xlsx"));
  const QJsonObject book = ReadExport("xlsx", dir.File("pages.xlsx"));
  ASSERT_EQ(book["sheets"].toArray().size(), 5) << "a sheet per page";
  for (int p = 0; p < 5; ++p) {
    QStringList texts;
    // Each sheet must show its own page's Page N text among its cells.
    for (const QJsonValue& row : SheetRows(book, p))
      for (const QJsonValue& cell : row.toArray())
        if (!ShownText(cell).isEmpty()) texts << ShownText(cell);
    EXPECT_TRUE(texts.contains(QString("Page %1").arg(p + 1))) << texts.join('|').toStdString();
  }
  // Entry 3 writes the whole report as one web page, and the reader returns five pages from it.
  choose(3, "report.html");
  const QJsonArray pages = ReadExport("html", dir.File("report.html"))["pages"].toArray();
  ASSERT_EQ(pages.size(), 5);
  EXPECT_TRUE(pages[2].toObject()["texts"].toArray().contains("Page 3"));
  // Entry 5 writes one file per page, page-1.png to page-5.png. The message shows the name with a
  // placeholder where the number goes.
  choose(5, "page.png");
  EXPECT_EQ(report::MessageBoxes().Recorded.back(), "预览: 已导出到 " + dir.File("page-页码.png"))
      << "a file per page: where they are";
  QImage third(QString::fromStdString(dir.File("page-3.png")));
  // 210 mm at 96 dpi is 793.7 pixels, rounded up to 794.
  EXPECT_EQ(third.width(), std::lround(std::ceil(210 * report::qr01cm))) << "A4 at 96 dpi";
  // One extension per export so far, in the order they ran.
  EXPECT_EQ(asked, (std::vector<std::string>{"xlsx", "html", "png"}));

  std::vector<std::string>& boxes = report::MessageBoxes().Recorded;
  const size_t before = boxes.size();
  choose(2, "");  // cancelled: nothing written, nothing said
  // The folder missing does not exist, so creating the file fails and adds exactly one message.
  choose(4, "missing/report.html");
  ASSERT_EQ(boxes.size(), before + 1);
  EXPECT_NE(boxes.back().find("Cannot create file"), std::string::npos) << boxes.back();
  // Seven files remain: the workbook, the web page and five images. Neither the cancelled nor the
  // failed export left one.
  EXPECT_EQ(QDir(QString::fromStdString(dir.path.string())).entryList(QDir::Files).size(),
            1 + 1 + 5)
      << "the workbook, the web page and the images";
}

// ---------------------------------------------------------------------------
// Preparing into the window through the report object.

class PreparedWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    UseSurveyFonts();
    // The page, band and memo are built in code, and SetParent puts each under the one before it.
    page_ = new report::TqdrReportPage(&report_);
    page_->SetParent(&report_);
    page_->SetName("Page1");
    band_ = new report::TqdrMasterData(&report_);
    band_->SetParent(page_);
    band_->SetName("MasterData1");
    band_->SetBounds(0, 20, 700, 900);  // one record per page
    // Twelve records give twelve pages.
    band_->SetRowCount(12);
    auto* memo = new report::TqdrMemoView(&report_);
    memo->SetParent(band_);
    memo->SetName("Memo1");
    memo->SetBounds(0, 0, 300, 20);
    // [Line] is the record number, so page N shows Row N; the find below relies on it.
    memo->SetText("Row [Line]");
    report_.PreviewOptions()->SetMaximized(false);
  }
  void TearDown() override {
    delete engine::PreviewWindow(report_);
    // OnEndDoc lambdas capture the test's locals; clearing it keeps the report from calling them
    // after the test.
    report_.OnEndDoc = nullptr;
  }
  // The store the report prepares into, which the window also shows.
  engine::TqdrPreviewPages& Pages() { return *engine::PreparedPages(report_); }

  report::TqdrReport report_;
  report::TqdrReportPage* page_ = nullptr;
  report::TqdrMasterData* band_ = nullptr;
};

TEST_F(PreparedWindowTest, PagesArriveWhileTheWindowIsShown) {
  report_.PreviewOptions()->SetModal(false);
  engine::ShowPreviewWindow(report_, Pages());
  TqdrPreviewForm* form = engine::PreviewWindow(report_);
  ASSERT_NE(nullptr, form);
  engine::TqdrPreview& preview = *form->Preview();
  EXPECT_EQ(&preview, dynamic_cast<engine::TqdrPreview*>(report_.PreviewLink()));

  struct Seen {
    bool busy, printEnabled, panel;
    int listed;
    std::string close;
  };
  std::vector<Seen> seen;
  auto previous = preview.OnPagePrepared;
  // The window's own handler runs first, so each sample sees the page already listed.
  preview.OnPagePrepared = [&](int page) {
    previous(page);
    if (page == 5) SaveShot(form->grab().toImage(), "preview_preparing.png");
    seen.push_back({preview.Busy(), form->Button("btnPrint")->isEnabled(),
                    preview.MessagePanel()->isVisible(), preview.Workspace()->PageList().Count(),
                    form->CloseButton()->text().toStdString()});
  };
  // Every OnPagePrepared call happens inside Prepare, so all twelve samples exist once it returns.
  ASSERT_TRUE(report_.Prepare()) << report_.ErrorsText();
  ASSERT_EQ(12u, seen.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(seen[i].busy);
    EXPECT_FALSE(seen[i].printEnabled);
    EXPECT_TRUE(seen[i].panel) << "the message panel with Cancel";
    EXPECT_EQ(static_cast<int>(i) + 1, seen[i].listed) << "each page is listed as it comes";
    EXPECT_EQ("取消", seen[i].close);
  }
  // Once the run ends, every sample reverses: not busy, Print enabled, panel hidden, and the Close
  // button back.
  EXPECT_FALSE(preview.Busy());
  EXPECT_TRUE(form->Button("btnPrint")->isEnabled());
  EXPECT_FALSE(preview.MessagePanel()->isVisible());
  EXPECT_EQ("关闭(&X)", form->CloseButton()->text().toStdString());
  EXPECT_EQ(12, preview.Workspace()->PageList().Count());
  EXPECT_EQ("页 1 / 12", form->StatusPanel(0)->text().toStdString());
  EXPECT_TRUE(preview.FindText("Row 7", true, true));
  EXPECT_EQ(7, preview.PageNo());

  // A second preparation replaces the pages in the same window (the run
  // reloaded the template, so the band is looked up again).
  dynamic_cast<report::TqdrMasterData*>(report_.FindObject("MasterData1"))->SetRowCount(3);
  // Preparing again into the open window replaces its 12 pages with 3 and keeps the same window.
  ASSERT_TRUE(report_.Prepare()) << report_.ErrorsText();
  EXPECT_EQ(3, preview.Workspace()->PageList().Count());
  EXPECT_EQ(form, engine::PreviewWindow(report_));
}

TEST_F(PreparedWindowTest, CancelStopsThePreparation) {
  report_.PreviewOptions()->SetModal(false);
  engine::ShowPreviewWindow(report_, Pages());
  TqdrPreviewForm* form = engine::PreviewWindow(report_);
  engine::TqdrPreview& preview = *form->Preview();
  bool closeRefused = false;
  auto previous = preview.OnPagePrepared;
  preview.OnPagePrepared = [&](int page) {
    previous(page);
    if (page != 2) return;
    // Closing while busy is refused: the form stays visible and stays registered for the report.
    form->close();
    closeRefused = form->isVisible() || engine::PreviewWindow(report_) == form;
    // Clicking Cancel in the message panel ends the run.
    QTest::mouseClick(preview.MessageCancel(), Qt::LeftButton);
  };
  report_.EngineOptions()->SetNewSilentMode(report::TqdrSilentMode::simSilent);
  report_.Prepare();
  EXPECT_TRUE(closeRefused) << "closing is refused while busy";
  EXPECT_TRUE(report_.Terminated());
  // The cancel comes at page 2, but more pages may still be made before the run stops: anywhere
  // from 3 to 11.
  EXPECT_LT(Pages().PageCount(), 12);
  EXPECT_GE(Pages().PageCount(), 3);
  EXPECT_EQ(Pages().PageCount(), preview.Workspace()->PageList().Count());
  EXPECT_FALSE(preview.Busy());
}

TEST_F(PreparedWindowTest, ShowReportRunsInsideTheModalWindow) {
  int pagesAtEnd = -1;
  bool wasLink = false;
  // Runs at the end of the document, inside the modal window; closing the window there is what
  // lets ShowReport return.
  report_.OnEndDoc = [&](report::TqdrReport* r) {
    pagesAtEnd = Pages().PageCount();
    wasLink = dynamic_cast<engine::TqdrPreview*>(r->PreviewLink()) != nullptr;
    engine::ClosePreviewWindow(*r);
  };
  report_.ShowReport();  // modal: returns once the window is closed
  EXPECT_EQ(12, pagesAtEnd);
  EXPECT_TRUE(wasLink);
  // After the modal run, both the window and the report's link to it are gone.
  EXPECT_EQ(nullptr, engine::PreviewWindow(report_)) << "the modal window is gone";
  EXPECT_EQ(nullptr, report_.PreviewLink());
}

// The first page is painted while later pages are still being prepared, and
// it is the page the window shows.
TEST_F(PreparedWindowTest, TheFirstPageIsPaintedBeforeTheLastIsPrepared) {
  report_.PreviewOptions()->SetModal(false);
  engine::ShowPreviewWindow(report_, Pages());
  TqdrPreviewForm* form = engine::PreviewWindow(report_);
  engine::TqdrPreview& preview = *form->Preview();
  struct Watch : QObject {
    engine::TqdrPreviewPages* pages = nullptr;
    report::TqdrReport* report = nullptr;
    int pagesAtFirstPaint = -1;
    bool preparing = false;
    // Counts only the first paint that comes once the store has two pages, noting how many pages
    // there were and whether the engine was still running. Returning false lets the paint go
    // through.
    bool eventFilter(QObject*, QEvent* e) override {
      // Page 1 is complete once page 2 has begun.
      if (e->type() == QEvent::Paint && pagesAtFirstPaint < 0 && pages->PageCount() >= 2) {
        pagesAtFirstPaint = pages->PageCount();
        preparing = engine::ReportEngine(*report)->Preparing();
      }
      return false;
    }
  } watch;
  watch.pages = &Pages();
  watch.report = &report_;
  preview.Workspace()->viewport()->installEventFilter(&watch);
  int pageShown = -1;
  auto previous = preview.OnPagePrepared;
  preview.OnPagePrepared = [&](int page) {
    previous(page);
    // Sampled at page 6, while later pages are still coming.
    if (page == 6) pageShown = preview.PageNo();
  };
  ASSERT_TRUE(report_.Prepare()) << report_.ErrorsText();
  preview.Workspace()->viewport()->removeEventFilter(&watch);
  EXPECT_TRUE(watch.preparing) << "painted only once everything was prepared";
  EXPECT_GE(watch.pagesAtFirstPaint, 2);
  // Fewer than 12 pages at the first paint shows the paint did not wait for the end of the run.
  EXPECT_LT(watch.pagesAtFirstPaint, 12);
  EXPECT_EQ(1, pageShown) << "the window stays on page 1 while pages arrive";
}

// The clerk closes the modal window half-way: the close waits for Cancel, the
// run stops with the pages it made, and the report runs again in full.
TEST_F(PreparedWindowTest, ClosingHalfWayStopsTheRunAndTheReportRunsAgain) {
  // 400 records make a run long enough to interrupt.
  band_->SetRowCount(400);
  struct Seen {
    int pagesWhenAsked = -1;
    bool refusedWhileBusy = false;
    int pagesAtEnd = -1;
  } seen;
  // ShowReport runs a modal loop and returns only when the window closes, so the test acts from a
  // 1 ms timer inside that loop.
  QTimer poll;
  poll.setInterval(1);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    TqdrPreviewForm* form = engine::PreviewWindow(report_);
    engine::TqdrEngine* engine = engine::ReportEngine(report_);
    if (!form || !engine) return;
    engine::TqdrPreview& preview = *form->Preview();
    // On the first pass with at least 3 pages and the run still going, the test tries to close
    // (refused while busy) and then clicks Cancel.
    if (seen.pagesWhenAsked < 0 && engine->Preparing() && Pages().PageCount() >= 3) {
      seen.pagesWhenAsked = Pages().PageCount();
      form->close();
      seen.refusedWhileBusy = form->isVisible();
      QTest::mouseClick(preview.MessageCancel(), Qt::LeftButton);
    } else if (seen.pagesWhenAsked >= 0 && !engine->Preparing() && !preview.Busy()) {
      poll.stop();
      seen.pagesAtEnd = Pages().PageCount();
      form->close();
    }
  });
  poll.start();
  report_.ShowReport();  // modal: returns once the window is closed
  poll.stop();
  EXPECT_TRUE(seen.refusedWhileBusy);
  EXPECT_GE(seen.pagesWhenAsked, 3);
  EXPECT_TRUE(report_.Terminated());
  // The page count at the end is at least the count when Cancel was clicked: pages made between
  // Cancel and the stop are kept.
  EXPECT_GE(seen.pagesAtEnd, seen.pagesWhenAsked);
  EXPECT_LT(seen.pagesAtEnd, 400);
  EXPECT_EQ(nullptr, engine::PreviewWindow(report_));

  int pagesAtEnd = -1;
  report_.OnEndDoc = [&](report::TqdrReport* r) {
    pagesAtEnd = Pages().PageCount();
    engine::ClosePreviewWindow(*r);
  };
  // The second run is not interrupted: it makes all 400 pages, and Terminated is cleared for it.
  report_.ShowReport();
  EXPECT_EQ(400, pagesAtEnd);
  EXPECT_FALSE(report_.Terminated());
}

// An expression that fails on the fifth record: the run ends with its error,
// the window keeps the pages made so far, is no longer busy, and closes.
TEST_F(PreparedWindowTest, AnErrorHalfWayLeavesAUsableWindow) {
  // 10 div (5 - Line) divides by zero on record 5, so rows 1 to 4 are made first.
  dynamic_cast<report::TqdrMemoView*>(report_.FindObject("Memo1"))
      ->SetText("Row [Line] [10 div (5 - <Line>)]");
  report_.EngineOptions()->SetNewSilentMode(report::TqdrSilentMode::simSilent);
  report_.PreviewOptions()->SetModal(false);
  engine::ShowPreviewWindow(report_, Pages());
  TqdrPreviewForm* form = engine::PreviewWindow(report_);
  engine::TqdrPreview& preview = *form->Preview();
  // Prepare returns false, and the errors text names the division by zero.
  EXPECT_FALSE(report_.Prepare());
  EXPECT_NE(report_.ErrorsText().find("zero"), std::string::npos) << report_.ErrorsText();
  EXPECT_FALSE(preview.Busy());
  EXPECT_FALSE(preview.MessagePanel()->isVisible());
  EXPECT_GE(Pages().PageCount(), 4);
  EXPECT_LT(Pages().PageCount(), 12);
  EXPECT_EQ(Pages().PageCount(), preview.Workspace()->PageList().Count());
  EXPECT_TRUE(form->Button("btnPrint")->isEnabled());
  // Closing works once the run has ended, unlike while it is busy.
  form->close();
  EXPECT_FALSE(form->isVisible());
}

// ---------------------------------------------------------------------------
// Small windows.

TEST(SearchDialogTest, TextsAndLastEntry) {
  // The dialog opens with the given text selected, so typing replaces it.
  engine::TqdrSearchDialog dialog("abc");
  EXPECT_EQ("寻找文本", dialog.windowTitle().toStdString());
  EXPECT_EQ("abc", dialog.Text());
  EXPECT_EQ("abc", dialog.TextEdit()->selectedText().toStdString());
  EXPECT_EQ("起点", dialog.FromFirstPageBox()->text().toStdString());
  EXPECT_EQ("区分大小写", dialog.CaseSensitiveBox()->text().toStdString());
  EXPECT_EQ("确定", dialog.OkButton()->text().toStdString());
  dialog.CaseSensitiveBox()->setChecked(true);
  EXPECT_TRUE(dialog.CaseSensitive());
  // The from-first-page box starts unchecked.
  EXPECT_FALSE(dialog.FromFirstPage());
}

TEST(ProgressWindowTest, CancelAndTheDisabledOwner) {
  QWidget owner;
  owner.show();
  QApplication::setActiveWindow(&owner);
  {
    engine::TqdrProgress progress;
    EXPECT_EQ(QSize(271, 101), progress.size());
    // With the bar and Cancel shown (the later Start with false, false hides both), the active
    // window is disabled while the progress window shows.
    progress.Start(0, "Printing page 1", true, true);
    EXPECT_TRUE(progress.isVisible());
    EXPECT_FALSE(owner.isEnabled()) << "the active window waits";
    EXPECT_EQ(15, progress.MessageLabel()->y());
    EXPECT_TRUE(progress.Bar()->isVisibleTo(&progress));
    progress.SetMessage("Printing page 2");
    EXPECT_EQ("Printing page 2", progress.MessageLabel()->text().toStdString());
    // Cancel sets Terminated, hides the window and enables the owner again.
    QTest::mouseClick(progress.CancelButton(), Qt::LeftButton);
    EXPECT_TRUE(progress.Terminated());
    EXPECT_FALSE(progress.isVisible());
    EXPECT_TRUE(owner.isEnabled());
    // Start clears Terminated; without the bar, the label moves down from 15 to 35.
    progress.Start(0, "again", false, false);
    EXPECT_FALSE(progress.Terminated());
    EXPECT_EQ(35, progress.MessageLabel()->y()) << "no bar: the message moves down";
    EXPECT_FALSE(progress.CancelButton()->isVisibleTo(&progress));
  }
  EXPECT_TRUE(owner.isEnabled()) << "freed: the owner works again";
}

// ---------------------------------------------------------------------------
// What a user sees: the survey form in the window.

TEST(PreviewScreenshotTest, SurveyFormInTheWindow) {
  // Three survey rows give three pages.
  enginetest::SurveyRows survey(3, {{"xm0000", "张三"}});
  UseSurveyFonts();
  report::TqdrReport report;
  ASSERT_TRUE(survey.LoadSurvey(report));
  engine::TqdrPreviewPages pages(&report);
  engine::TqdrEngine run(report, pages);
  // The script is prepared and the pages are built directly by the engine, with no window
  // involved.
  ASSERT_TRUE(report.PrepareScript()) << report.ErrorsText();
  ASSERT_TRUE(run.BuildPages()) << report.ErrorsText();
  ASSERT_EQ(3, pages.PageCount());

  report.PreviewOptions()->SetModal(false);
  report.PreviewOptions()->SetMaximized(false);
  report.PreviewOptions()->SetButtons(pb::pbPrint | pb::pbSave | pb::pbExport | pb::pbZoom |
                                      pb::pbOutline | pb::pbPageSetup | pb::pbTools |
                                      pb::pbNavigator);
  engine::ShowPreviewWindow(report, pages);
  TqdrPreviewForm* form = engine::PreviewWindow(report);
  ASSERT_NE(nullptr, form);
  form->resize(1100, 900);
  QApplication::processEvents();
  form->Preview()->SetZoomMode(report::TqdrZoomMode::zmPageWidth);
  QImage shot = form->grab().toImage();
  SaveShot(shot, "preview_page_width.png");

  // Grey around the page, white paper, ink on it.
  QWidget* viewport = form->Preview()->Workspace()->viewport();
  const QImage view = viewport->grab().toImage();
  const QRect page = form->Preview()->Workspace()->PageRect(0);
  // x = 2 at mid-height lies left of the page, on the grey background (128).
  EXPECT_EQ(QColor(128, 128, 128), QColor(view.pixel(2, view.height() / 2)));
  int dark = 0;
  // Counts pixels darker than grey 100 in the band from 50 to 300 pixels below the page's top, 20
  // pixels in from each side.
  for (int y = page.top() + 50; y < std::min(view.height(), page.top() + 300); ++y)
    for (int x = page.left() + 20; x < page.right() - 20; ++x)
      if (qGray(view.pixel(x, y)) < 100) ++dark;
  EXPECT_GT(dark, 500) << "the form's title and lines";

  form->Preview()->SetZoomMode(report::TqdrZoomMode::zmManyPages);
  SaveShot(form->grab().toImage(), "preview_two_pages.png");
  // Found first in two-pages mode, then again at zoom 1 so the screenshot shows the match at full
  // size. MRN2 is on page 2.
  form->Preview()->FindText("MRN2", true, true);
  form->Preview()->SetZoom(1);
  form->Preview()->FindText("MRN2", true, true);
  SaveShot(form->grab().toImage(), "preview_found.png");
  EXPECT_EQ(2, form->Preview()->PageNo());
  // This window goes before a second one is built from the same report and store.
  delete form;

  // Captions under the pictures and the outline beside the pages.
  pages.SetCurrentPage(1);
  // Adds an item on page index 1, at top 0.
  pages.Outline()->LevelRoot();
  pages.Outline()->AddItem("MRN2", 0);
  pages.Outline()->LevelRoot();
  // Captions and the visible outline are report options that the new form reads.
  report.PreviewOptions()->SetShowCaptions(true);
  report.PreviewOptions()->SetOutlineVisible(true);
  // Built and shown directly, without ShowPreviewWindow.
  TqdrPreviewForm captions(report, pages);
  captions.resize(1100, 700);
  captions.show();
  QApplication::processEvents();
  EXPECT_TRUE(captions.Preview()->OutlineTree()->isVisible());
  EXPECT_EQ(1, captions.Preview()->OutlineTree()->topLevelItemCount());
  SaveShot(captions.grab().toImage(), "preview_captions.png");
}

}  // namespace
