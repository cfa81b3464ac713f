// The data tree: fields of a dataset over a real SQLite file dragged onto the
// workspace become memos that print the field; dropped where there is no
// band, a master data band for the dataset comes with the memo when agreed.
#include "designer/data_tree.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <fstream>
#include <functional>
#include <memory>

#include "designer/band_editor.h"
#include "designer/design_document.h"
#include "designer/design_workspace.h"
#include "designer/designer_form.h"
#include "designer/memo_editor.h"
#include "designer/memo_format_panel.h"
#include "engine/preview_pages.h"
#include "engine/report_runtime.h"
#include "platform/db/db_session.h"
#include "preview/preview.h"
#include "preview/preview_form.h"
#include "report/band.h"
#include "report/collections.h"
#include "report/db/query_datasets.h"
#include "report/db_dataset.h"
#include "report/font.h"
#include "report/frame.h"
#include "report/options.h"
#include "report/page.h"
#include "report/report.h"
#include "report/view.h"
#include "survey_template.h"

namespace designer {
namespace {

// Two people in a real SQLite file, bound as the dataset "People".
struct PeopleDatabase {
  QTemporaryDir dir;
  platform::DbSession session{"People"};
  std::vector<report::TqdrQueryDataset> bound;
  PeopleDatabase() {
    const std::string db = dir.filePath("people.db").toStdString();
    designer_test::MakeSqlite(db, {"CREATE TABLE People (NAME TEXT, AGE INTEGER)",
                                   "INSERT INTO People VALUES ('王小明', 41), ('李华', 29)"});
    bound = report::BindQueryDatasets(session, db, "", {{"People", "select * from People"}});
  }
  ~PeopleDatabase() { session.Close(); }
  report::TqdrDataSet* People() const { return bound[0].dataset.get(); }
};

QTreeWidgetItem* FindItem(QTreeWidget* tree, const QString& text) {
  QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

QTreeWidgetItem* ChildNamed(QTreeWidgetItem* parent, const char* text) {
  for (int i = 0; i < parent->childCount(); ++i)
    if (parent->child(i)->text(0) == QString(text)) return parent->child(i);
  return nullptr;
}

// Drops what the tree drags for `item` at a page point of the workspace.
void DropItem(TqdrDesignerForm& form, QTreeWidgetItem* item, QPointF pagePoint) {
  QTreeWidget* tree = form.DataTree();
  const QModelIndex index = tree->indexFromItem(item);
  std::unique_ptr<QMimeData> data(tree->model()->mimeData({index}));
  ASSERT_NE(data, nullptr);
  const QPointF at = form.Workspace()->ToDevice(pagePoint.x(), pagePoint.y());
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, {});
  QCoreApplication::sendEvent(form.Workspace(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
  QCoreApplication::sendEvent(form.Workspace(), &drop);
  EXPECT_TRUE(drop.isAccepted());
}

std::vector<std::string> PreviewTexts(TqdrDesignerForm& form, int page) {
  std::vector<std::string> out;
  form.Preview();
  if (!form.PreviewReport()) return out;
  report::TqdrPage* p = engine::PreparedPages(*form.PreviewReport())->PageAt(page);
  for (report::TqdrComponent* c : p ? p->AllObjects() : std::vector<report::TqdrComponent*>())
    if (auto* m = c->AsMemo()) out.push_back(m->Text());
  return out;
}

TEST(DataTree, FieldDroppedOnABandPrintsTheField) {
  PeopleDatabase db;
  report::TqdrReport rep;
  rep.PreviewOptions()->SetModal(false);
  rep.Datasets()->AddDataSet(db.People());
  auto* page = new report::TqdrReportPage(&rep);
  page->SetName("Page1");
  auto* band = new report::TqdrMasterData(page);
  band->SetName("MasterData1");
  band->SetBounds(0, 20, 500, 40);
  band->SetDataSet(db.People());
  TqdrDesignerForm form(rep, "");
  std::vector<std::string> errors;
  form.ShowError = [&errors](const std::string& e) { errors.push_back(e); };

  QTreeWidgetItem* name = FindItem(form.DataTree(), "NAME");
  ASSERT_NE(name, nullptr) << "the columns of the query are listed";
  ASSERT_NE(FindItem(form.DataTree(), "AGE"), nullptr);
  ASSERT_NE(FindItem(form.DataTree(), "Page#"), nullptr);
  DropItem(form, name, {120, 30});
  ASSERT_EQ(form.Document().Selection().size(), 1u);
  report::TqdrComponent* memo = form.Document().Selection()[0];
  EXPECT_EQ(memo->Parent(), rep.FindObject("MasterData1"));
  EXPECT_EQ(memo->AsMemo()->Text(), "[People.\"NAME\"]");
  EXPECT_GT(memo->Width(), 20);
  EXPECT_EQ(form.Document().StepCount(), 1u);
  const std::vector<std::string> texts = PreviewTexts(form, 0);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "王小明"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "李华"), texts.end());
}

// A page without bands: the drop asks for a data band; No changes nothing,
// Yes adds the band, lists the dataset in the report and prints a row a line.
TEST(DataTree, FieldDroppedWithoutABandAddsADataBandWhenAgreed) {
  PeopleDatabase db;
  report::TqdrReport rep;
  rep.PreviewOptions()->SetModal(false);
  auto* page = new report::TqdrReportPage(&rep);
  page->SetName("Page1");
  TqdrDesignerForm form(rep, "");
  form.DataTree()->SetBoundDataSets({db.People()});
  std::vector<std::string> errors, asked;
  form.ShowError = [&errors](const std::string& e) { errors.push_back(e); };
  for (const bool agree : {false, true}) {
    form.AskYesNo = [&asked, agree](const std::string& q) {
      asked.push_back(q);
      return agree;
    };
    QTreeWidgetItem* age = FindItem(form.DataTree(), "AGE");
    ASSERT_NE(age, nullptr);
    DropItem(form, age, {60, 200});
    ASSERT_EQ(asked.size(), agree ? 2u : 1u);
    EXPECT_NE(asked.back().find("People"), std::string::npos);
    EXPECT_EQ(form.Document().StepCount(), agree ? 1u : 0u);
  }
  auto* band = dynamic_cast<report::TqdrMasterData*>(rep.FindObject("MasterData1"));
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->DataSetName(), "People");
  EXPECT_NE(rep.Datasets()->Find(db.People()), nullptr);
  ASSERT_EQ(band->Objects().size(), 1u);
  EXPECT_EQ(band->Objects()[0]->AsMemo()->Text(), "[People.\"AGE\"]");
  const std::vector<std::string> texts = PreviewTexts(form, 0);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "41"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "29"), texts.end());
  form.Document().Undo();
  EXPECT_EQ(rep.FindObject("MasterData1"), nullptr);
}

// A report on People with one memo, in a designer.
struct PeopleDesign {
  PeopleDatabase db;
  report::TqdrReport rep;
  std::unique_ptr<TqdrDesignerForm> form;
  std::vector<std::string> errors;
  PeopleDesign() {
    rep.Datasets()->AddDataSet(db.People());
    auto* page = new report::TqdrReportPage(&rep);
    page->SetName("Page1");
    auto* band = new report::TqdrMasterData(page);
    band->SetName("MasterData1");
    band->SetBounds(0, 20, 500, 40);
    band->SetDataSet(db.People());
    auto* memo = new report::TqdrMemoView(band);
    memo->SetName("Memo1");
    memo->SetBounds(10, 10, 200, 20);
    form = std::make_unique<TqdrDesignerForm>(rep, "");
    form->ShowError = [this](const std::string& e) { errors.push_back(e); };
  }
};

// Opens the memo editor on Memo1 and runs `use` on it once it shows (an
// editor `use` leaves open is cancelled); false when it never showed.
bool WithMemoEditor(PeopleDesign& d, const std::function<void(TqdrMemoEditor*)>& use) {
  bool seen = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* editor = dynamic_cast<TqdrMemoEditor*>(w);
      if (!editor || !editor->isVisible()) continue;
      seen = true;
      use(editor);
      if (editor->isVisible()) editor->reject();
      return;
    }
  });
  d.form->Workspace()->OnEditText(d.rep.FindObject("Memo1")->AsView());
  return seen;
}

// Expressions are checked as the report evaluates them: fields against the
// dataset's columns, the rest by the report's compiler.
TEST(MemoEditor, ExpressionsCheckedByTheReport) {
  PeopleDesign d;
  const struct {
    const char* text;
    const char* error;  // part of the message; null: sound
  } cases[] = {
      {"[People.\"NAME\"] [People.\"age\"]", nullptr},
      {"第 [Page#] 页，共 [TotalPages] 页", nullptr},
      {"[Copy('abcdef', 2, 3)] [IIF(1 > 0, 'a', 'b')]", nullptr},
      {"[Memo1.Left + 1]", nullptr},
      {"[People.\"AGE\" #n%2.2f] [1234.5 #n#,##0.00] [Date #dyyyy] [TOTALPAGES#]", nullptr},
      {"[1 + #n%2.2f]", "1 +"},
      {"[People.\"NOPE\"]", "字段不存在"},
      {"[Nobody.\"NAME\"]", "字段不存在"},
      {"[1 +]", "1 +"},
      {"[NoSuchFunction(1)]", "NoSuchFunction"},
      {"没有表达式", nullptr}};
  for (const auto& c : cases) {
    const std::string error = d.form->CheckText(c.text, "[,]");
    if (!c.error) {
      EXPECT_EQ(error, "") << c.text;
      continue;
    }
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
  }
  EXPECT_EQ(d.form->Document().StepCount(), 0u) << "checking changes nothing";
}

// The editor refuses OK while an expression is wrong and shows why; a sound
// text closes it and becomes the memo's text. A double click in its data tree
// inserts the field at the cursor.
TEST(MemoEditor, WrongExpressionKeepsTheEditorOpen) {
  PeopleDesign d;
  QString refused;
  const bool shown = WithMemoEditor(d, [&](TqdrMemoEditor* editor) {
    editor->Editor()->setPlainText("姓名：[People.\"NAMEX\"]");
    editor->accept();
    EXPECT_TRUE(editor->isVisible());
    refused = editor->Message()->text();
    designer_test::SaveShot(editor, "memo_editor_refused");
    editor->Editor()->setPlainText("姓名：");
    editor->Editor()->moveCursor(QTextCursor::End);
    QTreeWidgetItem* name = FindItem(editor->Tree(), "NAME");
    ASSERT_NE(name, nullptr);
    emit editor->Tree()->itemDoubleClicked(name, 0);
    editor->accept();
  });
  ASSERT_TRUE(shown);
  EXPECT_NE(refused.indexOf("NAMEX"), -1) << refused.toStdString();
  EXPECT_EQ(d.rep.FindObject("Memo1")->AsMemo()->Text(), "姓名：[People.\"NAME\"]");
  EXPECT_EQ(d.form->Document().StepCount(), 1u);
}

// The runtime functions by category, from what the report registers: each
// with its parameters; a double click in the memo editor inserts a call,
// which checks and prints once its argument is filled in.
TEST(MemoEditor, RuntimeFunctionsByCategory) {
  PeopleDesign d;
  const struct {
    const char* category;
    const char* function;
    const char* signature;  // part of the tooltip
  } rows[] = {{"字符串函数", "Copy", "Copy(s: String; from: Integer; count: Integer): String"},
              {"转换函数", "IntToStr", "IntToStr(i: Integer): String"},
              {"数学函数", "Round", "Round("},
              {"日期时间函数", "Date", "Date: TDateTime"},
              {"格式化函数", "FormatFloat", "FormatFloat(Fmt: String; Value: Extended)"}};
  TqdrDataTree* tree = d.form->DataTree();
  QTreeWidgetItem* functions = FindItem(tree, "函数");
  ASSERT_NE(functions, nullptr);
  for (const auto& r : rows) {
    QTreeWidgetItem* category = ChildNamed(functions, r.category);
    ASSERT_NE(category, nullptr) << r.category;
    QTreeWidgetItem* leaf = ChildNamed(category, r.function);
    ASSERT_NE(leaf, nullptr) << r.function;
    EXPECT_NE(leaf->toolTip(0).indexOf(r.signature), -1) << leaf->toolTip(0).toStdString();
  }
  // The aggregates have their own branch, not a second one here.
  for (int i = 0; i < functions->childCount(); ++i)
    EXPECT_EQ(ChildNamed(functions->child(i), "SUM"), nullptr);

  const bool shown = WithMemoEditor(d, [&](TqdrMemoEditor* editor) {
    editor->Editor()->setPlainText("");
    QTreeWidgetItem* item = FindItem(editor->Tree(), "IntToStr");
    ASSERT_NE(item, nullptr);
    emit editor->Tree()->itemDoubleClicked(item, 0);
    EXPECT_EQ(editor->Text(), "[IntToStr()]");
    editor->accept();  // no argument: refused by the compiler
    EXPECT_TRUE(editor->isVisible());
    editor->Editor()->setPlainText("[IntToStr(<People.\"AGE\"> + 1)]");
    editor->accept();
  });
  ASSERT_TRUE(shown);
  d.rep.PreviewOptions()->SetModal(false);
  const std::vector<std::string> texts = PreviewTexts(*d.form, 0);
  EXPECT_TRUE(d.errors.empty()) << d.errors.front();
  EXPECT_EQ(texts, (std::vector<std::string>{"42", "30"}));
}

// The format page: kinds and usual formats from lists, the example
// following every choice (HideZeros and the decimal separator too); a wrong
// highlight condition keeps the editor open with the compiler's message.
// OK stores text, format and highlight as one step, and the preview prints
// the ages formatted and highlights the one over 30.
TEST(MemoEditor, DisplayFormatAndHighlight) {
  PeopleDesign d;
  d.rep.PreviewOptions()->SetModal(false);
  d.rep.FindObject("Memo1")->AsMemo()->SetText("[People.\"AGE\"]");
  const bool shown = WithMemoEditor(d, [&](TqdrMemoEditor* editor) {
    TqdrMemoFormatPanel* f = editor->FormatPanel();
    ASSERT_NE(f, nullptr);
    const struct {
      int kind;
      const char* format;
      const char* separator;
      bool hideZeros;
      const char* example;
    } steps[] = {{1, "%2.2f", "", false, "1234.5678 → 1234.57；  0 → 0.00"},
                 {1, "%2.2f", "", true, "1234.5678 → 1234.57；  0 → "},
                 {1, "%2.2f", ",", true, "1234.5678 → 1234,57；  0 → "},
                 {1, "#,##0.00", "", false, "1234.5678 → 1,234.57；  0 → 0.00"},
                 {2, "yyyy-mm-dd", "", false, " → 2024-03-09"},
                 {3, "否,是", "", false, "True → 是；  False → 否"},
                 {1, "%2.1f", "", false, "1234.5678 → 1234.6；  0 → 0.0"}};
    for (const auto& s : steps) {
      f->Kind()->setCurrentIndex(s.kind);
      EXPECT_GT(f->FormatText()->count(), 0) << "usual formats listed";
      // The last one is typed: not every format is on the list.
      if (&s != &steps[std::size(steps) - 1]) {
        EXPECT_NE(f->FormatText()->findText(QString::fromUtf8(s.format)), -1) << s.format;
      }
      f->FormatText()->setEditText(QString::fromUtf8(s.format));
      f->DecimalSeparator()->setText(s.separator);
      f->HideZerosBox()->setChecked(s.hideZeros);
      EXPECT_TRUE(f->Example()->text().endsWith(QString::fromUtf8(s.example)))
          << s.format << ": " << f->Example()->text().toStdString();
    }
    f->Condition()->setText("<People.\"AGE\"> >");
    editor->accept();
    EXPECT_TRUE(editor->isVisible()) << "a wrong condition is refused";
    EXPECT_NE(editor->Message()->text().indexOf("运算式错误"), -1)
        << editor->Message()->text().toStdString();
    f->Condition()->setText("<People.\"AGE\"> > 30");
    f->SetHighlightFont(QFont("DejaVu Sans", 12, QFont::Bold), 0x0000FF);
    designer_test::SaveShot(editor, "memo_editor_format");
    editor->accept();
    EXPECT_FALSE(editor->isVisible());
  });
  ASSERT_TRUE(shown);
  EXPECT_EQ(d.form->Document().StepCount(), 1u) << "one step";
  report::TqdrCustomMemoView* memo = d.rep.FindObject("Memo1")->AsMemo();
  EXPECT_EQ(memo->DisplayFormat()->Kind(), report::TqdrFormatKind::fkNumeric);
  EXPECT_EQ(memo->DisplayFormat()->FormatStr(), "%2.1f");
  EXPECT_FALSE(memo->HideZeros());
  EXPECT_EQ(memo->Highlight()->Condition(), "<People.\"AGE\"> > 30");
  EXPECT_EQ(memo->Highlight()->Font()->Size(), 12);
  EXPECT_EQ(memo->Highlight()->Font()->Style(), report::font_style::fsBold);
  d.form->Preview();
  EXPECT_TRUE(d.errors.empty()) << d.errors.front();
  ASSERT_NE(d.form->PreviewReport(), nullptr);
  std::vector<std::pair<std::string, bool>> printed;
  for (report::TqdrComponent* c :
       engine::PreparedPages(*d.form->PreviewReport())->PageAt(0)->AllObjects())
    if (auto* m = c->AsMemo()) printed.emplace_back(m->Text(), m->Highlight()->Active());
  EXPECT_EQ(printed, (std::vector<std::pair<std::string, bool>>{{"41.0", true}, {"29.0", false}}));
}

// The band editor: a group header's condition picked from the fields, kept
// together, with a new footer; a data band's dataset and row count. Each
// editor's OK is one undoable step, and the band labels say what they bind.
TEST(BandEditor, GroupConditionAndDataBandSettings) {
  PeopleDesign d;
  EXPECT_EQ(
      BandLabel(*d.rep.FindObject("MasterData1")->AsBand()).find("(People)") != std::string::npos,
      true);
  d.form->InsertBand("TqdrGroupHeader");
  auto* group = dynamic_cast<report::TqdrGroupHeader*>(d.rep.FindObject("GroupHeader1"));
  ASSERT_NE(group, nullptr);
  const size_t steps = d.form->Document().StepCount();
  d.form->AskBand = [](TqdrBandEditor& e) {
    EXPECT_EQ(e.DataSet(), nullptr);
    EXPECT_GE(e.Condition()->findText("People.\"AGE\""), 0) << "the fields are offered";
    e.Condition()->setCurrentText("People.\"AGE\"");
    e.KeepTogether()->setChecked(true);
    e.Footer()->setChecked(true);
    return true;
  };
  d.form->EditBand(group);
  group = dynamic_cast<report::TqdrGroupHeader*>(d.rep.FindObject("GroupHeader1"));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Condition(), "People.\"AGE\"");
  EXPECT_TRUE(group->KeepTogether());
  ASSERT_NE(d.rep.FindObject("GroupFooter1"), nullptr);
  EXPECT_EQ(d.form->Document().StepCount(), steps + 1);
  EXPECT_NE(BandLabel(*group).find("[People.\"AGE\"]"), std::string::npos);

  d.form->AskBand = [](TqdrBandEditor& e) {
    EXPECT_EQ(e.Condition(), nullptr);
    EXPECT_EQ(e.DataSet()->currentText(), "People");
    e.DataSet()->setCurrentText("");
    e.RowCount()->setValue(3);
    return true;
  };
  d.form->EditBand(d.rep.FindObject("MasterData1")->AsBand());
  auto* master = dynamic_cast<report::TqdrDataBand*>(d.rep.FindObject("MasterData1"));
  EXPECT_EQ(master->DataSetName(), "");
  EXPECT_EQ(master->RowCount(), 3);
  EXPECT_NE(BandLabel(*master).find("(3)"), std::string::npos);
  d.form->Document().Undo();
  master = dynamic_cast<report::TqdrDataBand*>(d.rep.FindObject("MasterData1"));
  EXPECT_EQ(master->DataSetName(), "People");
  EXPECT_TRUE(d.errors.empty()) << d.errors.front();
}

}  // namespace
}  // namespace designer

namespace designer {
namespace {

std::vector<std::string> VariablesShown(TqdrDataTree* tree) {
  std::vector<std::string> names;
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if (!TqdrDataTree::VariableOf(*it).empty()) names.push_back((*it)->text(0).toStdString());
  return names;
}

// Variables of the survey template edited in the data tree: added (in a
// category too), renamed, their expressions changed and checked like a
// memo's, deleted; each edit one undoable step, the tree following.
TEST(DataTree, VariablesAddedRenamedEditedDeleted) {
  report::TqdrReport rep;
  ASSERT_TRUE(rep.LoadFromFile(designer_test::kSurveyTemplate));
  rep.Variables()->SetVariables(" Totals", core::Variant(""));  // a category header
  TqdrDesignerForm form(rep, designer_test::kSurveyTemplate);
  std::vector<std::string> errors;
  form.ShowError = [&errors](const std::string& e) { errors.push_back(e); };
  TqdrDataTree* tree = form.DataTree();

  EXPECT_TRUE(tree->AddVariable("Hospital", "'附一院'"));
  EXPECT_TRUE(tree->AddVariable("Doubled", "2 * 3"));
  EXPECT_TRUE(tree->AddVariable("Sum1", "<Line> + 1", "Totals"));
  EXPECT_TRUE(errors.empty()) << errors.front();
  // Uncategorised ones stay before the first category; the tree shows all.
  ASSERT_EQ(rep.Variables()->Count(), 4);
  EXPECT_EQ(rep.Variables()->Items(0)->Name(), "Hospital");
  EXPECT_EQ(rep.Variables()->Items(1)->Name(), "Doubled");
  EXPECT_EQ(rep.Variables()->Items(3)->Name(), "Sum1");
  EXPECT_EQ(VariablesShown(tree), (std::vector<std::string>{"Hospital", "Doubled", "Sum1"}));
  QTreeWidgetItem* totals = FindItem(tree, "Totals");
  ASSERT_NE(totals, nullptr);
  EXPECT_EQ(totals->childCount(), 1);
  EXPECT_EQ(form.Document().StepCount(), 3u);

  // Refused: bad or taken names and expressions that do not compile; the
  // reason is the compiler's message, and nothing changes.
  const struct {
    const char* name;
    const char* expression;
    const char* error;  // part of the message
  } refusals[] = {{"", "1", "无效的变量名"},
                  {" Lead", "1", "无效的变量名"},
                  {"doubled", "1", "变量已存在"},
                  {"Bad", "1 +", "运算式错误"},
                  {"Bad", "NoSuchFunction(1)", "NoSuchFunction"},
                  {"A[1]", "1", "无效的变量名"}};
  for (const auto& r : refusals) {
    errors.clear();
    EXPECT_FALSE(tree->AddVariable(r.name, r.expression)) << r.name << " = " << r.expression;
    ASSERT_EQ(errors.size(), 1u) << r.name;
    EXPECT_NE(errors[0].find(r.error), std::string::npos) << errors[0];
  }
  EXPECT_EQ(form.Document().StepCount(), 3u);
  const size_t steps = form.Document().StepCount();
  errors.clear();

  EXPECT_FALSE(tree->SetVariableExpression("Doubled", "(2 *"));
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(rep.Variables()->Variables("Doubled").ToString(), "2 * 3");
  EXPECT_TRUE(tree->SetVariableExpression("Doubled", "Length('abc') * 2"));
  EXPECT_EQ(rep.Variables()->Variables("Doubled").ToString(), "Length('abc') * 2");

  EXPECT_FALSE(tree->RenameVariable("Hospital", "SUM1")) << "taken";
  EXPECT_TRUE(tree->RenameVariable("Hospital", "HospitalName"));
  EXPECT_EQ(VariablesShown(tree), (std::vector<std::string>{"HospitalName", "Doubled", "Sum1"}));
  EXPECT_EQ(FindItem(tree, "Hospital"), nullptr);
  EXPECT_EQ(rep.Variables()->Variables("HospitalName").ToString(), "'附一院'");
  // A memo can use it: the check knows the new name, not the old one.
  EXPECT_EQ(form.CheckText("[HospitalName]", "[,]"), "");
  EXPECT_NE(form.CheckText("[Hospital]", "[,]"), "");

  EXPECT_TRUE(tree->DeleteVariable("Doubled"));
  EXPECT_EQ(VariablesShown(tree), (std::vector<std::string>{"HospitalName", "Sum1"}));
  EXPECT_EQ(form.Document().StepCount(), steps + 3);
  form.Document().Undo();
  EXPECT_EQ(VariablesShown(tree), (std::vector<std::string>{"HospitalName", "Doubled", "Sum1"}))
      << "undo brings it back, and the tree follows";
  designer_test::SaveShot(&form, "data_tree_variables");
}

}  // namespace
}  // namespace designer
