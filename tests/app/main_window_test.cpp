// The main window driven on the real demo database: selection defaults, the
// exact procedure call, result rows, and the failures the clerk can meet.
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <fstream>

#include "app/date_picker.h"
#include "app/expand_combo_box.h"
#include "app/his_globals.h"
#include "app/survey_print.h"
#include "app/survey_statistics.h"
#include "core/error.h"
#include "demo_fixture.h"
#include "designer/design_document.h"
#include "designer/design_workspace.h"
#include "designer/designer_form.h"
#include "designer/property_panel.h"
#include "engine/engine.h"
#include "engine/preview_pages.h"
#include "engine/report_runtime.h"
#include "grid/db_grid.h"
#include "platform/db/stored_call.h"
#include "preview/preview_form.h"
#include "recording_ui.h"
#include "tests/preview_watch.h"
#include "report/font.h"
#include "report/options.h"
#include "report/page.h"
#include "report/report.h"
#include "report/view.h"

namespace {

// OneMonthBack keeps the day of the month when the previous month has it, and otherwise clamps to
// that month's last day. So 31 March 2026 gives 28 February, leap year 2024 gives 29 February, and
// 15 January crosses back into the previous year's December.
TEST(OneMonthBack, ClampsToTheShorterMonth) {
  struct Case {
    QDate from, to;
  } cases[] = {
      {{2026, 3, 31}, {2026, 2, 28}},
      {{2024, 3, 31}, {2024, 2, 29}},
      {{2026, 1, 15}, {2025, 12, 15}},
      {{2026, 5, 31}, {2026, 4, 30}},
  };
  // The starting date labels each failing case.
  for (const Case& c : cases)
    EXPECT_EQ(app::OneMonthBack(c.from), c.to) << c.from.toString().toStdString();
}

// Patients discharged in May 2011 (the demo's own rows lie in the last 18 months).
const char* const kMay2011 =
    "INSERT INTO BA_BRSY00 (ID, BAH000, ZYCS00, XBBH00, CSRQ00, RYRQ00, RZKS00, CYRQ00, DQKS00, "
    "CWF000, XYF000) "
    "VALUES (90001, 'M00001', 1, '1', '1960-05-20', '2011-05-01 08:00:00', '01', '2011-05-01 "
    "09:00:00', '01', 100, 50),"
    " (90002, 'M00002', 1, '2', '1980-01-02', '2011-05-03 08:00:00', '02', '2011-05-10 10:00:00', "
    "'02', 10, NULL),"
    " (90003, 'M00003', 2, '2', '1990-07-07', '2011-05-20 08:00:00', '02', '2011-05-31 23:00:00', "
    "'02', 5, 5),"
    " (90004, 'M00004', 1, '1', '1970-03-03', '2011-05-25 08:00:00', '01', '2011-06-01 00:00:00', "
    "'01', 1, 1)";

// Every test starts from the demo database plus the four May 2011 rows, with the data module's
// session reopened on this test's database file and a main window already shown.
class MainWindowTest : public DemoDatabaseTest {
 protected:
  void SetUp() override {
    DemoDatabaseTest::SetUp();
    // The rows go in before the window exists, so its first query sees them. M00004, discharged at
    // midnight starting 1 June, is the row an end date of 31 May leaves out.
    Exec(kMay2011);
    // An empty server name and the fixture's file as the database name make the session open this
    // test's SQLite copy.
    app::DataModule().DBHis.SetParam("DATABASE NAME", dbPath_);
    app::DataModule().DBHis.SetParam("SERVER NAME", "");
    app::DataModule().DBHis.Open();
    window_ = std::make_unique<app::TFrmMain>();
    // Turning off delete-on-close keeps ownership with window_, so a test can close the window and
    // still reset the pointer afterwards.
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    window_->show();
  }
  void TearDown() override {
    // The window is destroyed before the base fixture tears down the database it uses.
    window_.reset();
    DemoDatabaseTest::TearDown();
  }

  // department is an index into the department list, where 0 is the all-departments entry, not a
  // department code.
  void Select(int department, const QString& record, QDate begin, QDate end) {
    window_->cmbBMMC00()->setCurrentIndex(department);
    window_->EdBAH000()->setText(record);
    window_->dtBeginDate()->setDate(begin);
    window_->dtEndDate()->setDate(end);
  }
  // The click runs the whole query handler before returning, so the result can be read straight
  // after.
  void Query() { QTest::mouseClick(window_->BtnQuery(), Qt::LeftButton); }
  // Lists the record number of every row in the query's current order, which is how results and
  // sorting are compared.
  std::vector<std::string> Records() {
    std::vector<std::string> out;
    auto& d = window_->qryReport().Data();
    for (int r = 0; r < d.RecordCount(); ++r)
      out.push_back(d.Cell(r, d.FieldIndex("BAH000")).ToString());
    return out;
  }
  // The SQL last given to the report query; an empty text, or one without Exec, means no procedure
  // call was made.
  std::string Statement() { return window_->qryReport().SqlText(); }

  RecordingUi ui_;
  std::unique_ptr<app::TFrmMain> window_;
};

// The window opens with today as the end date and one month back as the begin date. The department
// list holds the all-departments entry with value "-1" at index 0, followed by twelve departments,
// and index 0 is selected.
TEST_F(MainWindowTest, ShowsTodayAndOneMonthBackAndTheDepartments) {
  EXPECT_EQ(window_->windowTitle().toStdString(), "出院病人调查表");
  EXPECT_EQ(window_->dtEndDate()->date(), QDate::currentDate());
  EXPECT_EQ(window_->dtBeginDate()->date(), app::OneMonthBack(QDate::currentDate()));
  app::TExpandComboBox* c = window_->cmbBMMC00();
  ASSERT_EQ(c->count(), 13);
  EXPECT_EQ(c->itemText(0).toStdString(), "所有科室");
  EXPECT_EQ(c->Values()[0], "-1");
  EXPECT_EQ(c->itemText(1).toStdString(), "内科");
  EXPECT_EQ(c->Values()[1], "01");
  EXPECT_EQ(c->itemText(12).toStdString(), "肿瘤科");
  EXPECT_EQ(c->currentIndex(), 0);
  EXPECT_TRUE(window_->BtnPrint()->isEnabled())
      << "before the first run both print buttons are enabled";
  EXPECT_TRUE(window_->BtallPrint()->isEnabled());
  EXPECT_TRUE(ui_.boxes.empty());
}

// Worked call: department "-1", an empty record number, begin 20110501, and an end of 31 May sent
// as 20110601, one day later. That day's discharges count, while M00004 at midnight of 1 June
// falls outside.
TEST_F(MainWindowTest, RunsTheProcedureForTheSelection) {
  Select(0, "", {2011, 5, 1}, {2011, 5, 31});
  Query();
  EXPECT_EQ(Statement(), "Exec SP_BA_SYBRDC '-1','','20110501','20110601'");
  EXPECT_EQ(Records(), (std::vector<std::string>{"M00001", "M00002", "M00003"}))
      << "end day exclusive";
  EXPECT_TRUE(window_->BtnPrint()->isEnabled());
  EXPECT_TRUE(window_->BtallPrint()->isEnabled());
  // After a finished run the progress bar is back at 0.
  EXPECT_EQ(window_->ProgressBar1()->value(), 0);
  // The procedure returns 39 fields; all are visible under two-line titles, and column 7 shows
  // dates written with points.
  EXPECT_EQ(window_->qryReport().Data().FieldCount(), 39);
  grid::TDBGridGv* grid = window_->DBGridGv1();
  ASSERT_EQ(grid->VisibleColumnCount(), 39);
  EXPECT_EQ(grid->VisibleColumn(0)->Title().Caption(), "交费方式");
  EXPECT_EQ(grid->VisibleColumn(38)->FieldName(), "SXQT00");
  EXPECT_EQ(grid->TitleLines(), 2);
  ASSERT_NE(grid->Data(), nullptr) << "the grid shows the procedure's rows";
  EXPECT_EQ(grid->Data()->RecordCount(), 3);
  EXPECT_EQ(grid->CellText(0, 2), "M00001");
  EXPECT_EQ(grid->CellText(0, 7), "2011.05.01") << "dates in the process format";
  EXPECT_TRUE(ui_.boxes.empty() && ui_.details.empty());

  // The template bytes were extracted into Templet.
  QFile templet(QString::fromStdString(app::Globals().ExeDir) +
                "Templet/医院出院病人调查表(病案).qr3");
  ASSERT_TRUE(templet.open(QIODevice::ReadOnly));
  EXPECT_TRUE(templet.readAll().startsWith("<?xml"));
}

// All cases run on the same window one after another. So each also shows that a new run replaces
// the previous result completely and decides the print buttons again.
TEST_F(MainWindowTest, SelectionCases) {
  struct Case {
    const char* name;
    int department;
    QString record;
    QDate begin, end;
    const char* statement;
    std::vector<std::string> records;
  } cases[] = {
      {"one-day range",
       0,
       "",
       {2011, 5, 10},
       {2011, 5, 10},
       "Exec SP_BA_SYBRDC '-1','','20110510','20110511'",
       {"M00002"}},
      {"one department",
       2,
       "",
       {2011, 5, 1},
       {2011, 5, 31},
       "Exec SP_BA_SYBRDC '02','','20110501','20110601'",
       {"M00002", "M00003"}},
      {"one record, trimmed",
       0,
       " M00003 ",
       {2011, 5, 1},
       {2011, 5, 31},
       "Exec SP_BA_SYBRDC '-1','M00003','20110501','20110601'",
       {"M00003"}},
      {"an apostrophe is a value",
       0,
       "x' OR '1'='1",
       {2011, 5, 1},
       {2011, 5, 31},
       "Exec SP_BA_SYBRDC '-1','x'' OR ''1''=''1','20110501','20110601'",
       {}},
  };
  // Worked cases: a one-day range of 10 May is sent as '20110510','20110511', and department index
  // 2 sends code '02'. The record number is trimmed, and an apostrophe is doubled, so the whole
  // typed text stays one string value and matches no record.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(c.department, c.record, c.begin, c.end);
    Query();
    EXPECT_EQ(Statement(), c.statement);
    EXPECT_EQ(Records(), c.records);
    // Both print buttons follow whether this run returned rows.
    EXPECT_EQ(window_->BtnPrint()->isEnabled(), !c.records.empty());
    EXPECT_EQ(window_->BtallPrint()->isEnabled(), !c.records.empty());
  }
  // No case may raise a box or a detail dialog, not even the one with an empty result.
  EXPECT_TRUE(ui_.boxes.empty() && ui_.details.empty());
}

// With the default dates, one month back up to today, the demo's own recent rows give more than 50
// records.
TEST_F(MainWindowTest, TheLastMonthOfTheDemoHasRows) {
  Query();
  EXPECT_GT(window_->qryReport().RecordCount(), 50);
  EXPECT_TRUE(window_->BtnPrint()->isEnabled());
}

// Without any report definition row the window shows the not-found message, disables both print
// buttons and never sends the Exec statement.
TEST_F(MainWindowTest, MissingDefinitionStopsBeforeTheProcedure) {
  Exec("DELETE FROM XT_BBMC00");
  Query();
  EXPECT_EQ(ui_.Texts(), std::vector<std::string>{"没有找到该报表！"});
  EXPECT_FALSE(window_->BtnPrint()->isEnabled());
  EXPECT_FALSE(window_->BtallPrint()->isEnabled());
  EXPECT_EQ(Statement().find("Exec"), std::string::npos);
}

// The procedure body is swapped for a query on a missing table, so the run fails on the server.
// The failure goes to the detail dialog, recorded as the title, the summary twice joined by bars,
// and a CRLF before the detail.
TEST_F(MainWindowTest, ProcedureFailureShowsTheDetailDialog) {
  Exec(
      "UPDATE SYS_PROCEDURES SET BODY = 'SELECT * FROM NO_SUCH_TABLE' WHERE NAME = 'SP_BA_SYBRDC'");
  Select(0, "", {2011, 5, 1}, {2011, 5, 31});
  Query();
  ASSERT_EQ(ui_.details.size(), 1u);
  EXPECT_EQ(
      ui_.details[0].rfind(
          std::string(app::kAppTitle) + "|统计失败，请看详细信息|统计失败，请看详细信息\r\n", 0),
      0u)
      << ui_.details[0];
  EXPECT_NE(ui_.details[0].find("NO_SUCH_TABLE"), std::string::npos)
      << "the server's message is the detail";
  // The failed query stays closed and printing stays off, so no earlier result can be printed as
  // if it came from this run.
  EXPECT_FALSE(window_->qryReport().Active());
  EXPECT_FALSE(window_->BtnPrint()->isEnabled());
}

TEST_F(MainWindowTest, UnwritableTempletFolderIsReportedAndTheProgramGoesOn) {
  // Removing the folder first lets the ofstream create a regular file under the same name, so
  // writing into Templet fails.
  QDir(dir_.path()).rmdir("Templet");
  std::ofstream(dir_.filePath("Templet").toStdString()) << "a file, not a folder";
  Query();
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].icon, app::MessageIcon::Error);
  // After the error box the progress bar is left where the run stopped rather than reset.
  EXPECT_EQ(window_->ProgressBar1()->value(), 50) << "the progress bar keeps its last position";
  // The controls still respond after the error and the window stays shown.
  Select(0, "", {2011, 5, 1}, {2011, 5, 31});
  EXPECT_TRUE(window_->isVisible());
}

// Ctrl+F12 with no design template in the executable directory gives an information box that names
// that directory and the file.
TEST_F(MainWindowTest, CtrlF12WithoutTheDesignTemplate) {
  QTest::keyClick(window_->dtBeginDate(), Qt::Key_F12, Qt::ControlModifier);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].caption, "提示");
  EXPECT_EQ(ui_.boxes[0].text, "系统找不到程序目录 " + app::Globals().ExeDir +
                                   " 下的 [医院出院病人调查表.qr3] 文件，请确认是否存在该文件！");
  EXPECT_EQ(ui_.boxes[0].icon, app::MessageIcon::Information);
}

// Ctrl+F12 loads the design template into QDReport and opens the designer on
// it: the caption moved one grid step by key and saved lands in the file.
TEST_F(MainWindowTest, CtrlF12DesignsTheTemplateBesideTheExecutable) {
  QStandardPaths::setTestModeEnabled(true);  // the designer stores its layout on closing
  // The design template lives in ExeDir, apart from the print template, which the print tests
  // place in the working directory.
  const std::string path = app::Globals().ExeDir + "医院出院病人调查表.qr3";
  ASSERT_TRUE(QFile::copy(QString::fromStdString(std::string(SURVEY_SOURCE_DIR) +
                                                 "/data/医院出院病人调查表.qr3"),
                          QString::fromStdString(path)));
  double before = 0, step = 0;
  bool seen = false;
  // The zero-delay timer fires from the event loop that runs while the designer is open, so the
  // lambda drives the designer. The key click below returns only after the lambda closes it, which
  // is why seen can be asserted right after.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* form = dynamic_cast<designer::TqdrDesignerForm*>(w);
      if (!form || !form->isVisible()) continue;
      seen = true;
      // The designer works on the window's own report object, not on a copy of it.
      EXPECT_EQ(&form->Document().Report(), &window_->SurveyPrint().QDReport());
      report::TqdrComponent* caption = form->Document().Report().FindObject("Memo_HospitalName");
      before = caption->Left();
      // One arrow key moves the selection by one grid step in the workspace's units, so the saved
      // Left must equal before + step.
      step = designer::GridStep(form->Workspace()->Units());
      form->Document().Select({caption});
      form->Workspace()->setFocus();
      QTest::keyClick(form->Workspace(), Qt::Key_Right);
      // Saving before closing writes the moved caption into the design file at path.
      form->Action("actSave")->trigger();
      form->close();
    }
  });
  QTest::keyClick(window_->dtBeginDate(), Qt::Key_F12, Qt::ControlModifier);
  ASSERT_TRUE(seen);
  // Whether the design becomes the print template is asked; No leaves it.
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].buttons, app::MessageButtons::YesNo);
  // A fresh report loaded from that file proves the move reached the disk, not only the open
  // document.
  report::TqdrReport saved;
  ASSERT_TRUE(saved.LoadFromFile(path));
  EXPECT_NEAR(saved.FindObject("Memo_HospitalName")->Left(),
              before + step, 1e-6);
}

// Return in a date field moves focus on like Tab: from the begin date to the end date, then to the
// query button.
TEST_F(MainWindowTest, EnterMovesToTheNextControl) {
  QApplication::setActiveWindow(window_.get());
  window_->dtBeginDate()->setFocus();
  QTest::keyClick(window_->dtBeginDate(), Qt::Key_Return);
  EXPECT_TRUE(window_->dtEndDate()->hasFocus());
  QTest::keyClick(window_->dtEndDate(), Qt::Key_Return);
  EXPECT_TRUE(window_->BtnQuery()->hasFocus());
}

// Accepted forms have a four-digit year with points, dashes, slashes or the Chinese year-month-day
// marks, or are eight plain digits, with surrounding spaces trimmed. An invalid date comes back
// for impossible days, month 13, missing parts, six digits, a year such as 0202, doubled
// separators, trailing text and empty input.
TEST(ParseTypedDate, Cases) {
  struct Case {
    const char* typed;
    QDate date;  // invalid: refused
  } cases[] = {
      {"2026.12.31", {2026, 12, 31}},   {"20261231", {2026, 12, 31}},
      {"2026-1-5", {2026, 1, 5}},       {" 2026/01/05 ", {2026, 1, 5}},
      {"2026年1月5日", {2026, 1, 5}},   {"2024.02.29", {2024, 2, 29}},
      {"2026.02.30", {}},               {"2026.13.01", {}},
      {"2026.12", {}},                  {"261231", {}},
      {"0202.12.31", {}},               {"2026..12.31", {}},
      {"2026.12.31x", {}},              {"", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::ParseTypedDate(QString::fromUtf8(c.typed)), c.date) << c.typed;
}

// Dates typed over the whole field are taken whole, as the clerk typed them;
// a text that is no date stays marked and 查询 refuses to run on it.
TEST_F(MainWindowTest, TypedDatesAreTakenAsTyped) {
  QApplication::setActiveWindow(window_.get());
  struct Case {
    const char* name;
    bool end;
    const char* typed;
    QDate date;
    const char* shown;
  } cases[] = {
      {"end date with points", true, "2026.12.31", {2026, 12, 31}, "2026.12.31"},
      {"begin date with points", false, "2025.01.01", {2025, 1, 1}, "2025.01.01"},
      {"digits only", true, "20250630", {2025, 6, 30}, "2025.06.30"},
      {"dashes, short month", false, "2025-2-3", {2025, 2, 3}, "2025.02.03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::TDatePicker* picker = c.end ? window_->dtEndDate() : window_->dtBeginDate();
    // A start date unlike every typed one, so a typed date that was not taken shows up as a
    // mismatch.
    picker->setDate({2026, 6, 15});
    picker->setFocus();
    // Selecting all first makes the typed text replace the field instead of being inserted into
    // it.
    picker->lineEdit()->selectAll();
    QTest::keyClicks(picker->lineEdit(), c.typed);
    QTest::keyClick(picker->lineEdit(), Qt::Key_Return);  // moves on: the text is taken
    EXPECT_FALSE(picker->hasFocus());
    EXPECT_EQ(picker->date(), c.date);
    // The taken date is shown again in the point format with two-digit month and day, so
    // "2025-2-3" becomes "2025.02.03".
    EXPECT_EQ(picker->lineEdit()->text().toStdString(), c.shown);
  }
  // A text that is no date: kept on screen, and 查询 says so instead of running.
  app::TDatePicker* end = window_->dtEndDate();
  end->setFocus();
  end->lineEdit()->selectAll();
  // 30 February does not parse. Tab leaves the field, but the typed text stays and TextIsValid
  // reports false.
  QTest::keyClicks(end->lineEdit(), "2026.02.30");
  QTest::keyClick(end->lineEdit(), Qt::Key_Tab);
  EXPECT_EQ(end->lineEdit()->text().toStdString(), "2026.02.30");
  EXPECT_FALSE(end->TextIsValid());
  // The query stops at the bad field: its message quotes the two accepted styles, nothing is sent,
  // and focus goes back to the end date.
  Query();
  EXPECT_EQ(ui_.Texts(),
            std::vector<std::string>{"结束日期无效，请按 2026.12.31 或 20261231 的样式输入！"});
  EXPECT_EQ(Statement(), "") << "nothing ran";
  EXPECT_TRUE(end->hasFocus());
}

// An end date before the begin date is refused before anything runs, and the progress bar never
// moves. Equal dates are a one-day range, sent as 31 May to 1 June.
TEST_F(MainWindowTest, EndBeforeBeginRunsNothing) {
  Select(0, "", {2011, 5, 31}, {2011, 5, 1});
  Query();
  EXPECT_EQ(ui_.Texts(), std::vector<std::string>{"结束日期早于起始日期，请重新选择！"});
  EXPECT_EQ(Statement(), "");
  EXPECT_EQ(window_->ProgressBar1()->value(), 0);
  ui_.boxes.clear();
  Select(0, "", {2011, 5, 31}, {2011, 5, 31});
  Query();
  EXPECT_TRUE(ui_.boxes.empty()) << "one day is a range";
  EXPECT_EQ(Statement(), "Exec SP_BA_SYBRDC '-1','','20110531','20110601'");
}

// Enter presses the focused button and runs 查询 from the record-number box;
// F5 runs it from anywhere in the window.
TEST_F(MainWindowTest, EnterAndF5RunTheStatistics) {
  QApplication::setActiveWindow(window_.get());
  struct Case {
    const char* name;
    QWidget* focus;
    Qt::Key key;
  } cases[] = {
      {"Enter on 查询", window_->BtnQuery(), Qt::Key_Return},
      {"Enter in the record-number box", window_->EdBAH000(), Qt::Key_Enter},
      {"F5 in a date field", window_->dtBeginDate()->lineEdit(), Qt::Key_F5},
      {"F5 in the department list", window_->cmbBMMC00(), Qt::Key_F5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(0, "", {2011, 5, 1}, {2011, 5, 31});
    // Closing the query and clearing its SQL before each key makes Statement() show only what this
    // key ran.
    window_->qryReport().Close();
    window_->qryReport().ClearSql();
    c.focus->setFocus();
    // Key_Return is the main Enter key and Key_Enter the keypad one; the cases cover both, and F5
    // from two different controls.
    QTest::keyClick(c.focus, c.key);
    EXPECT_EQ(Statement(), "Exec SP_BA_SYBRDC '-1','','20110501','20110601'");
  }
  // Enter on 退出 closes the window.
  window_->BtnExit()->setFocus();
  // With delete-on-close off, closing only hides the window, so visibility is what is checked.
  QTest::keyClick(window_->BtnExit(), Qt::Key_Return);
  EXPECT_FALSE(window_->isVisible());
}

// 全部打印 before any 查询 of this session: the view holds an earlier run, so
// the clerk is asked first, told how many forms; No prints nothing.
TEST_F(MainWindowTest, PrintAllBeforeAnyRunAsksFirst) {
  int shown = 0;
  // With a callback installed the preview window is replaced, so each print that reaches preview
  // only increments shown instead of opening a modal window.
  testutil::WatchPreview({[&](report::TqdrReport&, engine::TqdrPreviewPages&) { ++shown; }, {}});
  const QString saved = QDir::currentPath();
  // Print templates are looked for in the working directory, so it is switched to the test folder
  // and restored at the end.
  QDir::setCurrent(dir_.path());
  QFile::copy(QString::fromUtf8(SURVEY_SOURCE_DIR "/data/医院出院病人调查表(病案).qr3"),
              dir_.filePath(QString::fromUtf8(app::kSurveyTemplate)));
  // An earlier session (perhaps another clerk's) left its run in the view.
  Select(0, "", {2011, 5, 1}, {2011, 5, 31});
  // The first window's run fills the view, and the replacement window below starts with those rows
  // but no run of its own.
  Query();
  window_ = std::make_unique<app::TFrmMain>();
  window_->setAttribute(Qt::WA_DeleteOnClose, false);
  window_->show();
  ui_.answers = {app::MessageAnswer::No};
  QTest::mouseClick(window_->BtallPrint(), Qt::LeftButton);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].buttons, app::MessageButtons::YesNo);
  // No is the default, so a stray Enter keeps the earlier rows from printing. The text counts the
  // three forms of the earlier run.
  EXPECT_TRUE(ui_.boxes[0].defaultNo);
  EXPECT_NE(ui_.boxes[0].text.find(" 3 份"), std::string::npos) << ui_.boxes[0].text;
  EXPECT_EQ(shown, 0);
  ui_.answers = {app::MessageAnswer::Yes};
  QTest::mouseClick(window_->BtallPrint(), Qt::LeftButton);
  // After Yes the earlier run's forms reach preview once.
  EXPECT_EQ(shown, 1);
  // After a run of this session it prints without asking.
  Select(0, "", {2011, 5, 1}, {2011, 5, 31});
  Query();
  ui_.boxes.clear();
  // After this window's own run, printing all asks nothing.
  QTest::mouseClick(window_->BtallPrint(), Qt::LeftButton);
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(ui_.boxes.empty());
  // Restores the real preview window and the working directory so later tests see neither change.
  testutil::WatchPreview({});
  QDir::setCurrent(saved);
}

// What a clerk chose comes back when the window opens again (the settings
// store is this test's own folder); another clerk keeps the defaults.
TEST_F(MainWindowTest, RemembersTheClerksChoicesAcrossARestart) {
  // The choices are kept per badge. BA004 picks department index 2, drags a column and resizes
  // another, then closes, and the loop below reopens the window as BA004 and as BA001.
  app::Globals().UserBadgeNo = "BA004";
  window_ = std::make_unique<app::TFrmMain>();
  window_->setAttribute(Qt::WA_DeleteOnClose, false);
  window_->show();
  Select(2, "", {2011, 5, 1}, {2011, 5, 31});
  Query();
  QHeaderView* header = window_->DBGridGv1()->View()->horizontalHeader();
  // Logical section 3 is the patient-sex column, which the checks below find by field name.
  header->resizeSection(3, 123);  // as the clerk drags the border
  header->moveSection(0, 2);      // and drags 交费方式 after 病案号
  // Lets the grid take in the header's signals before its column order is read back.
  QCoreApplication::processEvents();
  ASSERT_EQ(window_->DBGridGv1()->VisibleColumn(2)->FieldName(), "JFFS00");
  // Closed before it is destroyed, as a clerk would close it, so the choices are stored.
  window_->close();
  window_.reset();

  struct Case {
    const char* badge;
    int department;
    const char* thirdField;
    int width;  // of 病人性别; 0: fitted
  } cases[] = {{"BA004", 2, "JFFS00", 123}, {"BA001", 0, "BAH000", 0}};
  // BA004 gets index 2, the moved column in third place and width 123 back. BA001 gets index 0,
  // the record number third and a fitted width.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.badge);
    app::Globals().UserBadgeNo = c.badge;
    window_ = std::make_unique<app::TFrmMain>();
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    window_->show();
    EXPECT_EQ(window_->cmbBMMC00()->currentIndex(), c.department);
    grid::TDBGridGv* grid = window_->DBGridGv1();
    EXPECT_EQ(grid->VisibleColumn(2)->FieldName(), c.thirdField);
    Select(c.department, "", {2011, 5, 1}, {2011, 5, 31});
    Query();
    int sex = -1;
    for (int i = 0; i < grid->VisibleColumnCount(); ++i)
      if (grid->VisibleColumn(i)->FieldName() == "BRXB00") sex = i;
    ASSERT_GE(sex, 0);
    // Checked after a query because a run fits the columns to their content; the stored width must
    // still win.
    if (c.width)
      EXPECT_EQ(grid->VisibleColumn(sex)->Width(), c.width) << "kept after the run's fitting";
    else
      EXPECT_NE(grid->VisibleColumn(sex)->Width(), 123);
    window_->close();
    window_.reset();
  }
  // The next run starts with the Part's dates, not the remembered ones.
  window_ = std::make_unique<app::TFrmMain>();
  window_->setAttribute(Qt::WA_DeleteOnClose, false);
  window_->show();
  EXPECT_EQ(window_->dtEndDate()->date(), QDate::currentDate());
}

// The status bar: who works, where, and what the last run selected.
TEST_F(MainWindowTest, StatusBarTellsTheClerkTheHospitalAndTheLastRun) {
  // The clerk and hospital globals are set before a new window is built, whose status panels show
  // them.
  app::Globals().OperatorName = "郑丽娟";
  app::Globals().UserBadgeNo = "BA004";
  app::Globals().HospitalName = "测试医院";
  window_ = std::make_unique<app::TFrmMain>();
  window_->setAttribute(Qt::WA_DeleteOnClose, false);
  window_->show();
  EXPECT_EQ(window_->ClerkPanel()->text().toStdString(), "操作员：郑丽娟（BA004）");
  EXPECT_EQ(window_->HospitalPanel()->text().toStdString(), "医院：测试医院");
  struct Case {
    int department;
    const char* record;
    QDate from, to;
    const char* status;
  } cases[] = {
      {0, "", {2011, 5, 1}, {2011, 5, 31}, "所有科室，2011.05.01—2011.05.31：共 3 条记录"},
      {0, "M00003", {2011, 5, 1}, {2011, 5, 31},
       "所有科室，2011.05.01—2011.05.31，病案号 M00003：共 1 条记录"},
      {0, "", {2000, 1, 1}, {2000, 1, 31}, "所有科室，2000.01.01—2000.01.31：没有符合条件的记录"},
  };
  // The run panel shows the department name and both dates with points, plus the record number
  // only when one was given. It ends with the row count, or a no-records text when nothing
  // matched.
  for (const Case& c : cases) {
    Select(c.department, QString::fromUtf8(c.record), c.from, c.to);
    Query();
    EXPECT_EQ(window_->RunPanel()->text().toStdString(), c.status);
  }
  // Only with SURVEY_RENDER_DIR set is the window saved as an image; otherwise nothing is written.
  if (const char* dir = std::getenv("SURVEY_RENDER_DIR")) {
    Select(0, "", {2011, 5, 1}, {2011, 5, 31});
    Query();
    window_->grab().save(QString::fromUtf8(dir) + "/main_window_after_run.png");
  }
}

// Clicking a title sorts the result by that column; a second click
// reverses; 单个打印 prints the row under the cursor in the new order.
TEST_F(MainWindowTest, ClickingATitleSortsTheResult) {
  Select(0, "", {2011, 5, 1}, {2011, 5, 31});
  Query();
  grid::TDBGridGv* grid = window_->DBGridGv1();
  QHeaderView* header = grid->View()->horizontalHeader();
  int record = -1;
  for (int i = 0; i < grid->VisibleColumnCount(); ++i)
    if (grid->VisibleColumn(i)->FieldName() == "BAH000") record = i;
  ASSERT_GE(record, 0);
  // The middle of the record column's header section in viewport coordinates, so the click lands
  // on that title wherever the header is scrolled.
  const QPoint title(header->sectionViewportPosition(record) + header->sectionSize(record) / 2,
                     header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
  // The first click sorts ascending, which here equals the procedure's own order, so the marker is
  // what tells the state apart.
  EXPECT_EQ(Records(), (std::vector<std::string>{"M00001", "M00002", "M00003"}));
  EXPECT_EQ(grid->VisibleColumn(record)->Title().SortMarker(), grid::smUpGv);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
  // The second click reverses the rows in the query itself, which Records() reads.
  EXPECT_EQ(Records(), (std::vector<std::string>{"M00003", "M00002", "M00001"}));
  EXPECT_EQ(grid->VisibleColumn(record)->Title().SortMarker(), grid::smDownGv);
  if (const char* dir = std::getenv("SURVEY_RENDER_DIR"))
    window_->grab().save(QString::fromUtf8(dir) + "/main_window_sorted.png");
  // A new run comes in the procedure's order, without a marker.
  Query();
  // A new run brings back the procedure's order and clears the marker.
  EXPECT_EQ(grid->VisibleColumn(record)->Title().SortMarker(), grid::smNoneGv);
}

// The same statistics run against PostgreSQL through ODBC.
TEST(MainWindowPostgres, RunsTheProcedureOnTheServer) {
  // Runs only when a PostgreSQL ODBC data source name is given; otherwise the test is skipped.
  const char* dsn = std::getenv("SURVEY_TEST_PG_DSN");
  if (!dsn || !*dsn) GTEST_SKIP() << "SURVEY_TEST_PG_DSN is not set (./test starts the server)";
  RecordingUi ui;
  QTemporaryDir dir;
  // Points the executable directory at a temporary folder, where the run writes its template.
  app::Globals().ExeDir = dir.path().toStdString() + "/";
  platform::DbSession& s = app::DataModule().DBHis;
  // The shared session is reopened with the data source name as the server name and an empty
  // database name, the reverse of the SQLite fixture's settings.
  s.Close();
  s.SetParam("SERVER NAME", dsn);
  s.SetParam("DATABASE NAME", "");
  s.SetParam("USER NAME", "postgres");
  s.Open();
  std::ifstream in(std::string(SURVEY_SOURCE_DIR) + "/data/postgres/survey_pg.sql");
  std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The schema script is run one statement at a time, as SplitStatements divides it.
  for (const std::string& stmt : platform::SplitStatements(script)) s.Run(stmt);
  // Two departments, so the list has three entries counting the all-departments one.
  s.Run("INSERT INTO XT_BMBM00 VALUES ('01', '内科', 'NK'), ('02', '外科', 'WK')");
  s.Run(
      "INSERT INTO XT_BBMC00 (BBMC00, BBMB00, MBMC00, SJLY00, QSHS00, QSLS00, XSLS00, QSBT00) "
      "VALUES ('首页报盘处理', 'template', 't.qr3', 'SP_BA_SYBRDC', 1, 1, 39, 1)");
  // The same four rows as the SQLite fixture, so again three fall in the range.
  std::string rows = kMay2011;
  s.Run(rows);
  {
    // The inner scope destroys the window before the session is closed.
    app::TFrmMain window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    ASSERT_EQ(window.cmbBMMC00()->count(), 3);
    window.cmbBMMC00()->setCurrentIndex(0);
    window.dtBeginDate()->setDate({2011, 5, 1});
    window.dtEndDate()->setDate({2011, 5, 31});
    QTest::mouseClick(window.BtnQuery(), Qt::LeftButton);
    EXPECT_TRUE(ui.boxes.empty()) << (ui.boxes.empty() ? "" : ui.boxes[0].text);
    EXPECT_TRUE(ui.details.empty()) << (ui.details.empty() ? "" : ui.details[0]);
    auto& d = window.qryReport().Data();
    ASSERT_EQ(d.RecordCount(), 3);
    EXPECT_EQ(d.FieldCount(), 39);
    EXPECT_EQ(d.FieldByName("BAH000").AsString(), "M00001");
    EXPECT_EQ(d.FieldByName("RYKB00").AsString(), "内科");
    // M00001's total is its 100 and 50 added together.
    EXPECT_DOUBLE_EQ(d.FieldByName("ZJE000").AsFloat(), 150.0);
    // Discharge dates come back from the server as DateTime fields, as on SQLite.
    EXPECT_EQ(d.FieldByName("CYRQ00").Kind(), platform::FieldKind::DateTime);
    EXPECT_TRUE(window.BtnPrint()->isEnabled());
  }
  s.Close();
}

// 单个打印 / 全部打印: the print template is looked for in the working directory.
class PrintButtonsTest : public MainWindowTest {
 protected:
  // Every print test starts after a run of the three May rows, with preview replaced by a counter
  // and the hospital and operator globals set for the printed header.
  void SetUp() override {
    MainWindowTest::SetUp();
    savedDir_ = QDir::currentPath();
    QDir::setCurrent(dir_.path());
    testutil::WatchPreview(
        {[this](report::TqdrReport&, engine::TqdrPreviewPages&) { ++shown_; }, {}});
    app::Globals().HospitalName = "测试医院";
    app::Globals().OperatorName = "张三";
    Select(0, "", {2011, 5, 1}, {2011, 5, 31});
    Query();
  }
  void TearDown() override {
    testutil::WatchPreview({});
    QDir::setCurrent(savedDir_);
    MainWindowTest::TearDown();
  }
  // Puts the shipped print template under the name the window looks for; tests that skip this meet
  // the missing-template path.
  void CopyTemplate() {
    QFile::copy(QString::fromUtf8(SURVEY_SOURCE_DIR "/data/医院出院病人调查表(病案).qr3"),
                dir_.filePath(QString::fromUtf8(app::kSurveyTemplate)));
  }
  // Lets the preview's timer prepare the report.
  int PreparedPages() {
    // Waits in 20 ms slices of event processing, for at most five seconds, until the first page
    // exists. It returns the count at the end of the wait, 0 on a timeout.
    engine::TqdrPreviewPages* pages = engine::PreparedPages(window_->SurveyPrint().QDReport());
    QElapsedTimer wait;
    wait.start();
    while (pages->PageCount() == 0 && wait.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return pages->PageCount();
  }
  std::string MemoText(int page, const char* name) {
    report::TqdrPage* p = engine::PreparedPages(window_->SurveyPrint().QDReport())->PageAt(page);
    for (report::TqdrComponent* c : p ? p->AllObjects() : std::vector<report::TqdrComponent*>())
      if (c->Name() == name) return static_cast<report::TqdrCustomMemoView*>(c)->Text();
    return "<none>";
  }

  static std::string ReadBytes(const QString& path) {
    QFile f(path);
    // A file that cannot be opened compares as the text "<missing>".
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<missing>";
  }

  QString savedDir_;
  int shown_ = 0;
};

// Printing all previews once with three pages, one per row, and the header memos carry the globals
// set in SetUp. After the cursor moves to the second row, single print prepares just that row's
// page.
TEST_F(PrintButtonsTest, PrintAllShowsEveryRowAndSingleTheCurrentOne) {
  CopyTemplate();
  ASSERT_EQ(Records(), (std::vector<std::string>{"M00001", "M00002", "M00003"}));
  QTest::mouseClick(window_->BtallPrint(), Qt::LeftButton);
  EXPECT_EQ(1, shown_);
  EXPECT_EQ(3, PreparedPages());
  EXPECT_EQ("测试医院出院病人调查表", MemoText(0, "Memo_HospitalName"));
  EXPECT_EQ("测试医院", MemoText(0, "Memo_yymc"));
  EXPECT_EQ("张三", MemoText(0, "Memo_tbr"));
  EXPECT_EQ("M00002", MemoText(1, "Memo12"));
  EXPECT_TRUE(window_->SurveyPrint().QDReport().PrintOptions()->ShowDialog());

  // The grid follows the query's current record both ways (the grid's own tests).
  window_->qryReport().First();
  // First then Next puts the query's cursor on the second row, M00002, which the grid follows.
  window_->qryReport().Next();
  QTest::mouseClick(window_->BtnPrint(), Qt::LeftButton);
  EXPECT_EQ(1, PreparedPages());
  EXPECT_EQ("M00002", MemoText(0, "Memo12")) << "the row under the cursor";
  EXPECT_TRUE(ui_.boxes.empty());
}

// Without a template: the no-template message under the app title with no icon, and nothing
// previewed. With a template of one empty page: the print-failed message under a different caption
// with an information icon, and still no preview.
TEST_F(PrintButtonsTest, MissingOrBrokenTemplateGivesItsMessage) {
  QTest::mouseClick(window_->BtallPrint(), Qt::LeftButton);
  ASSERT_EQ(1u, ui_.boxes.size());
  EXPECT_EQ(app::kNoTemplateMessage, ui_.boxes[0].text);
  EXPECT_EQ(app::kAppTitle, ui_.boxes[0].caption);
  EXPECT_EQ(app::MessageIcon::None, ui_.boxes[0].icon);
  EXPECT_EQ(0, shown_);

  QFile out(dir_.filePath(QString::fromUtf8(app::kSurveyTemplate)));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write("<?xml version=\"1.0\"?><TqdrReport><TqdrReportPage Name=\"Page1\"/></TqdrReport>");
  out.close();
  QTest::mouseClick(window_->BtallPrint(), Qt::LeftButton);
  ASSERT_EQ(2u, ui_.boxes.size());
  EXPECT_EQ(app::kPrintFailedMessage, ui_.boxes[1].text);
  EXPECT_EQ("提示", ui_.boxes[1].caption);
  EXPECT_EQ(app::MessageIcon::Information, ui_.boxes[1].icon);
  EXPECT_EQ(0, shown_);
}

// The administrator's road: Ctrl+F12, move a caption, change its font, add a
// memo bound to a field, preview, save; the clerk is asked whether the saved
// design becomes the print template, and 全部打印 prints the changed form only
// after a Yes.
TEST_F(PrintButtonsTest, DesignedFormPrintsOnceTheClerkReplacesThePrintTemplate) {
  QStandardPaths::setTestModeEnabled(true);  // the designer stores its layout on closing
  CopyTemplate();
  const QString printPath = dir_.filePath(QString::fromUtf8(app::kSurveyTemplate));
  const std::string designPath = app::Globals().ExeDir + "医院出院病人调查表.qr3";
  // Two passes: No leaves the print template's bytes unchanged. Yes copies the saved design over
  // the print template, and print all then shows the changes.
  const struct {
    const char* name;
    app::MessageAnswer answer;
    bool replaced;
  } cases[] = {{"No keeps the print template", app::MessageAnswer::No, false},
               {"Yes replaces it", app::MessageAnswer::Yes, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The design file is copied fresh each pass, so the Yes pass starts from the shipped layout
    // rather than the No pass's save.
    QFile::remove(QString::fromStdString(designPath));
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(SURVEY_SOURCE_DIR "/data/医院出院病人调查表.qr3"),
                            QString::fromStdString(designPath)));
    const std::string printBefore = ReadBytes(printPath);
    ui_.boxes.clear();
    ui_.answers = {c.answer};
    double left = 0, step = 0;
    std::string added, font;
    std::vector<std::string> errors;
    int previewPages = -1;
    // As in the Ctrl+F12 test, the zero-delay timer drives the designer while its own loop runs.
    QTimer::singleShot(0, [&] {
      designer::TqdrDesignerForm* form = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = dynamic_cast<designer::TqdrDesignerForm*>(w); f && f->isVisible()) form = f;
      ASSERT_NE(form, nullptr);
      {
        // Designer errors are collected instead of shown, so the test can require that none
        // occurred.
        form->ShowError = [&errors](const std::string& e) { errors.push_back(e); };
        // Counts the pages of the designer's own preview; the fixture's counter is installed again
        // after the designer closes.
        testutil::WatchPreview({[&](report::TqdrReport&, engine::TqdrPreviewPages& pages) {
                                   previewPages = pages.PageCount();
                                 },
                                 {}});
        report::TqdrReport& rep = form->Document().Report();
        report::TqdrComponent* caption = rep.FindObject("Memo3");  // 表    号：卫统4表
        left = caption->Left();
        step = designer::GridStep(form->Workspace()->Units());
        form->Document().Select({caption});
        form->Workspace()->setFocus();
        QTest::keyClick(form->Workspace(), Qt::Key_Right);
        form->Inspector()->Refresh();
        // Picks whichever of the two fonts the caption does not have yet, so the change is always
        // a real one.
        font = caption->Font()->Name() == "DejaVu Sans" ? "DejaVu Serif" : "DejaVu Sans";
        EXPECT_TRUE(form->Inspector()->Apply("Font.Name", QString::fromStdString(font)));
        // The data band is selected before InsertView, so the new memo goes into it and repeats
        // per row; its generated name is read from the selection.
        form->Document().Select({rep.FindObject("MasterData1")});
        form->InsertView("TqdrMemoView");
        ASSERT_EQ(form->Document().Selection().size(), 1u);
        added = form->Document().Selection()[0]->Name();
        form->Inspector()->Refresh();
        // Binds the new memo to the record-number field, so each printed page shows its own row's
        // number.
        EXPECT_TRUE(form->Inspector()->Apply("Memo", "[QDDBBRXX.\"BAH000\"]"));
        form->Preview();
        form->Action("actSave")->trigger();
        form->close();
      }
    });
    QTest::keyClick(window_->dtBeginDate(), Qt::Key_F12, Qt::ControlModifier);
    testutil::WatchPreview(
        {[this](report::TqdrReport&, engine::TqdrPreviewPages&) { ++shown_; }, {}});
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(previewPages, 3) << "the designer's preview shows the rows of the view";
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].buttons, app::MessageButtons::YesNo);
    EXPECT_TRUE(ui_.boxes[0].defaultNo);
    // The question names the print template file that a Yes would replace.
    EXPECT_NE(ui_.boxes[0].text.find(app::kSurveyTemplate), std::string::npos);
    if (!c.replaced) {
      EXPECT_EQ(ReadBytes(printPath), printBefore);
      continue;
    }
    // After Yes the print template holds exactly the saved design's bytes.
    EXPECT_EQ(ReadBytes(printPath), ReadBytes(QString::fromStdString(designPath)));
    QTest::mouseClick(window_->BtallPrint(), Qt::LeftButton);
    ASSERT_EQ(3, PreparedPages());
    // The added memo prints the first row's number on page 0 and the third row's on page 2.
    EXPECT_EQ("M00001", MemoText(0, added.c_str()));
    EXPECT_EQ("M00003", MemoText(2, added.c_str()));
    report::TqdrPage* page = engine::PreparedPages(window_->SurveyPrint().QDReport())->PageAt(0);
    bool captionPrinted = false;
    for (report::TqdrComponent* o : page->AllObjects()) {
      if (o->Name() != "Memo3") continue;
      captionPrinted = true;
      EXPECT_EQ(o->Font()->Name(), font);
    }
    EXPECT_TRUE(captionPrinted);
    report::TqdrReport printed;
    ASSERT_TRUE(printed.LoadFromFile(printPath.toStdString()));
    EXPECT_NEAR(printed.FindObject("Memo3")->Left(), left + step, 1e-6);
    // Saved again unchanged: the files agree and nothing is asked.
    ui_.boxes.clear();
    // Offering the same design again while both files agree raises no question.
    app::OfferDesignForPrinting(designPath);
    EXPECT_TRUE(ui_.boxes.empty());
  }
}

// The whole road with the real preview window: it opens modally, fills page
// by page while it is shown, and closes when the clerk closes it.
TEST_F(PrintButtonsTest, PrintAllOpensThePreviewWindowWithTheForms) {
  CopyTemplate();
  testutil::WatchPreview({});  // the real window instead of the fixture's counter
  int pagesShown = -1;
  QTimer poll;
  poll.setInterval(50);
  // Polls every 50 ms while the modal preview runs. Once the form is visible with three pages and
  // preparation has finished, it records the count and closes the form, which ends the click
  // below.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* form = dynamic_cast<engine::TqdrPreviewForm*>(w);
      if (!form || !form->isVisible()) continue;
      engine::TqdrPreviewPages* pages = engine::PreparedPages(window_->SurveyPrint().QDReport());
      // Returning early leaves the check to the next tick.
      if (pages->PageCount() < 3 ||
          engine::ReportEngine(window_->SurveyPrint().QDReport())->Preparing())
        return;
      pagesShown = pages->PageCount();
      if (const char* dir = std::getenv("SURVEY_RENDER_DIR"))
        form->grab().save(QString::fromUtf8(dir) + "/preview_window.png");
      poll.stop();
      form->close();
    }
  });
  poll.start();
  QTest::mouseClick(window_->BtallPrint(), Qt::LeftButton);  // returns when the window closes
  EXPECT_EQ(3, pagesShown);
  EXPECT_TRUE(ui_.boxes.empty());
}

// Rows that would print nothing, and printing before any statistics run: a
// Chinese message, no preview.
TEST_F(MainWindowTest, NothingToPrintIsSaidInChinese) {
  // Any preview fails the test, because both paths must stop at a message.
  testutil::WatchPreview(
      {[](report::TqdrReport&, engine::TqdrPreviewPages&) { ADD_FAILURE() << "no preview"; }, {}});
  // Print before any statistics run gives the first message.
  QTest::mouseClick(window_->BtnPrint(), Qt::LeftButton);  // before any statistics run
  Select(0, "", {2000, 1, 1}, {2000, 1, 31});
  Query();
  // An empty range leaves nothing to print, so print all is disabled.
  EXPECT_FALSE(window_->BtallPrint()->isEnabled());
  // Emptying BA_CYBRDC under a re-enabled button makes print all meet an empty view, giving the
  // second message.
  Exec("DELETE FROM BA_CYBRDC");
  window_->BtallPrint()->setEnabled(true);  // the view emptied behind the clerk's back
  QTest::mouseClick(window_->BtallPrint(), Qt::LeftButton);
  testutil::WatchPreview({});
  // Exactly two boxes, both the same nothing-to-print text, without the English not-found wording.
  ASSERT_EQ(ui_.boxes.size(), 2u);
  for (const app::MessageRequest& box : ui_.boxes) {
    EXPECT_EQ(box.text, app::kNothingToPrintMessage);
    EXPECT_EQ(box.text.find("not found"), std::string::npos);
  }
}

// The template's file name comes from the database and must stay inside Templet.
TEST_F(MainWindowTest, TemplateNamesLeavingTempletAreRefused) {
  // Names that climb out of Templet, are absolute, use a backslash or are empty. Each must fail
  // the run through the detail dialog before the procedure is called.
  struct Case {
    const char* name;
    const char* mbmc00;
  } cases[] = {
      {"parent folder", "../escaped.qr3"},
      {"two levels up", "../../escaped.qr3"},
      {"absolute path", "/tmp/escaped.qr3"},
      {"backslash", "..\\escaped.qr3"},
      {"empty", ""},
  };
  Select(0, "", {2011, 5, 1}, {2011, 5, 31});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui_.details.clear();
    // Every definition row gets the case's template name.
    Exec(std::string("UPDATE XT_BBMC00 SET MBMC00 = '") + c.mbmc00 + "'");
    Query();
    ASSERT_EQ(ui_.details.size(), 1u);
    EXPECT_EQ(ui_.details[0].rfind(std::string(app::kAppTitle) + "|统计失败，请看详细信息|", 0), 0u)
        << ui_.details[0];
    EXPECT_EQ(Statement().find("Exec"), std::string::npos) << "the procedure did not run";
  }
  // Nothing was written into the test folder or its parent.
  EXPECT_FALSE(QFile::exists(dir_.filePath("escaped.qr3")));
  EXPECT_FALSE(QFile::exists(QDir(dir_.path()).absoluteFilePath("../escaped.qr3")));
  // The shipped name, with Chinese characters and parentheses, passes the check.
  EXPECT_TRUE(app::IsPlainTemplateName("医院出院病人调查表(病案).qr3"));
}

// Columns as wide as their titles or their widest visible value; money with two decimals.
TEST_F(MainWindowTest, ColumnsFitTheirContentAndAmountsShowTwoDecimals) {
  // 50.5 for M00001 makes its total 150.5 (100 + 50.5), shown as "150.50", while the third row's 5
  // shows as "5.00".
  Exec("UPDATE BA_BRSY00 SET XYF000 = 50.5 WHERE ID = 90001");
  Select(0, "", {2011, 5, 1}, {2011, 5, 31});
  Query();
  grid::TDBGridGv* grid = window_->DBGridGv1();
  auto columnOf = [grid](const char* field) {
    for (int c = 0; c < grid->VisibleColumnCount(); ++c)
      if (grid->VisibleColumn(c)->FieldName() == field) return c;
    return -1;
  };
  const int sex = columnOf("BRXB00"), cost = columnOf("XYF000"), total = columnOf("ZJE000");
  ASSERT_GE(sex, 0);
  EXPECT_EQ(grid->CellText(0, cost), "50.50");
  EXPECT_EQ(grid->CellText(2, cost), "5.00");
  EXPECT_EQ(grid->CellText(0, total), "150.50");
  const QFontMetrics title(grid->TitleFont());
  const QFontMetrics cell(grid->VisibleColumn(sex)->Font());
  const int sexWidth = grid->VisibleColumn(sex)->Width();
  // The four-character sex title is split over two title lines, so the column is narrower than all
  // four characters but at least as wide as two.
  EXPECT_LT(sexWidth, title.horizontalAdvance(QString::fromUtf8("病人性别")))
      << "a two-line title needs about half its width";
  EXPECT_GE(sexWidth, title.horizontalAdvance(QString::fromUtf8("病人")));
  // Every column is at least 4 pixels wider than each of its three cell texts measured in the sex
  // column's font.
  for (int c = 0; c < grid->VisibleColumnCount(); ++c)
    for (int r = 0; r < 3; ++r)
      EXPECT_GE(grid->VisibleColumn(c)->Width(),
                cell.horizontalAdvance(QString::fromStdString(grid->CellText(r, c))) + 4)
          << grid->VisibleColumn(c)->FieldName() << " row " << r << " is cut";
}

// The department list opens with the nine rows the window asks for.
TEST_F(MainWindowTest, DepartmentListShowsNineRows) {
  app::TExpandComboBox* c = window_->cmbBMMC00();
  ASSERT_GT(c->count(), 9);
  // The popup must be open for its viewport to have its shown height.
  c->showPopup();
  QAbstractItemView* view = c->view();
  // Integer division of the viewport height by one row's height gives the rows shown; with 13
  // entries nine show and the rest scroll.
  const int rows = view->viewport()->height() / view->sizeHintForRow(0);
  c->hidePopup();
  EXPECT_EQ(rows, 9);
}

// The report library's questions (the preview's 删除页) reach the clerk as yes/no boxes.
TEST_F(MainWindowTest, ReportLibraryQuestionsAskTheClerk) {
  // The two queued answers are used by the two calls in turn: ConfirmBox returns 6 for the Yes and
  // 7 for the No.
  ui_.answers = {app::MessageAnswer::Yes, app::MessageAnswer::No};
  EXPECT_EQ(6, report::MessageBoxes().ConfirmBox("删除当前页吗？", "确认", 4));
  EXPECT_EQ(7, report::MessageBoxes().ConfirmBox("删除当前页吗？", "确认", 4));
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ui_.boxes[0].buttons, app::MessageButtons::YesNo);
  EXPECT_EQ(ui_.boxes[0].caption, "确认");
  EXPECT_TRUE(ui_.boxes[0].defaultNo) << "a slip of the Enter key keeps the page";
}

}  // namespace
