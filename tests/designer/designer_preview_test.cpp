// Previews from the designer (errors shown in the designer, pages in the
// preview window), and the preview's edit-page button with the designer
// installed: the page is designed in a copy (objects placed on the page, no
// bands) and the designed page replaces the prepared one when confirmed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <fstream>
#include <regex>
#include <set>

#include "designer/design_document.h"
#include "designer/designer.h"
#include "designer/designer_form.h"
#include "designer/property_panel.h"
#include "engine/preview_pages.h"
#include "engine/report_runtime.h"
#include "platform/db/db_session.h"
#include "preview/preview.h"
#include "preview/preview_form.h"
#include "report/band.h"
#include "report/collections.h"
#include "report/db/query_datasets.h"
#include "report/db_dataset.h"
#include "report/options.h"
#include "report/page.h"
#include "report/report.h"
#include "report/view.h"
#include "survey_template.h"

namespace designer {
namespace {

// Two memo texts go through the designer's preview. The unknown name must fail with exactly one
// error that contains it and no preview report. Line# must prepare one page. In both cases the
// design document's snapshot and undo step count stay as they were, and rep itself never gets a
// preview window.
TEST(DesignerPreview, ErrorsShownInTheDesignerPagesInThePreview) {
  const struct {
    const char* text;
    bool fails;
  } cases[] = {{"[NoSuchName]", true}, {"第 [Line#] 行", false}};
  for (const auto& c : cases) {
    report::TqdrReport rep;
    designer_test::BuildMemoReport(rep, c.text);
    TqdrDesignerForm form(rep, "");
    std::vector<std::string> errors;
    form.ShowError = [&errors](const std::string& e) { errors.push_back(e); };
    const std::string before = form.Document().Snapshot();
    form.Preview();
    // Preview must not touch the design: the saved bytes before and after are compared, and no
    // undo step may be added.
    EXPECT_EQ(form.Document().Snapshot(), before) << c.text;
    EXPECT_EQ(form.Document().StepCount(), 0u) << c.text;
    EXPECT_EQ(engine::PreviewWindow(rep), nullptr) << "the edited report is never prepared";
    if (c.fails) {
      ASSERT_EQ(errors.size(), 1u) << c.text;
      EXPECT_NE(errors[0].find("NoSuchName"), std::string::npos) << errors[0];
      EXPECT_EQ(form.PreviewReport(), nullptr);
    } else {
      EXPECT_TRUE(errors.empty()) << errors.front();
      ASSERT_NE(form.PreviewReport(), nullptr);
      ASSERT_NE(engine::PreviewWindow(*form.PreviewReport()), nullptr);
      EXPECT_EQ(engine::PreparedPages(*form.PreviewReport())->PageCount(), 1);
      form.Preview();  // a second preview replaces the first one's window
      ASSERT_NE(form.PreviewReport(), nullptr);
      EXPECT_EQ(engine::PreparedPages(*form.PreviewReport())->PageCount(), 1);
    }
  }
}

// The survey design template names QDDBBRXX for the report and for its band.
// Its preview runs like the main window's print, one page per row, and the
// template being edited keeps both names.
TEST(DesignerPreview, SurveyTemplatePreviewsOnePagePerRow) {
  // Field names are collected from the raw template text, where each reference appears as
  // QDDBBRXX.&#34;NAME&#34; with the quotes written as XML character references.
  const std::string bytes = designer_test::ReadFile(designer_test::kSurveyTemplate);
  // A table with every field the form prints, two rows.
  std::set<std::string> fields;
  const std::regex field("QDDBBRXX\\.&#34;([A-Za-z0-9_]+)&#34;");
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), field);
       it != std::sregex_iterator(); ++it)
    fields.insert((*it)[1].str());
  // More than 50 matches shows that the pattern really matched the template before a table is
  // built from it.
  ASSERT_GT(fields.size(), 50u);
  QTemporaryDir dir;
  const std::string db = dir.filePath("rows.db").toStdString();
  std::string columns, values;
  for (const std::string& f : fields) {
    // Each column is TEXT and holds its own name. For fields {A,B} this gives "A TEXT,B TEXT" and
    // "'A','B'", inserted twice, so the table has two rows.
    columns += (columns.empty() ? "" : ",") + f + " TEXT";
    values += std::string(values.empty() ? "" : ",") + "'" + f + "'";
  }
  designer_test::MakeSqlite(db, {"CREATE TABLE VW (" + columns + ")",
                                 "INSERT INTO VW VALUES (" + values + "), (" + values + ")"});
  platform::DbSession session("Preview");
  // The single bound dataset is named QDDBBRXX and reads every row of VW from the SQLite file
  // through the session.
  std::vector<report::TqdrQueryDataset> bound =
      report::BindQueryDatasets(session, db, "", {{"QDDBBRXX", "select * from VW"}});
  {
    report::TqdrReport rep;
    ASSERT_TRUE(rep.LoadFromFile(designer_test::kSurveyTemplate));
    // The preview is made non-modal, so Preview returns and the checks after it can run.
    rep.PreviewOptions()->SetModal(false);
    TqdrDesignerForm form(rep, designer_test::kSurveyTemplate);
    // The hook lends bound[0]'s dataset to the report it is given. bound keeps ownership and
    // outlives the form.
    form.BeforePreview = [&bound](report::TqdrReport& r) {
      r.Datasets()->AddDataSet(bound[0].dataset.get());
    };
    std::vector<std::string> errors;
    form.ShowError = [&errors](const std::string& e) { errors.push_back(e); };
    const std::string before = form.Document().Snapshot();
    form.Preview();
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_NE(form.PreviewReport(), nullptr);
    // Two rows give two pages, one per row.
    EXPECT_EQ(engine::PreparedPages(*form.PreviewReport())->PageCount(), 2);
    EXPECT_EQ(form.Document().Snapshot(), before);
    EXPECT_EQ(rep.DataSetName(), "QDDBBRXX");
    // Previewing must leave the document unmodified as well as byte-identical.
    EXPECT_FALSE(form.Document().Modified());
  }
  session.Close();
}

TEST(PreviewEditPage, DesignedPageReplacesThePreparedPage) {
  QStandardPaths::setTestModeEnabled(true);  // closing a designer stores its layout
  // The current services are kept so they can be reinstalled at the end. The window services are
  // what make the edit-page button appear.
  const report::TqdrServices saved = report::Services();
  report::InstallServices(WindowServices());
  report::TqdrReport rep;
  designer_test::BuildMemoReport(rep, "原文");
  ASSERT_TRUE(rep.Prepare());
  engine::TqdrPreviewPages& pages = *engine::PreparedPages(rep);
  ASSERT_EQ(pages.PageCount(), 1);
  engine::ShowPreviewWindow(rep, pages);
  engine::TqdrPreviewForm* form = engine::PreviewWindow(rep);
  ASSERT_NE(form, nullptr);
  QAction* edit = form->Button("btnEditPage");
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(edit->isVisible()) << "the button exists once a designer is installed";

  bool seen = false;
  // The queued lambda drives the designer that trigger() opens. seen being true after trigger()
  // returns proves that the lambda ran while the designer was showing.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* designer = dynamic_cast<TqdrDesignerForm*>(w);
      if (!designer || !designer->isVisible()) continue;
      seen = true;
      report::TqdrReport& copy = designer->Document().Report();
      // The page is designed in a copy, so the copy's address must differ from rep.
      EXPECT_NE(&copy, &rep);
      report::TqdrComponent* first = nullptr;
      for (report::TqdrComponent* c : designer->Document().CurrentPage()->Objects()) {
        EXPECT_EQ(c->AsBand(), nullptr) << "bands are removed";
        if (!first && c->AsMemo()) first = c;
      }
      ASSERT_NE(first, nullptr);
      // The first row starts the page: the memo sits 10 below its top.
      EXPECT_NEAR(first->Top(), 10, 1e-6) << "placed where it was on the page";
      designer->Document().Select({first});
      // The inspector is refreshed after the selection so that Apply acts on the selected memo's
      // properties.
      designer->Inspector()->Refresh();
      EXPECT_TRUE(designer->Inspector()->Apply("Memo", "改过"));
      // Saving confirms the edit, and closing the designer hands the designed page back to the
      // preview.
      designer->Action("actSave")->trigger();
      designer->close();
    }
  });
  edit->trigger();
  ASSERT_TRUE(seen);
  // Checks whether any memo on prepared page 0 of the same pages object has exactly this text.
  auto pageHas = [&](const std::string& text) {
    bool found = false;
    for (report::TqdrComponent* c : pages.PageAt(0)->AllObjects())
      if (auto* m = c->AsMemo()) found = found || m->Text() == text;
    return found;
  };
  // The prepared page now carries the text typed in the copy.
  EXPECT_TRUE(pageHas("改过"));

  // The button's right-click item: the designer on the template itself; the
  // report is prepared again with the change.
  auto* button = qobject_cast<QToolButton*>(form->findChild<QToolBar*>()->widgetForAction(edit));
  ASSERT_NE(button, nullptr);
  // The right-click item is reached through the button's custom context menu, so that policy is
  // checked before the action is called directly.
  EXPECT_EQ(button->contextMenuPolicy(), Qt::CustomContextMenu);
  seen = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* designer = dynamic_cast<TqdrDesignerForm*>(w);
      if (!designer || !designer->isVisible()) continue;
      seen = true;
      // This time the designer works on rep itself, not on a copy.
      EXPECT_EQ(&designer->Document().Report(), &rep);
      designer->Document().Select({rep.FindObject("Memo1")});
      designer->Inspector()->Refresh();
      EXPECT_TRUE(designer->Inspector()->Apply("Memo", "模板改过"));
      designer->Action("actSave")->trigger();
      designer->close();
    }
  });
  // The test calls the right-click item's action directly instead of opening the menu.
  form->Preview()->EditTemplate();
  ASSERT_TRUE(seen);
  // The template memo now holds the new text. After the report is prepared again, the same pages
  // object still has one page, and that page shows the change.
  EXPECT_EQ(rep.FindObject("Memo1")->AsMemo()->Text(), "模板改过");
  EXPECT_EQ(pages.PageCount(), 1);
  EXPECT_TRUE(pageHas("模板改过"));
  // The preview window is closed before the saved services are reinstalled.
  engine::ClosePreviewWindow(rep);
  report::InstallServices(saved);
}

}  // namespace
}  // namespace designer
