// Editing in the designer as users do it, each case driven through the
// window: the font dialog opened and closed, the wheel over the inspector,
// clicks on bands and labels, band heights, inserting and pasting, the
// script language, deleting a group header, the variable dialog, zooming.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <functional>

#include "designer/band_editor.h"
#include "designer/data_tree.h"
#include "designer/design_edits.h"
#include "designer/designer.h"
#include "designer/designer_texts.h"
#include "designer/event_procedure.h"
#include "designer/memo_format_panel.h"
#include "designer_fixture.h"
#include "engine/printers.h"
#include "report/band.h"
#include "report/collections.h"
#include "report/font.h"
#include "report/options.h"
#include "report/persistent.h"
#include "report/types.h"
#include "report/view.h"
#include "tests/next_modal.h"

namespace designer {
namespace {

// Runs `act` on the modal dialog that the next call opens (once it shows).
void OnNextDialog(std::function<void(QDialog*)> act) {
  testutil::OnNextModal<QDialog>([act](QDialog* dialog) {
    ASSERT_NE(dialog, nullptr) << "no dialog opened";
    act(dialog);
  });
}

void PressOk(QDialog* dialog) {
  auto* box = dialog->findChild<QDialogButtonBox*>();
  ASSERT_NE(box, nullptr);
  box->button(QDialogButtonBox::Ok)->click();
}

// Page1: PageHeader1 (0-40), MasterData1 (40-100) with Memo1 at its
// top-left, PageFooter1 (100-130).
void BuildBands(report::TqdrReport& rep) {
  rep.PreviewOptions()->SetModal(false);
  rep.PreviewOptions()->SetMaximized(false);
  auto* page = new report::TqdrReportPage(&rep);
  page->SetName("Page1");
  auto place = [](report::TqdrBand* b, const char* name, double top, double height) {
    b->SetName(name);
    b->SetBounds(0, top, 700, height);
    return b;
  };
  place(new report::TqdrPageHeader(page), "PageHeader1", 0, 40);
  report::TqdrBand* data = place(new report::TqdrMasterData(page), "MasterData1", 40, 60);
  static_cast<report::TqdrMasterData*>(data)->SetRowCount(2);
  place(new report::TqdrPageFooter(page), "PageFooter1", 100, 30);
  auto* memo = new report::TqdrMemoView(data);
  memo->SetName("Memo1");
  memo->SetBounds(0, 0, 120, 20);
  memo->Memo()->SetText("行");
}

// A page point inside a band that no object covers: its right end, middle.
QPoint EmptyPartOf(const Designer& d, const std::string& band) {
  const QRectF r = d.PageRect(band);
  return d.Device({r.right() - 150, r.center().y()});
}

// OK on the font dialog of the survey title: untouched it changes nothing;
// a new size or style keeps the face 宋体 the dialog cannot show.
TEST(DesignerEditing, FontDialogChangesOnlyWhatWasChanged) {
  const struct {
    const char* name;
    std::function<void(QFontDialog*)> change;
    int size;
    uint32_t style;
  } cases[] = {
      {"untouched", [](QFontDialog*) {}, 14, report::font_style::fsBold},
      {"size only",
       [](QFontDialog* f) {
         QFont font = f->currentFont();
         font.setPointSize(20);
         f->setCurrentFont(font);
       },
       20, report::font_style::fsBold},
      {"italic added",
       [](QFontDialog* f) {
         QFont font = f->currentFont();
         font.setItalic(true);
         f->setCurrentFont(font);
       },
       14, report::font_style::fsBold | report::font_style::fsItalic},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Designer d;
    const std::string original = d.Doc().Snapshot();
    d.Click("Memo_HospitalName");
    report::TqdrFont* font = d.Find("Memo_HospitalName")->Font();
    ASSERT_EQ(font->Name(), "宋体");
    ASSERT_EQ(font->Size(), 14);
    ASSERT_EQ(font->Style(), report::font_style::fsBold);
    d.Inspector()->Refresh();
    auto* button = qobject_cast<QToolButton*>(d.Inspector()->Editor("Font"));
    ASSERT_NE(button, nullptr);
    OnNextDialog([&](QDialog* dialog) {
      auto* fonts = qobject_cast<QFontDialog*>(dialog);
      ASSERT_NE(fonts, nullptr);
      c.change(fonts);
      PressOk(dialog);
    });
    button->click();
    d.Settle();
    font = d.Find("Memo_HospitalName")->Font();
    EXPECT_EQ(font->Name(), "宋体");
    EXPECT_EQ(font->Size(), c.size);
    EXPECT_EQ(font->Style(), c.style);
    if (std::string(c.name) == "untouched") {
      EXPECT_EQ(d.Doc().Snapshot(), original);
      EXPECT_EQ(d.Doc().StepCount(), 0u);
    }
  }
}

// The designer on its own speaks Chinese in Qt's dialogs as well.
TEST(DesignerEditing, QtDialogsInChinese) {
  PrepareDesignerApplication(*qApp);
  Designer d;
  d.Click("Memo_HospitalName");
  d.Inspector()->Refresh();
  auto* button = qobject_cast<QToolButton*>(d.Inspector()->Editor("Font"));
  ASSERT_NE(button, nullptr);
  QString ok, cancel;
  OnNextDialog([&](QDialog* dialog) {
    auto* box = dialog->findChild<QDialogButtonBox*>();
    ok = box->button(QDialogButtonBox::Ok)->text();
    cancel = box->button(QDialogButtonBox::Cancel)->text();
    dialog->reject();
  });
  button->click();
  EXPECT_EQ(ok.remove('&'), "确定");
  EXPECT_TRUE(cancel.startsWith("取消")) << cancel.toStdString();
}

// The wheel over a drop-down of the inspector scrolls the rows and changes
// nothing; after an edit the rows stay where they were, the edited row keeps
// the focus.
TEST(DesignerEditing, InspectorWheelScrollsAndEditsKeepThePlace) {
  Designer d;
  d.form->resize(900, 480);
  d.Settle();
  d.Click("Memo_HospitalName");
  d.Inspector()->Refresh();
  auto* table = d.Inspector()->findChild<QTableWidget*>("properties");
  ASSERT_NE(table, nullptr);
  QScrollBar* bar = table->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the rows must not fit for this test";
  auto* combo = qobject_cast<QComboBox*>(d.Inspector()->Editor("HAlign"));
  ASSERT_NE(combo, nullptr);
  const int index = combo->currentIndex();
  const int before = bar->value();
  QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(combo, &wheel);
  d.Settle();
  EXPECT_EQ(combo->currentIndex(), index);
  EXPECT_EQ(d.Doc().StepCount(), 0u);
  EXPECT_GT(bar->value(), before) << "the rows scrolled";

  // Height typed near the bottom of the rows: the same rows stay in view.
  bar->setValue(bar->maximum());
  const int scrolled = bar->value();
  auto* edit = qobject_cast<QLineEdit*>(d.Inspector()->Editor("Height"));
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, "1");
  QTest::keyClick(edit, Qt::Key_Return);
  d.Settle();
  d.Settle();
  EXPECT_NEAR(d.Find("Memo_HospitalName")->Height(), PixelsPerUnit(d.Workspace()->Units()), 1e-6);
  EXPECT_EQ(bar->value(), scrolled);
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "Height");
}

// Lengths show in the unit, rounded to what the unit can express.
TEST(DesignerEditing, LengthsRoundedInTheUnit) {
  const struct {
    TqdrUnits units;
    double pixels;
    const char* shown;
  } cases[] = {
      {TqdrUnits::Centimetres, 120.94496, "3.2"}, {TqdrUnits::Inches, 120.94496, "1.26"},
      {TqdrUnits::Inches, 100, "1.042"},          {TqdrUnits::Pixels, 120.94496, "120.9"},
      {TqdrUnits::Centimetres, 0.001, "0"},       {TqdrUnits::Centimetres, -report::qr1cm, "-1"}};
  for (const auto& c : cases)
    EXPECT_EQ(LengthText(c.pixels, c.units).toStdString(), c.shown) << c.pixels;
  Designer d;
  d.Click("Memo_HospitalName");
  d.form->SetUnits(TqdrUnits::Inches);
  d.Inspector()->Refresh();
  EXPECT_EQ(d.Inspector()->Shown("Left"), "1.26");
  d.form->SetUnits(TqdrUnits::Centimetres);
}

// Colours by name (or $00BBGGRR), paper sizes by the printer's paper names,
// dates as dates: shown so and taken so.
TEST(DesignerEditing, TypedRowsShowNamesAndTakeThem) {
  Designer d(BuildBands);
  d.Click("Memo1");
  d.Inspector()->Refresh();
  auto* colours = qobject_cast<QComboBox*>(d.Inspector()->Editor("Color"));
  ASSERT_NE(colours, nullptr);
  EXPECT_GE(colours->findText("clRed"), 0);
  EXPECT_EQ(d.Inspector()->Shown("Color"), "clTransparent");
  colours->setCurrentIndex(colours->findText("clNavy"));
  emit colours->activated(colours->currentIndex());
  d.Settle();
  EXPECT_EQ(d.Find("Memo1")->AsView()->Color(), 0x800000);
  EXPECT_EQ(d.Inspector()->Shown("Color"), "clNavy");
  const struct {
    const char* typed;
    int value;
    const char* shown;
  } colourCases[] = {{"clRed", 0x0000FF, "clRed"},
                     {"$00804020", 0x804020, "$00804020"},
                     {"255", 0xFF, "clRed"},
                     {"CLWHITE", 0xFFFFFF, "clWhite"}};
  for (const auto& c : colourCases) {
    EXPECT_TRUE(d.Inspector()->Apply("Font.Color", c.typed)) << c.typed;
    EXPECT_EQ(d.Find("Memo1")->Font()->Color(), c.value) << c.typed;
    EXPECT_EQ(d.Inspector()->Shown("Font.Color"), c.shown) << c.typed;
  }
  EXPECT_FALSE(d.Inspector()->Apply("Font.Color", "clNowhere"));

  // The page: its paper by name; another paper brings its size.
  d.Doc().ClearSelection();
  d.Inspector()->Refresh();
  std::string a4, a5;
  if (engine::TqdrCustomPrinter* printer = engine::Printers().CurrentPrinter())
    for (const engine::TqdrPrinterChoice& paper : printer->Papers()) {
      if (paper.number == 9) a4 = paper.name;
      if (paper.number == 11) a5 = paper.name;
    }
  ASSERT_FALSE(a4.empty());
  ASSERT_FALSE(a5.empty());
  auto* page = d.Doc().CurrentPage();
  d.Doc().Change("A4", [&] { page->SetPaperSize(9); });
  EXPECT_EQ(d.Inspector()->Shown("PaperSize").toStdString(), a4);
  ASSERT_NE(qobject_cast<QComboBox*>(d.Inspector()->Editor("PaperSize")), nullptr);
  EXPECT_TRUE(d.Inspector()->Apply("PaperSize", QString::fromStdString(a5)));
  EXPECT_EQ(d.Doc().CurrentPage()->PaperSize(), 11);
  EXPECT_NEAR(d.Doc().CurrentPage()->PaperWidth(), 148, 0.5);

  // The report's dates.
  d.Trigger("actReport");
  EXPECT_TRUE(d.Inspector()->Apply("ReportOptions.CreateDate", "2026-12-13 10:30:00"));
  EXPECT_EQ(d.Inspector()->Shown("ReportOptions.CreateDate"), "2026-12-13 10:30:00");
  EXPECT_NEAR(GetPropertyValue(&d.report, "ReportOptions.CreateDate").ToDouble(), 46369.4375, 1e-6);
  EXPECT_FALSE(d.Inspector()->Apply("ReportOptions.CreateDate", "yesterday"));
}

// A click on an empty part of a band selects the band; growing it by its
// Height row or its handle moves the bands below; undo puts all back.
TEST(DesignerEditing, BandsStayStackedWhenOneGrows) {
  Designer d(BuildBands);
  QTest::mouseClick(d.Workspace(), Qt::LeftButton, {}, EmptyPartOf(d, "PageHeader1"));
  d.Settle();
  ASSERT_EQ(d.Doc().SelectedNames(), std::vector<std::string>{"PageHeader1"});
  const double cm = PixelsPerUnit(TqdrUnits::Centimetres);
  d.form->SetUnits(TqdrUnits::Centimetres);
  d.Type("Height", "2");
  EXPECT_NEAR(d.Find("PageHeader1")->Height(), 2 * cm, 1e-6);
  EXPECT_NEAR(d.Find("MasterData1")->Top(), 2 * cm, 1e-6);
  EXPECT_NEAR(d.Find("PageFooter1")->Top(), 2 * cm + 60, 1e-6);

  // The data band's bottom handle dragged down: the footer follows.
  QTest::mouseClick(d.Workspace(), Qt::LeftButton, {}, EmptyPartOf(d, "MasterData1"));
  d.Settle();
  ASSERT_EQ(d.Doc().SelectedNames(), std::vector<std::string>{"MasterData1"});
  const QRectF data = d.PageRect("MasterData1");
  d.Drag(d.Workspace(), d.Device({data.center().x(), data.bottom()}),
         d.Device({data.center().x(), data.bottom() + 40}));
  const double grown = d.Find("MasterData1")->Height() - 60;
  EXPECT_GT(grown, 20);
  EXPECT_NEAR(d.Find("PageFooter1")->Top(), data.bottom() + grown, 1e-6);
  // Made shorter again: the footer comes back up with it.
  d.Type("Height", "1");
  EXPECT_NEAR(d.Find("PageFooter1")->Top(), d.PageRect("MasterData1").bottom(), 1e-6);
  while (d.Doc().CanUndo()) d.Trigger("actUndo");
  EXPECT_NEAR(d.Find("MasterData1")->Top(), 40, 1e-9);
  EXPECT_NEAR(d.Find("PageFooter1")->Top(), 100, 1e-9);
  EXPECT_TRUE(d.errors.empty()) << d.errors.front();
}

// Bands lying on each other: clicks on the same empty spot take each in
// turn. A label never takes a click meant for an object under it.
TEST(DesignerEditing, EveryBandAndObjectCanBeClicked) {
  Designer d([](report::TqdrReport& rep) {
    BuildBands(rep);
    auto* page = rep.FindObject("Page1");
    auto* under = new report::TqdrChild(page);
    under->SetName("Child1");
    under->SetBounds(0, 40, 700, 60);
    // A memo over the whole header, so its label has no free corner.
    auto* wide = new report::TqdrMemoView(rep.FindObject("PageHeader1"));
    wide->SetName("Wide");
    wide->SetBounds(0, 0, 700, 40);
  });
  std::vector<std::string> taken;
  for (int i = 0; i < 3; ++i) {
    QTest::mouseClick(d.Workspace(), Qt::LeftButton, {}, EmptyPartOf(d, "MasterData1"));
    d.Settle();
    ASSERT_EQ(d.Doc().SelectedNames().size(), 1u);
    taken.push_back(d.Doc().SelectedNames()[0]);
  }
  EXPECT_EQ(taken, (std::vector<std::string>{"Child1", "MasterData1", "Child1"}));
  auto* header = d.Find("PageHeader1")->AsBand();
  const QPoint label = d.Workspace()->BandLabelRect(header).center().toPoint();
  QTest::mouseClick(d.Workspace(), Qt::LeftButton, {}, label);
  d.Settle();
  EXPECT_EQ(d.Doc().SelectedNames(), std::vector<std::string>{"Wide"});
}

// New objects go to a free place in the selected band, no taller than the
// band; a paste never lands on the original.
TEST(DesignerEditing, InsertedAndPastedObjectsLandOnFreePlaces) {
  Designer d(BuildBands);
  d.Click("Memo1");
  auto overlapsAnother = [&](const std::string& name) {
    const QRectF r = d.PageRect(name).adjusted(0.5, 0.5, -0.5, -0.5);
    for (TqdrComponent* c : d.Find("MasterData1")->Objects())
      if (c->Name() != name && r.intersects(d.PageRect(c->Name()))) return true;
    return false;
  };
  for (const char* action : {"ins_TqdrMemoView", "ins_TqdrShapeView", "ins_TqdrPictureView"}) {
    SCOPED_TRACE(action);
    d.Click("Memo1");
    d.Trigger(action);
    ASSERT_EQ(d.Doc().SelectedNames().size(), 1u);
    const std::string name = d.Doc().SelectedNames()[0];
    TqdrComponent* view = d.Find(name);
    EXPECT_EQ(view->Parent(), d.Find("MasterData1"));
    EXPECT_LE(view->Top() + view->Height(), 60 + 1e-6) << "inside the band";
    EXPECT_FALSE(overlapsAnother(name));
  }
  d.Click("Memo1");
  d.Trigger("actCopy");
  for (int i = 0; i < 2; ++i) {
    d.Trigger("actPaste");
    ASSERT_EQ(d.Doc().SelectedNames().size(), 1u);
    const QRectF pasted = d.PageRect(d.Doc().SelectedNames()[0]);
    for (TqdrComponent* c : d.Find("MasterData1")->Objects()) {
      if (c->Name() == d.Doc().SelectedNames()[0]) continue;
      EXPECT_FALSE(d.PageRect(c->Name()).topLeft() == pasted.topLeft()) << c->Name();
    }
  }
  EXPECT_TRUE(d.errors.empty()) << d.errors.front();
}

// Switching the language replaces the old language's empty program, so a
// handler written next compiles; code of the user's own stays, with a word.
TEST(DesignerEditing, ScriptLanguageSwitchReplacesTheEmptyProgram) {
  Designer d(BuildBands);
  d.Trigger("actReport");
  d.Inspector()->Refresh();
  auto* combo = qobject_cast<QComboBox*>(d.Inspector()->Editor("ScriptLanguage"));
  ASSERT_NE(combo, nullptr);
  for (const std::string& language : ScriptLanguages())
    EXPECT_GE(combo->findText(QString::fromStdString(language)), 0) << language;
  combo->setCurrentIndex(combo->findText("JScript"));
  emit combo->activated(combo->currentIndex());
  d.Settle();
  EXPECT_EQ(d.report.ScriptLanguage(), "JScript");
  EXPECT_EQ(d.report.ScriptText()->JoinedText(), "");
  d.Click("Memo1");
  d.Inspector()->Refresh();
  ASSERT_TRUE(d.Inspector()->ChooseHandler("OnBeforePrint", "Memo1OnBeforePrint"));
  EXPECT_TRUE(d.form->CheckScript()) << (d.errors.empty() ? "" : d.errors.back());

  // Code of its own: kept as it is, and the user is told.
  d.errors.clear();
  d.Trigger("actReport");
  ASSERT_TRUE(d.Inspector()->Apply("ScriptLanguage", "D++Azirez"));
  EXPECT_EQ(d.report.ScriptLanguage(), "D++Azirez");
  EXPECT_NE(d.report.ScriptText()->JoinedText().find("Memo1OnBeforePrint"), std::string::npos);
  EXPECT_EQ(d.errors.size(), 1u);
  // Undo: the first language and its program come back.
  while (d.Doc().CanUndo()) d.Trigger("actUndo");
  EXPECT_EQ(d.report.ScriptLanguage(), "VuredeVizivo");
  EXPECT_EQ(d.report.ScriptText()->JoinedText(), "begin\r\n\r\nend.");
  const struct {
    const char* language;
    const char* script;
    bool empty;
  } programs[] = {{"VuredeVizivo", "begin\r\n\r\nend.", true},
                  {"VuredeVizivo", " BEGIN END. ", true},
                  {"VuredeVizivo", "begin x := 1; end.", false},
                  {"D++Azirez", "{\n}", true},
                  {"JScript", "", true},
                  {"JScript", "var a;", false}};
  for (const auto& p : programs)
    EXPECT_EQ(IsEmptyMainProgram(p.language, p.script), p.empty) << p.script;
}

// Deleting a group header takes its footer with it (the run would stop on
// a footer without its header); undo brings both back.
TEST(DesignerEditing, DeletingAGroupHeaderDeletesItsFooter) {
  Designer d([](report::TqdrReport& rep) {
    BuildBands(rep);
    auto* page = rep.FindObject("Page1");
    rep.FindObject("MasterData1")->SetTop(70);
    rep.FindObject("PageFooter1")->SetTop(160);
    auto* header = new report::TqdrGroupHeader(page);
    header->SetName("GroupHeader1");
    header->SetBounds(0, 40, 700, 30);
    header->SetCondition("1");
    auto* footer = new report::TqdrGroupFooter(page);
    footer->SetName("GroupFooter1");
    footer->SetBounds(0, 130, 700, 30);
  });
  EXPECT_EQ(GroupFooterOf(d.Doc().CurrentPage(), d.Find("GroupHeader1")->AsBand()),
            d.Find("GroupFooter1"));
  QTest::mouseClick(d.Workspace(), Qt::LeftButton, {}, EmptyPartOf(d, "GroupHeader1"));
  d.Settle();
  ASSERT_EQ(d.Doc().SelectedNames(), std::vector<std::string>{"GroupHeader1"});
  d.Trigger("actDelete");
  EXPECT_EQ(d.Find("GroupHeader1"), nullptr);
  EXPECT_EQ(d.Find("GroupFooter1"), nullptr);
  d.form->Preview();
  EXPECT_TRUE(d.errors.empty()) << d.errors.front();
  d.Trigger("actUndo");
  EXPECT_NE(d.Find("GroupHeader1"), nullptr);
  EXPECT_NE(d.Find("GroupFooter1"), nullptr);
}

// The band editor offers a footer to a group header that has none, even when
// another group has one; the footer added pairs with that header.
TEST(DesignerEditing, BandEditorAddsAFooterToTheHeaderWithout) {
  Designer d([](report::TqdrReport& rep) {
    BuildBands(rep);
    auto* page = rep.FindObject("Page1");
    rep.FindObject("MasterData1")->SetTop(100);
    rep.FindObject("PageFooter1")->SetTop(220);
    auto band = [&](report::TqdrBand* b, const char* name, double top) {
      b->SetName(name);
      b->SetBounds(0, top, 700, 30);
      return b;
    };
    band(new report::TqdrGroupHeader(page), "Outer", 40);
    band(new report::TqdrGroupHeader(page), "Inner", 70);
    band(new report::TqdrGroupFooter(page), "OuterFooter", 160);
  });
  report::TqdrReportPage* page = d.Doc().CurrentPage();
  ASSERT_EQ(GroupFooterOf(page, d.Find("Inner")->AsBand()), d.Find("OuterFooter"))
      << "a footer pairs with the nearest header above it";
  bool offered = false;
  d.form->AskBand = [&](TqdrBandEditor& editor) {
    offered = editor.Footer() && editor.Footer()->isEnabled() && !editor.Footer()->isChecked();
    if (editor.Footer()) editor.Footer()->setChecked(true);
    return true;
  };
  d.form->EditBand(d.Find("Outer")->AsBand());
  EXPECT_TRUE(offered);
  int footers = 0;
  for (report::TqdrBand* b : BandsOf(d.Doc().CurrentPage()))
    footers += dynamic_cast<report::TqdrGroupFooter*>(b) != nullptr;
  EXPECT_EQ(footers, 2);
  EXPECT_NE(GroupFooterOf(d.Doc().CurrentPage(), d.Find("Outer")->AsBand()), nullptr);
  EXPECT_NE(GroupFooterOf(d.Doc().CurrentPage(), d.Find("Inner")->AsBand()), nullptr);
}

// The data band's question lists the datasets the program bound as well.
TEST(DesignerEditing, DataBandQuestionListsTheDatasets) {
  report::TqdrUserDataSet bound;  // outlives the report that lists it
  bound.SetUserName("People");
  Designer d(BuildBands);
  d.form->DataTree()->SetBoundDataSets({&bound});
  std::vector<std::string> offered;
  d.form->AskDataSet = [&](const std::vector<std::string>& names, std::string& chosen) {
    offered = names;
    chosen = "People";
    return true;
  };
  d.form->InsertBand("TqdrMasterData");
  EXPECT_NE(std::find(offered.begin(), offered.end(), "People"), offered.end());
  ASSERT_EQ(d.Doc().SelectedNames().size(), 1u);
  EXPECT_EQ(d.Find(d.Doc().SelectedNames()[0])->AsBand()->DataSetName(), "People");
}

// An expression the check refuses brings the question back with what was
// typed, until it is right or cancelled.
TEST(DesignerEditing, VariableQuestionKeepsTheInput) {
  Designer d(BuildBands);
  std::vector<std::pair<std::string, std::string>> asked;
  d.form->DataTree()->AskVariable = [&](std::string& name, std::string& expression) {
    asked.emplace_back(name, expression);
    if (asked.size() == 1) {
      name = "Total";
      expression = "1 +";
      return true;
    }
    if (asked.size() == 2) {
      expression = "1 + 2";
      return true;
    }
    return false;
  };
  d.form->DataTree()->AskAddVariable("");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1], (std::pair<std::string, std::string>("Total", "1 +")));
  EXPECT_EQ(d.errors.size(), 1u);
  ASSERT_GE(d.report.Variables()->IndexOf("Total"), 0);
  EXPECT_EQ(d.report.Variables()->Items(d.report.Variables()->IndexOf("Total"))->Value().ToString(),
            "1 + 2");
}

// Ctrl+wheel zooms; the plain wheel leaves the zoom alone. The window
// opens no larger than the screen.
TEST(DesignerEditing, CtrlWheelZoomsAndTheWindowFitsTheScreen) {
  Designer d(BuildBands);
  const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
  report::TqdrReport other;
  BuildBands(other);
  TqdrDesignerForm fresh(other, "");
  EXPECT_LE(fresh.width(), screen.width());
  EXPECT_LE(fresh.height(), screen.height());
  const double zoom = d.Workspace()->Zoom();
  auto wheel = [&](Qt::KeyboardModifiers mods, int delta) {
    QWheelEvent e(QPointF(50, 50), d.Workspace()->mapToGlobal(QPointF(50, 50)), QPoint(),
                  QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(d.Workspace(), &e);
    d.Settle();
  };
  wheel(Qt::NoModifier, 120);
  EXPECT_DOUBLE_EQ(d.Workspace()->Zoom(), zoom);
  wheel(Qt::ControlModifier, 120);
  EXPECT_DOUBLE_EQ(d.Workspace()->Zoom(), zoom * 1.25);
  wheel(Qt::ControlModifier, -120);
  EXPECT_DOUBLE_EQ(d.Workspace()->Zoom(), zoom);
}

// Each resource key is defined once: a second line would replace the first
// one's text wherever it is used (the highlight condition read 分组条件).
TEST(DesignerEditing, ResourceKeysDefinedOnce) {
  std::map<std::string, int> seen;
  const std::string_view lines = DesignerTextLines();
  size_t at = 0;
  while (at < lines.size()) {
    size_t end = lines.find('\n', at);
    if (end == std::string_view::npos) end = lines.size();
    const std::string_view line = lines.substr(at, end - at);
    if (const size_t eq = line.find('='); eq != std::string_view::npos)
      ++seen[std::string(line.substr(0, eq))];
    at = end + 1;
  }
  for (const auto& [key, count] : seen) EXPECT_EQ(count, 1) << key;
  EXPECT_EQ(Text("dsCondition"), "条件");
}

}  // namespace
}  // namespace designer
