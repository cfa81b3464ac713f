// The designer's panels driven as a person would: the report tree (select,
// rename, reorder, reach an object hidden under another), the formatting
// toolbars, and the picture row of the inspector with a real PNG file, the
// template saved and read back.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QCompleter>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QToolButton>
#include <QTreeWidget>
#include <fstream>
#include <map>

#include "designer/data_tree.h"
#include "designer/design_edits.h"
#include "designer/designer_texts.h"
#include "designer/format_bars.h"
#include "designer/memo_editor.h"
#include "designer/report_check.h"
#include "designer/report_tree.h"
#include "designer/script_editor.h"
#include "designer_fixture.h"
#include "preview/page_settings_form.h"
#include "report/band.h"
#include "report/collections.h"
#include "report/dataset.h"
#include "report/font.h"
#include "report/frame.h"
#include "report/options.h"
#include "report/persistent.h"
#include "report/picture.h"
#include "report/types.h"
#include "report/view.h"

namespace designer {
namespace {

using designer_test::ReadFile;

// Page1 with MasterData1 holding Memo1 and Hidden (under Memo1, same place)
// and Memo2; Page2 with Far.
void BuildTwoPages(report::TqdrReport& rep) {
  rep.PreviewOptions()->SetModal(false);
  for (const char* pageName : {"Page1", "Page2"}) {
    auto* page = new report::TqdrReportPage(&rep);
    page->SetName(pageName);
    auto* band = new report::TqdrMasterData(page);
    band->SetName(std::string("MasterData") + pageName[4]);
    band->SetBounds(0, 20, 700, 100);
  }
  auto add = [&](const char* band, const char* name, double left) {
    auto* memo = new report::TqdrMemoView(rep.FindObject(band));
    memo->SetName(name);
    memo->SetBounds(left, 10, 150, 30);
    memo->Memo()->SetText(name);
  };
  add("MasterData1", "Hidden", 10);
  add("MasterData1", "Memo1", 10);
  add("MasterData1", "Memo2", 200);
  add("MasterData2", "Far", 10);
}

std::vector<std::string> ChildNames(TqdrComponent* parent) {
  std::vector<std::string> names;
  for (TqdrComponent* c : parent->Objects()) names.push_back(c->Name());
  return names;
}

TEST(DesignerPanels, ReportTreeSelectsRenamesAndReorders) {
  Designer d(BuildTwoPages);
  TqdrReportTree* tree = d.form->ReportTree();
  ASSERT_NE(tree, nullptr);
  d.Settle();
  // Hidden lies under Memo1: a click on the page takes Memo1, the tree takes Hidden.
  d.Click("Memo1");
  EXPECT_EQ(d.Doc().SelectedNames(), std::vector<std::string>{"Memo1"});
  ASSERT_NE(tree->ItemOf("Hidden"), nullptr);
  tree->SelectItem(tree->ItemOf("Hidden"));
  d.Settle();
  EXPECT_EQ(d.Doc().SelectedNames(), std::vector<std::string>{"Hidden"});
  // An object of the second page: its page shows.
  tree->SelectItem(tree->ItemOf("Far"));
  d.Settle();
  EXPECT_EQ(d.Doc().PageIndex(), 1);
  EXPECT_EQ(d.form->PageTabs()->currentIndex(), 1);
  EXPECT_EQ(d.Doc().SelectedNames(), std::vector<std::string>{"Far"});

  // Renamed by editing its item; a name in use is refused.
  const size_t steps = d.Doc().StepCount();
  tree->ItemOf("Hidden")->setText(0, "Under");
  d.Settle();
  EXPECT_NE(d.Find("Under"), nullptr);
  EXPECT_EQ(d.Doc().StepCount(), steps + 1);
  tree->ItemOf("Under")->setText(0, "Memo2");
  d.Settle();
  EXPECT_NE(d.Find("Under"), nullptr);
  EXPECT_EQ(d.errors.size(), 1u);
  EXPECT_NE(tree->ItemOf("Under"), nullptr) << "the tree shows the name kept";

  // Moved later among its siblings: printed over Memo1 now.
  EXPECT_TRUE(tree->MoveBy("Under", 1));
  EXPECT_EQ(ChildNames(d.Find("MasterData1")),
            (std::vector<std::string>{"Memo1", "Under", "Memo2"}));
  EXPECT_FALSE(tree->MoveBy("Memo2", 5)) << "already the last";
  d.Trigger("actUndo");
  d.Trigger("actUndo");
  EXPECT_EQ(ChildNames(d.Find("MasterData1")),
            (std::vector<std::string>{"Hidden", "Memo1", "Memo2"}));
}

TEST(DesignerPanels, FormattingToolbarsChangeTheSelection) {
  Designer d(BuildTwoPages);
  const std::string original = d.Doc().Snapshot();
  d.Click("Memo1");
  d.Click("Memo2", Qt::ShiftModifier);
  ASSERT_EQ(d.Doc().Selection().size(), 2u);
  auto act = [&](const char* name) {
    auto* a = d.form->findChild<QAction*>(name);
    EXPECT_NE(a, nullptr) << name;
    if (a) a->trigger();
    d.Settle();
  };
  auto both = [&](const std::function<void(TqdrComponent*)>& check) {
    for (const char* name : {"Memo1", "Memo2"}) {
      SCOPED_TRACE(name);
      check(d.Find(name));
    }
  };
  act("fmtBold");
  both([](TqdrComponent* c) { EXPECT_EQ(c->Font()->Style(), report::font_style::fsBold); });
  EXPECT_TRUE(d.form->findChild<QAction*>("fmtBold")->isChecked());
  act("fmtUnderline");
  both([](TqdrComponent* c) {
    EXPECT_EQ(c->Font()->Style(), report::font_style::fsBold | report::font_style::fsUnderline);
  });
  TqdrFormatBars* bars = d.form->FormatBars();
  bars->FontName()->setCurrentText("黑体");
  emit bars->FontName()->activated(0);
  bars->FontSize()->setCurrentText("16");
  emit bars->FontSize()->activated(0);
  d.Settle();
  both([](TqdrComponent* c) {
    EXPECT_EQ(c->Font()->Name(), "黑体");
    EXPECT_EQ(c->Font()->Size(), 16);
  });
  act("fmtAlignCenter");
  act("fmtAlignBottom");
  both([](TqdrComponent* c) {
    EXPECT_EQ(c->AsMemo()->HAlign(), report::TqdrHAlign::haCenter);
    EXPECT_EQ(c->AsMemo()->VAlign(), report::TqdrVAlign::vaBottom);
  });
  act("fmtFrameAll");
  act("fmtFrameLeft");  // off again
  bars->FrameWidth()->setCurrentText("2");
  emit bars->FrameWidth()->activated(0);
  d.Settle();
  both([](TqdrComponent* c) {
    EXPECT_EQ(c->AsView()->Frame()->Typ(), report::frame_typ::ftAll & ~report::frame_typ::ftLeft);
    EXPECT_DOUBLE_EQ(c->AsView()->Frame()->Width(), 2);
  });
  bars->AskColor = [](const QColor&) { return QColor(255, 0, 0); };
  act("fmtTextColor");
  bars->AskColor = [](const QColor&) { return QColor(0, 0, 255); };
  act("fmtFillColor");
  both([](TqdrComponent* c) {
    EXPECT_EQ(c->Font()->Color(), 0x0000FF);
    EXPECT_EQ(c->AsView()->Color(), 0xFF0000);
  });
  // A size that is no number changes nothing and says so.
  const size_t steps = d.Doc().StepCount();
  bars->FontSize()->setCurrentText("abc");
  emit bars->FontSize()->activated(0);
  EXPECT_EQ(d.Doc().StepCount(), steps);
  EXPECT_EQ(d.errors.size(), 1u);
  while (d.Doc().CanUndo()) d.Trigger("actUndo");
  EXPECT_EQ(d.Doc().Snapshot(), original);
}

std::string WriteImage(const QTemporaryDir& dir, const char* name, const char* format) {
  QImage image(40, 20, QImage::Format_ARGB32);
  image.fill(qRgba(220, 20, 20, 255));
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < 20; ++y) image.setPixel(x, y, qRgba(0, 0, 0, 0));
  const QString file = dir.filePath(name);
  EXPECT_TRUE(image.save(file, format)) << name;
  return file.toStdString();
}

// A picture loaded from a file shows in the inspector, is kept in the
// template, reads back as the same bytes and draws; Clear empties it.
TEST(DesignerPanels, PictureLoadedShownSavedAndCleared) {
  QTemporaryDir dir;
  const std::string png = WriteImage(dir, "logo.png", "PNG");
  const std::string jpeg = WriteImage(dir, "logo.jpg", "JPEG");
  const std::string text = dir.filePath("notes.png").toStdString();
  std::ofstream(text) << "not a picture";
  Designer d(BuildTwoPages);
  d.Click("Memo2");
  d.Trigger("ins_TqdrPictureView");
  ASSERT_EQ(d.Doc().SelectedNames().size(), 1u);
  const std::string name = d.Doc().SelectedNames()[0];
  d.Inspector()->Refresh();
  auto* load = qobject_cast<QToolButton*>(d.Inspector()->Editor("Picture.load"));
  ASSERT_NE(load, nullptr);

  const struct {
    std::string file;
    const char* shown;  // empty: refused
  } files[] = {{text, ""}, {jpeg, "TJPEGImage 40x20"}, {png, "TPngImage 40x20"}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    d.errors.clear();
    d.Inspector()->AskPictureFile = [&f] { return f.file; };
    load = qobject_cast<QToolButton*>(d.Inspector()->Editor("Picture.load"));
    ASSERT_NE(load, nullptr);
    load->click();
    d.Settle();
    if (!*f.shown) {
      EXPECT_EQ(d.errors.size(), 1u);
      EXPECT_EQ(d.Inspector()->Shown("Picture"), "");
      continue;
    }
    EXPECT_TRUE(d.errors.empty()) << d.errors.front();
    EXPECT_EQ(d.Inspector()->Shown("Picture"), f.shown);
    auto* preview = qobject_cast<QLabel*>(d.Inspector()->Editor("Picture.preview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->pixmap().isNull());
  }
  // Saved and read back: the PNG file's bytes, drawn with its transparency.
  const std::string out = dir.filePath("with_picture.qr3").toStdString();
  d.form->AskFileName = [out] { return out; };
  d.Trigger("actSaveAs");
  report::TqdrReport reloaded;
  ASSERT_TRUE(reloaded.LoadFromFile(out));
  auto* view = dynamic_cast<report::TqdrPictureView*>(reloaded.FindObject(name));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Picture()->GraphicClass(), "TPngImage");
  EXPECT_EQ(view->Picture()->Data(), ReadFile(png));
  view->SetBounds(0, 0, 40, 20);
  view->SetStretched(false);
  QImage canvas(60, 40, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  {
    QPainter p(&canvas);
    view->Draw(p, 1, 1, -view->AbsLeft(), -view->AbsTop());
  }
  EXPECT_EQ(canvas.pixel(30, 10), qRgb(220, 20, 20));
  EXPECT_EQ(canvas.pixel(5, 10), qRgb(255, 255, 255)) << "the transparent half shows the paper";

  // Another object's rows take the usual height again (the picture's row was taller).
  d.Click("Memo2");
  d.Settle();
  auto* table = d.Inspector()->findChild<QTableWidget*>("properties");
  ASSERT_NE(table, nullptr);
  for (int r = 0; r < table->rowCount(); ++r)
    EXPECT_EQ(table->rowHeight(r), table->verticalHeader()->defaultSectionSize()) << r;
  d.Doc().Select({d.Find(name)});
  d.Settle();
  auto* clear = qobject_cast<QToolButton*>(d.Inspector()->Editor("Picture.clear"));
  ASSERT_NE(clear, nullptr);
  clear->click();
  d.Settle();
  EXPECT_EQ(d.Inspector()->Shown("Picture"), "");
  EXPECT_TRUE(dynamic_cast<report::TqdrPictureView*>(d.Find(name))->Picture()->IsEmpty());
  d.Trigger("actUndo");
  EXPECT_EQ(dynamic_cast<report::TqdrPictureView*>(d.Find(name))->Picture()->GraphicClass(),
            "TPngImage");
}

// New gives an empty A4 template that saves (asking for its name) and loads;
// Open asks about changes first; pages are added, set up and deleted.
TEST(DesignerPanels, NewOpenPageSetupAndPages) {
  QTemporaryDir dir;
  Designer d(BuildTwoPages);
  d.Doc().Change("move", [&] { MoveBy({d.Find("Memo1")}, 5, 0); });
  int asked = 0;
  d.form->AskSave = [&asked] {
    ++asked;
    return 1;  // discard
  };
  d.Trigger("actNew");
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(d.Doc().Pages().size(), 1u);
  report::TqdrReportPage* page = d.Doc().Pages()[0];
  EXPECT_EQ(page->PaperSize(), 9);
  EXPECT_NEAR(page->PaperWidth(), 210, 0.01);
  EXPECT_NEAR(page->PaperHeight(), 297, 0.01);
  EXPECT_EQ(d.Find("Memo1"), nullptr);
  EXPECT_FALSE(d.Doc().Modified());
  EXPECT_EQ(d.form->PageTabs()->count(), 2);

  // Pages: one added and shown; the last one cannot go.
  d.Trigger("actAddPage");
  ASSERT_EQ(d.Doc().Pages().size(), 2u);
  EXPECT_EQ(d.Doc().PageIndex(), 1);
  EXPECT_EQ(d.form->PageTabs()->count(), 3);
  // Page setup on the new page: landscape, through the real dialog.
  d.form->AskPageSettings = [](QDialog& dialog) {
    auto* settings = dynamic_cast<engine::TqdrPageSettingsForm*>(&dialog);
    EXPECT_NE(settings, nullptr);
    if (!settings) return false;
    settings->LandscapeButton()->setChecked(true);
    settings->accept();
    return true;
  };
  d.Trigger("actPageSetup");
  EXPECT_NEAR(d.Doc().Pages()[1]->PaperWidth(), 297, 0.01);
  EXPECT_NEAR(d.Doc().Pages()[0]->PaperWidth(), 210, 0.01) << "only the page shown";
  d.form->AskYesNo = [](const std::string&) { return true; };
  d.Trigger("actDeletePage");
  EXPECT_EQ(d.Doc().Pages().size(), 1u);
  EXPECT_EQ(d.form->PageTabs()->count(), 2);
  d.errors.clear();
  d.Trigger("actDeletePage");
  EXPECT_EQ(d.Doc().Pages().size(), 1u);
  EXPECT_EQ(d.errors.size(), 1u);

  // Save asks for a name; the file loads as a template.
  const std::string out = dir.filePath("new.qr3").toStdString();
  d.form->AskFileName = [out] { return out; };
  d.Trigger("actSave");
  report::TqdrReport reloaded;
  ASSERT_TRUE(reloaded.LoadFromFile(out));
  EXPECT_EQ(ReadFile(out), d.Doc().Snapshot());
  EXPECT_EQ(d.Doc().FileName(), out);

  // Open: the file chosen comes in.
  d.form->AskOpenFileName = [] { return designer_test::kSurveyTemplate; };
  d.Trigger("actOpen");
  EXPECT_NE(d.Find("Memo_HospitalName"), nullptr);
  EXPECT_EQ(d.Doc().FileName(), designer_test::kSurveyTemplate);
}

// The whole-report check lists each kind of problem with its object; a click
// on a line selects the object (on its page); a sound report has none.
TEST(DesignerPanels, CheckPanelListsProblemsAndSelectsTheirObjects) {
  report::TqdrUserDataSet people;  // outlives the report
  people.SetUserName("People");
  people.Fields()->SetLines({"Name", "Age"});
  Designer d([](report::TqdrReport& rep) {
    BuildTwoPages(rep);
    auto* page = rep.FindObject("Page1");
    auto* footer = new report::TqdrGroupFooter(page);
    footer->SetName("Orphan");
    footer->SetBounds(0, 200, 700, 30);
    auto* under = new report::TqdrChild(page);
    under->SetName("Under");
    under->SetBounds(0, 100, 700, 40);  // MasterData1 reaches to 120
    auto* far = rep.FindObject("MasterData2")->AsBand();
    far->SetDataSetName("Nowhere");
    auto add = [&](const char* name, const char* text, double top) {
      auto* memo = new report::TqdrMemoView(rep.FindObject("MasterData1"));
      memo->SetName(name);
      memo->SetBounds(400, top, 100, 20);
      memo->Memo()->SetText(text);
    };
    add("Sticking", "x", 90);  // reaches below its 100-pixel band
    add("NoField", "[People.\"Nope\"]", 10);
    add("BadSum", "[1 +]", 40);
    add("Good", "[People.\"Name\"]", 65);
  });
  d.form->DataTree()->SetBoundDataSets({&people});
  // As qdrdesign does: previews and checks see the bound datasets.
  d.form->BeforePreview = [&people](report::TqdrReport& r) {
    if (!r.Datasets()->Find(&people)) r.Datasets()->AddDataSet(&people);
  };
  const std::vector<TqdrProblem> problems = d.form->CheckReport();
  std::map<std::string, std::string> found;
  for (const TqdrProblem& p : problems) found[p.object] = p.message;
  const struct {
    const char* object;
    const char* key;
  } expected[] = {{"Orphan", "dsCheckOrphanFooter"},  {"Under", "dsCheckOverlap"},
                  {"Sticking", "dsCheckOutside"},     {"MasterData2", "dsCheckUnknownDataSet"},
                  {"NoField", "dsCheckUnknownField"}, {"BadSum", "dsCheckExpression"}};
  for (const auto& e : expected) {
    ASSERT_TRUE(found.count(e.object)) << e.object;
    EXPECT_EQ(found[e.object].rfind(Text(e.key), 0), 0u) << e.object << ": " << found[e.object];
  }
  EXPECT_EQ(found.count("Good"), 0u) << found["Good"];
  EXPECT_EQ(problems.size(), std::size(expected));
  QListWidget* list = d.form->CheckList();
  ASSERT_EQ(list->count(), static_cast<int>(problems.size()));
  EXPECT_TRUE(list->isVisible());
  // A click on the unknown dataset's line: its band on the second page.
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->text().startsWith("MasterData2")) {
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                        list->visualItemRect(list->item(i)).center());
      break;
    }
  d.Settle();
  EXPECT_EQ(d.Doc().PageIndex(), 1);
  EXPECT_EQ(d.Doc().SelectedNames(), std::vector<std::string>{"MasterData2"});

  Designer sound(BuildTwoPages);
  EXPECT_TRUE(sound.form->CheckReport().empty());
  EXPECT_EQ(sound.form->CheckList()->count(), 1);
}

// The survey template with every panel in use: the tree on the selection, a
// picture in the inspector, the check's list. Under Xvfb with
// SURVEY_RENDER_DIR set, the window is saved as designer_panels.png.
TEST(DesignerPanels, SurveyTemplateWithEveryPanel) {
  QTemporaryDir dir;
  const std::string png = WriteImage(dir, "logo.png", "PNG");
  Designer d;
  d.form->resize(1280, 900);
  d.Click("Memo_HospitalName");
  d.Trigger("ins_TqdrPictureView");
  ASSERT_EQ(d.Doc().SelectedNames().size(), 1u);
  const std::string name = d.Doc().SelectedNames()[0];
  EXPECT_TRUE(d.Inspector()->LoadPicture("Picture", png));
  d.form->CheckReport();
  d.Doc().Select({d.Find(name)});
  d.Settle();
  d.Settle();
  EXPECT_TRUE(d.form->ReportTree()->isVisible());
  EXPECT_TRUE(d.form->CheckList()->isVisible());
  EXPECT_LT(d.form->CheckList()->height(), 120) << "one line of news leaves the page in view";
  EXPECT_EQ(d.form->ReportTree()->currentItem(), d.form->ReportTree()->ItemOf(name));
  auto* preview = qobject_cast<QLabel*>(d.Inspector()->Editor("Picture.preview"));
  ASSERT_NE(preview, nullptr);
  EXPECT_FALSE(preview->pixmap().isNull());
  // The picture row in view for the picture.
  auto* table = d.Inspector()->findChild<QTableWidget*>("properties");
  for (int r = 0; table && r < table->rowCount(); ++r)
    if (QWidget* cell = table->cellWidget(r, 1); cell && cell->isAncestorOf(preview))
      table->scrollTo(table->model()->index(r, 1), QAbstractItemView::PositionAtCenter);
  designer_test::SaveShot(d.form.get(), "designer_panels");
  // A memo: the formatting toolbars show its font, style and frame.
  d.Click("Memo_HospitalName");
  d.Settle();
  EXPECT_TRUE(d.form->FormatBars()->FontName()->isEnabled());
  EXPECT_EQ(d.form->FormatBars()->FontName()->currentText(), "宋体");
  EXPECT_TRUE(d.form->findChild<QAction*>("fmtBold")->isChecked());
  designer_test::SaveShot(d.form.get(), "designer_toolbars");
}

// Ctrl+Space completes the word before the cursor: object names and runtime
// functions in the code tab, fields in the memo text; Enter takes the first.
TEST(DesignerPanels, NamesCompleteInTheCodeAndTheMemoText) {
  report::TqdrUserDataSet people;  // outlives the report
  people.SetUserName("People");
  people.Fields()->SetLines({"Name", "Age"});
  Designer d([&people](report::TqdrReport& rep) {
    BuildTwoPages(rep);
    rep.Datasets()->AddDataSet(&people);
  });
  auto complete = [](QPlainTextEdit* edit, const QString& typed) {
    return designer_test::CompleteAtEnd(edit, typed);
  };
  QTabBar* tabs = d.form->PageTabs();
  tabs->setCurrentIndex(tabs->count() - 1);
  d.Settle();
  QPlainTextEdit* code = d.form->CodeEditor();
  code->setFocus();
  code->moveCursor(QTextCursor::End);
  QTest::keyClick(code, Qt::Key_Return);
  EXPECT_TRUE(complete(code, "Hidd").endsWith("\nHidden"));
  EXPECT_TRUE(complete(code, " IntToS").endsWith(" IntToStr"));
  EXPECT_TRUE(complete(code, " Nothing_like_it").endsWith(" Nothing_like_it"))
      << "no name fits: the text stays";

  TqdrMemoEditor editor(d.Doc(), "", "[,]", nullptr, d.form.get());
  editor.show();
  d.Settle();
  EXPECT_EQ(complete(editor.Editor(), "[Peo"), "[People.\"Age\"");
}

}  // namespace
}  // namespace designer
