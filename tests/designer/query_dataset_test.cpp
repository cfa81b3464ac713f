// SQL datasets kept in the template, edited from the data tree over a real
// SQLite file: added with a check that lists their fields, their statements
// changed, renamed with the references to them, deleted; every edit undone;
// statements that fail or could write refused in words. Completion of names
// in the variable question and the highlight condition.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <sstream>

#include "designer/data_tree.h"
#include "designer/design_document.h"
#include "designer/design_workspace.h"
#include "designer/designer_form.h"
#include "designer/memo_editor.h"
#include "designer/memo_format_panel.h"
#include "designer/property_panel.h"
#include "designer/query_editor.h"
#include "designer/report_tree.h"
#include "designer/variable_dialog.h"
#include "engine/preview_pages.h"
#include "engine/report_runtime.h"
#include "platform/db/db_session.h"
#include "report/band.h"
#include "report/collections.h"
#include "report/db/session_connection.h"
#include "report/options.h"
#include "report/page.h"
#include "report/query.h"
#include "report/report.h"
#include "report/view.h"
#include "survey_template.h"

namespace designer {
namespace {

// A report with one page and a band over nothing yet, on a database of two
// people opened read-only as the programs open it.
struct QueryFixture {
  QTemporaryDir dir;
  platform::DbSession session{"People"};
  std::unique_ptr<report::TqdrSessionConnection> connection;
  report::TqdrReport rep;
  std::unique_ptr<TqdrDesignerForm> form;
  std::vector<std::string> errors;
  QueryFixture() {
    const std::string db = dir.filePath("people.db").toStdString();
    designer_test::MakeSqlite(db, {"CREATE TABLE People (NAME TEXT, AGE INTEGER)",
                                   "INSERT INTO People VALUES ('王小明', 41), ('李华', 29)"});
    session.SetParam("DATABASE NAME", db);
    session.SetParam("OPEN MODE", "READ ONLY");
    session.Open();
    connection = std::make_unique<report::TqdrSessionConnection>(session);
    rep.SetQueryConnection(connection.get());
    designer_test::BuildMemoReport(rep, "[People.\"NAME\"] [People.\"AGE\"]");
    static_cast<report::TqdrDataBand*>(rep.FindObject("MasterData1"))->SetRowCount(0);
    form = std::make_unique<TqdrDesignerForm>(rep, "");
    form->ShowError = [this](const std::string& e) { errors.push_back(e); };
    form->DataTree()->OnError = form->ShowError;
  }
  ~QueryFixture() {
    form->AskSave = [] { return 1; };
    form->close();
  }
  TqdrDataTree* Tree() const { return form->DataTree(); }
  QTreeWidgetItem* Item(const QString& text) const {
    QList<QTreeWidgetItem*> found = Tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  }
  report::TqdrQuery* Query(const char* name) const {
    return dynamic_cast<report::TqdrQuery*>(rep.FindObject(name));
  }
};

TEST(QueryDataSets, AddedInTheTreeRunInThePreviewAndUndo) {
  QueryFixture f;
  ASSERT_TRUE(f.Tree()->AddQuery("People", "select NAME, AGE from People order by AGE"));
  ASSERT_NE(f.Query("People"), nullptr);
  EXPECT_EQ(f.form->Document().StepCount(), 1u);
  // Listed with the fields its statement gives.
  QTreeWidgetItem* node = f.Item("People (SQL)");
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->childCount(), 2);
  EXPECT_EQ(node->child(0)->text(0), "NAME");
  EXPECT_EQ(TqdrDataTree::QueryOf(node), "People");
  // The band takes it; the preview runs the statement.
  f.form->Document().Change("bind", [&] {
    static_cast<report::TqdrDataBand*>(f.rep.FindObject("MasterData1"))->SetDataSetName("People");
  });
  f.rep.PreviewOptions()->SetModal(false);
  f.form->Preview();
  ASSERT_TRUE(f.errors.empty()) << f.errors.front();
  ASSERT_NE(f.form->PreviewReport(), nullptr);
  std::vector<std::string> texts;
  for (report::TqdrComponent* o :
       engine::PreparedPages(*f.form->PreviewReport())->PageAt(0)->AllObjects())
    if (auto* m = o->AsMemo()) texts.push_back(m->Text());
  EXPECT_EQ(texts, (std::vector<std::string>{"李华 29", "王小明 41"}));
  // Saved and loaded again, the template gives the same bytes.
  const std::string saved = f.form->Document().Snapshot();
  report::TqdrReport again;
  again.PreviewOptions()->SetModal(false);  // not kept in templates
  again.PreviewOptions()->SetMaximized(false);
  std::istringstream in(saved);
  again.LoadFromStream(in);
  std::ostringstream out;
  again.SaveToStream(out);
  EXPECT_EQ(out.str(), saved);
  // Undo takes back the binding, then the dataset itself.
  f.form->Document().Undo();
  f.form->Document().Undo();
  EXPECT_EQ(f.Query("People"), nullptr);
  EXPECT_EQ(f.rep.Datasets()->Count(), 0);
  EXPECT_EQ(f.Item("People (SQL)"), nullptr);
  f.form->Document().Redo();
  EXPECT_NE(f.Query("People"), nullptr);
  EXPECT_NE(f.Item("People (SQL)"), nullptr);
}

// Refused with the reason, and nothing changes: no step, no dataset.
TEST(QueryDataSets, RefusedStatementsAndNames) {
  QueryFixture f;
  const struct {
    const char* name;
    const char* sql;
    const char* said;
  } cases[] = {
      {"People", "select * from Nobody", "Nobody"},
      {"People", "delete from People", "DELETE"},
      {"People", "select 1; drop table People", "一条语句"},
      {"Bad name", "select * from People", "无效的数据集名"},
      {"Memo1", "select * from People", "数据集已存在"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + std::string(": ") + c.sql);
    f.errors.clear();
    EXPECT_FALSE(f.Tree()->AddQuery(c.name, c.sql));
    ASSERT_EQ(f.errors.size(), 1u);
    EXPECT_NE(f.errors[0].find(c.said), std::string::npos) << f.errors[0];
    EXPECT_EQ(f.form->Document().StepCount(), 0u);
    EXPECT_EQ(f.rep.Datasets()->Count(), 0);
  }
}

// Renamed: the memo texts and the group condition follow, the band keeps
// its dataset; a new statement; deleted. One step each.
TEST(QueryDataSets, RenameEditAndDelete) {
  QueryFixture f;
  ASSERT_TRUE(f.Tree()->AddQuery("People", "select NAME, AGE from People"));
  f.form->Document().Change("bind", [&] {
    auto* band = static_cast<report::TqdrDataBand*>(f.rep.FindObject("MasterData1"));
    band->SetDataSetName("People");
    auto* group = new report::TqdrGroupHeader(band->Parent());
    group->SetName("GroupHeader1");
    group->SetBounds(0, 0, 500, 18);
    group->SetCondition("People.\"AGE\"");
  });
  const size_t steps = f.form->Document().StepCount();
  ASSERT_TRUE(f.Tree()->RenameQuery("People", "Staff"));
  EXPECT_EQ(f.form->Document().StepCount(), steps + 1);
  EXPECT_EQ(f.Query("People"), nullptr);
  ASSERT_NE(f.Query("Staff"), nullptr);
  EXPECT_EQ(f.rep.FindObject("Memo1")->AsMemo()->Text(), "[Staff.\"NAME\"] [Staff.\"AGE\"]");
  EXPECT_EQ(static_cast<report::TqdrBand*>(f.rep.FindObject("GroupHeader1"))->Condition(),
            "Staff.\"AGE\"");
  EXPECT_EQ(f.rep.FindObject("MasterData1")->DataSetName(), "Staff");
  ASSERT_TRUE(f.Tree()->SetQuerySql("Staff", "select NAME from People"));
  EXPECT_EQ(f.Query("Staff")->SqlText(), "select NAME from People");
  EXPECT_EQ(f.Item("Staff (SQL)")->childCount(), 1);
  ASSERT_TRUE(f.Tree()->DeleteQuery("Staff"));
  EXPECT_EQ(f.Query("Staff"), nullptr);
  EXPECT_EQ(f.rep.Datasets()->Count(), 0);
  f.form->Document().Undo();
  f.form->Document().Undo();
  ASSERT_NE(f.Query("Staff"), nullptr);
  EXPECT_EQ(f.Query("Staff")->SqlText(), "select NAME, AGE from People");
  f.form->Document().Undo();
  EXPECT_NE(f.Query("People"), nullptr);
  EXPECT_EQ(f.rep.FindObject("Memo1")->AsMemo()->Text(), "[People.\"NAME\"] [People.\"AGE\"]");
}

// The dialog as a clerk uses it: a wrong statement keeps it open with the
// database's words; 执行并列出字段 lists the fields; OK adds the dataset.
TEST(QueryDataSets, EditorChecksBeforeItCloses) {
  QueryFixture f;
  int asked = 0;
  f.Tree()->AskQuery = [&](TqdrQueryEditor& editor) {
    ++asked;
    editor.show();
    EXPECT_EQ(editor.Name(), "Query1");
    editor.SqlEdit()->setPlainText("select * from Peeple");
    editor.accept();
    EXPECT_TRUE(editor.isVisible()) << "a statement that fails keeps the dialog open";
    EXPECT_NE(editor.Message()->text().indexOf("Peeple"), -1);
    editor.SqlEdit()->setPlainText("select NAME from People");
    QTest::mouseClick(editor.findChild<QPushButton*>("queryCheck"), Qt::LeftButton);
    EXPECT_EQ(editor.FieldList()->count(), 1);
    designer_test::SaveShot(&editor, "query_editor");
    editor.accept();
    return editor.result() == QDialog::Accepted;
  };
  f.Tree()->AskAddQuery();
  EXPECT_EQ(asked, 1);
  ASSERT_NE(f.Query("Query1"), nullptr);
  EXPECT_EQ(f.Query("Query1")->SqlText(), "select NAME from People");
}

// Without a database the statement is kept unchecked, and a run says in
// words that the report needs one.
TEST(QueryDataSets, WithoutConnectionKeptAndRunSaysWhy) {
  QueryFixture f;
  f.rep.SetQueryConnection(nullptr);
  ASSERT_TRUE(f.Tree()->AddQuery("People", "select NAME from People"));
  f.form->Document().Change("bind", [&] {
    static_cast<report::TqdrDataBand*>(f.rep.FindObject("MasterData1"))->SetDataSetName("People");
  });
  f.form->Preview();
  ASSERT_FALSE(f.errors.empty());
  EXPECT_NE(f.errors.back().find("数据集 People 的 SQL 要在数据库上运行"), std::string::npos)
      << f.errors.back();
}

// Ctrl+Space in a variable's expression and in a memo's highlight condition
// offers the names an expression can use.
TEST(QueryDataSets, NamesCompleteInTheVariableAndHighlightQuestions) {
  QueryFixture f;
  ASSERT_TRUE(f.Tree()->AddQuery("People", "select NAME, AGE from People"));
  auto complete = [](QLineEdit* edit, const QString& typed) {
    return designer_test::CompleteAtEnd(edit, typed);
  };
  f.form->AskVariableDialog = [&](TqdrVariableDialog& dialog) {
    dialog.show();
    dialog.NameEdit()->setText("Older");
    EXPECT_EQ(complete(dialog.ExpressionEdit(), "<Peo"), "<People.\"AGE\"");
    EXPECT_EQ(complete(dialog.ExpressionEdit(), "> 30 and IntTo"),
              "<People.\"AGE\"> 30 and IntToStr()");
    dialog.ExpressionEdit()->setText("<People.\"AGE\"> > 30");
    return true;
  };
  f.Tree()->AskAddVariable("");
  ASSERT_EQ(f.rep.Variables()->IndexOf("Older"), 0) << (f.errors.empty() ? "" : f.errors.front());
  TqdrMemoEditor editor(f.form->Document(), "", "[,]", nullptr, f.form.get(),
                        f.rep.FindObject("Memo1")->AsMemo());
  editor.show();
  EXPECT_EQ(complete(editor.FormatPanel()->Condition(), "Old"), "Older");
}

// The report tree lists the dataset beside the pages; picked there, the
// inspector shows its name and statement, and the workspace draws on.
TEST(QueryDataSets, PickedInTheReportTree) {
  QueryFixture f;
  f.form->show();
  ASSERT_TRUE(f.Tree()->AddQuery("People", "select NAME from People"));
  f.form->ReportTree()->Refresh();
  QTreeWidgetItem* item = f.form->ReportTree()->ItemOf("People");
  ASSERT_NE(item, nullptr);
  emit f.form->ReportTree()->itemClicked(item, 0);
  QApplication::processEvents();
  ASSERT_EQ(f.form->Inspector()->Targets().size(), 1u);
  EXPECT_EQ(f.form->Inspector()->Targets()[0], f.Query("People"));
  EXPECT_EQ(f.form->Inspector()->Shown("UserName"), "People");
  f.form->Workspace()->repaint();
  designer_test::SaveShot(f.form.get(), "query_in_report_tree");
}

}  // namespace
}  // namespace designer
