// The new-report wizard over a real SQLite file: a grouped report whose PDF
// shows each group's rows, its subtotal and the total in order.
#include "designer/report_wizard.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <fstream>
#include <map>
#include <sstream>

#include "designer/data_tree.h"
#include "designer/design_document.h"
#include "designer/designer_form.h"
#include "engine/pdf_export.h"
#include "engine/preview_pages.h"
#include "engine/report_runtime.h"
#include "platform/db/db_session.h"
#include "preview/preview.h"
#include "preview/preview_form.h"
#include "report/band.h"
#include "report/db/query_datasets.h"
#include "report/db/query_source.h"
#include "report/db/session_connection.h"
#include "report/db_dataset.h"
#include "report/frame.h"
#include "report/options.h"
#include "report/page.h"
#include "report/report.h"
#include "report/view.h"
#include "survey_template.h"

namespace designer {
namespace {

// Over a dataset the program bound, and over SQL written in the wizard for
// the bound database (a wrong query first, refused with the database's
// message): the same grouped report.
TEST(ReportWizard, GroupedReportShowsGroupsAndSumsInOrder) {
  QTemporaryDir dir;
  const std::string db = dir.filePath("staff.db").toStdString();
  designer_test::MakeSqlite(
      db,
      {"CREATE TABLE Staff (DEPT TEXT, NAME TEXT, PAY INTEGER)",
       "INSERT INTO Staff VALUES ('内科', 'Wang', 10), ('内科', 'Li', 20), ('外科', 'Zhao', 5)"});
  const std::string sql = "select * from Staff order by DEPT, NAME";
  for (const bool viaSql : {false, true}) {
    platform::DbSession session("Staff");
    // The datasets outlive the report and its designer, which list them.
    std::vector<report::TqdrQueryDataset> bound =
        report::BindQueryDatasets(session, db, "", {{"Staff", sql}});
    report::TqdrSessionConnection connection(session);
    report::TqdrReport rep;
    rep.PreviewOptions()->SetModal(false);
    new report::TqdrReportPage(&rep);
    if (viaSql) rep.SetQueryConnection(&connection);
    TqdrDesignerForm form(rep, "");
    if (!viaSql) form.DataTree()->SetBoundDataSets({bound[0].dataset.get()});
    std::vector<std::string> errors;
    form.ShowError = [&errors](const std::string& e) { errors.push_back(e); };
    form.AskWizard = [&](TqdrReportWizard& w) {
      if (viaSql) {
        EXPECT_EQ(w.DataSetBox()->count(), 0);
        w.SqlName()->setText("Staff");
        w.Sql()->setPlainText("select * from NoSuchTable");
        EXPECT_FALSE(w.RunSql());
        EXPECT_NE(w.SqlMessage()->text().indexOf("NoSuchTable"), -1)
            << w.SqlMessage()->text().toStdString();
        EXPECT_EQ(w.Fields()->count(), 0);
        w.Sql()->setPlainText(QString::fromStdString(sql));
        EXPECT_TRUE(w.RunSql()) << w.SqlMessage()->text().toStdString();
        EXPECT_EQ(w.DataSetBox()->currentText(), "Staff");
      }
      designer_test::SaveShot(&w, viaSql ? "wizard_dialog_sql" : "wizard_dialog");
      // Fields NAME then PAY (DEPT left out), grouped by DEPT, PAY summed.
      auto check = [](QListWidget* list, const QString& name, bool on) {
        for (int i = 0; i < list->count(); ++i)
          if (list->item(i)->text() == name)
            list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
      };
      EXPECT_EQ(w.Fields()->count(), 3);
      check(w.Fields(), "DEPT", false);
      check(w.Groups(), "DEPT", true);
      check(w.Sums(), "PAY", true);
      w.Title()->setText("工资表");
      w.hide();
      return true;
    };
    form.NewFromWizard();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(form.Document().StepCount(), 1u);
    // Numbers to the right, texts to the left.
    for (report::TqdrComponent* c : rep.FindObject("MasterData1")->Objects()) {
      const std::string text = c->AsMemo()->Text();
      EXPECT_EQ(c->AsMemo()->HAlign(), text.find("PAY") != std::string::npos
                                           ? report::TqdrHAlign::haRight
                                           : report::TqdrHAlign::haLeft)
          << text;
    }
    auto* group = dynamic_cast<report::TqdrGroupHeader*>(rep.FindObject("GroupHeader1"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Condition(), "Staff.\"DEPT\"");
    ASSERT_NE(form.PreviewReport(), nullptr) << "previewed at once";
    if (!viaSql) {
      designer_test::SaveShot(&form, "wizard_report_designed");
      designer_test::SaveShot(engine::PreviewWindow(*form.PreviewReport()),
                              "wizard_report_preview");
    }
    engine::TqdrPreviewPages* pages = engine::PreparedPages(*form.PreviewReport());
    ASSERT_EQ(pages->PageCount(), 1);
    const QString pdf = dir.filePath("wizard.pdf");
    engine::TqdrPdfExport out;
    out.SetFileName(pdf.toStdString());
    ASSERT_TRUE(pages->ExportTo(out));
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString shown = QString::fromUtf8(text.readAllStandardOutput());
    // In order: title, captions, group A with its rows and subtotal, group B, total, page.
    const char* const order[] = {"工资表", "NAME", "PAY",  "DEPT: 内科", "Li",         "20",
                                 "Wang",   "10",   "小计", "30",         "DEPT: 外科", "Zhao",
                                 "5",      "小计", "5",    "总计",       "35",         "第 1 页"};
    int at = 0;
    for (const char* t : order) {
      const int found = shown.indexOf(QString::fromUtf8(t), at);
      EXPECT_GE(found, 0) << t << " after " << at << " in\n" << shown.toStdString();
      if (found >= 0) at = found + 1;
    }
    if (viaSql) {
      // The data tree lists the new dataset with its columns.
      QList<QTreeWidgetItem*> pay =
          form.DataTree()->findItems("PAY", Qt::MatchExactly | Qt::MatchRecursive);
      EXPECT_EQ(pay.size(), 1);
      // The SQL is kept in the template: saved, loaded into another report
      // on the same database, the report runs without the designer.
      const std::string saved = form.Document().Snapshot();
      EXPECT_NE(saved.find("<TqdrQuery Name=\"Staff\""), std::string::npos) << saved;
      EXPECT_NE(saved.find("SQL.Text=\"select * from Staff order by DEPT, NAME\""),
                std::string::npos);
      report::TqdrReport again;
      again.SetQueryConnection(&connection);
      again.EngineOptions()->SetNewSilentMode(report::TqdrSilentMode::simSilent);
      std::istringstream in(saved);
      again.LoadFromStream(in);
      EXPECT_TRUE(again.Prepare(true)) << again.ErrorsText();
      EXPECT_EQ(engine::PreparedPages(again)->PageCount(), 1);
    }
    // The wizard's report is an ordinary template: undo gives the empty page back.
    form.Document().Undo();
    EXPECT_EQ(rep.FindObject("GroupHeader1"), nullptr);
  }
}

// Each total the wizard offers, over the same rows: the group footers and
// the summary print what the engine computes for it.
TEST(ReportWizard, TotalsOfEachKind) {
  QTemporaryDir dir;
  const std::string db = dir.filePath("staff.db").toStdString();
  designer_test::MakeSqlite(
      db,
      {"CREATE TABLE Staff (DEPT TEXT, NAME TEXT, PAY INTEGER)",
       "INSERT INTO Staff VALUES ('内科', 'Wang', 10), ('内科', 'Li', 20), ('外科', 'Zhao', 5)"});
  const struct {
    const char* aggregate;
    std::vector<std::string> totals;  // per group, then the report
  } cases[] = {{"SUM", {"30", "5", "35"}},
               {"COUNT", {"2", "1", "3"}},
               {"AVG", {"15", "5", "11.6666666666667"}},
               {"MIN", {"10", "5", "5"}},
               {"MAX", {"20", "5", "20"}}};
  ASSERT_EQ(WizardAggregates().size(), std::size(cases));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.aggregate);
    platform::DbSession session("Staff");
    std::vector<report::TqdrQueryDataset> bound = report::BindQueryDatasets(
        session, db, "", {{"Staff", "select * from Staff order by DEPT, NAME"}});
    report::TqdrReport rep;
    rep.PreviewOptions()->SetModal(false);
    TqdrWizardChoice choice;
    choice.dataSet = "Staff";
    choice.fields = {"NAME", "PAY"};
    choice.groups = {"DEPT"};
    choice.sums = {"PAY"};
    choice.aggregate = c.aggregate;
    BuildWizardReport(rep, bound[0].dataset.get(), choice);
    TqdrDesignerForm form(rep, "");
    std::vector<std::string> errors;
    form.ShowError = [&errors](const std::string& e) { errors.push_back(e); };
    form.Preview();
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_NE(form.PreviewReport(), nullptr);
    std::vector<std::string> totals;
    for (report::TqdrComponent* o :
         engine::PreparedPages(*form.PreviewReport())->PageAt(0)->AllObjects())
      if (auto* m = o->AsMemo(); m && m->Frame()->Typ() == report::frame_typ::ftTop)
        totals.push_back(m->Text());
    EXPECT_EQ(totals, c.totals);
  }
}

// Captions are the fields' display labels where the data has them (the
// survey's column titles), else the field names; numbers go right, dates
// and texts stay left.
TEST(ReportWizard, CaptionsFromDisplayLabelsAndNumbersRight) {
  QTemporaryDir dir;
  const std::string db = dir.filePath("staff.db").toStdString();
  designer_test::MakeSqlite(
      db, {"CREATE TABLE Staff (DEPT TEXT, NAME TEXT, PAY NUMERIC(10,2), HIRED DATE)",
           "INSERT INTO Staff VALUES ('内科', 'Wang', 10.5, '2020-01-02')"});
  platform::DbSession session("Staff");
  std::vector<report::TqdrQueryDataset> bound =
      report::BindQueryDatasets(session, db, "", {{"Staff", "select * from Staff"}});
  bound[0].source->FieldLabel = [](const std::string& field) -> std::string {
    if (field == "DEPT") return "科室";
    if (field == "PAY") return "工资";
    return {};
  };
  report::TqdrReport rep;
  TqdrWizardChoice choice;
  choice.dataSet = "Staff";
  choice.fields = {"NAME", "PAY", "HIRED"};
  choice.groups = {"DEPT"};
  BuildWizardReport(rep, bound[0].dataset.get(), choice);
  std::map<std::string, report::TqdrHAlign> captions;
  for (report::TqdrComponent* c : rep.FindObject("PageHeader1")->Objects())
    if (c->AsMemo()->Top() > 0) captions[c->AsMemo()->Text()] = c->AsMemo()->HAlign();
  EXPECT_EQ(captions,
            (std::map<std::string, report::TqdrHAlign>{{"NAME", report::TqdrHAlign::haLeft},
                                                       {"工资", report::TqdrHAlign::haRight},
                                                       {"HIRED", report::TqdrHAlign::haLeft}}));
  EXPECT_EQ(rep.FindObject("GroupHeader1")->Objects().front()->AsMemo()->Text(),
            "科室: [Staff.\"DEPT\"]");
}

}  // namespace
}  // namespace designer
