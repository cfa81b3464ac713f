// The result grid's export menu on the demo database: the right-click menu
// driven with QTest, the files read back with Python's openpyxl and csv
// readers and compared cell by cell with what the grid shows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>
#include <optional>

#include "app/main_window.h"
#include "app/date_picker.h"
#include "demo_fixture.h"
#include "grid/db_grid.h"
#include "platform/db/db_query.h"
#include "recording_ui.h"
#include "tests/next_modal.h"
#include "report/settings_store.h"
#include "tests/grid/read_back.h"

namespace {

// Opens the shared data module on the demo file, shows a main window and replaces the export file
// question with a hook, so tests set the answer and kind without a dialog.
class GridExportMenuTest : public DemoDatabaseTest {
 protected:
  void SetUp() override {
    DemoDatabaseTest::SetUp();
    app::DataModule().DBHis.SetParam("DATABASE NAME", dbPath_);
    app::DataModule().DBHis.SetParam("SERVER NAME", "");
    app::DataModule().DBHis.Open();
    window_ = std::make_unique<app::TFrmMain>();
    // Kept off so closing never deletes the window; window_ stays its only owner.
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    window_->show();
    // The hook counts each question, overrides the kind when chosen_ is set and returns answer_;
    // an empty answer is how the tests cancel.
    window_->SetOnAskExportFileName([this](app::TGridExportKind& kind) {
      ++asked_;
      if (chosen_) kind = *chosen_;
      return answer_;
    });
  }
  void TearDown() override {
    // The window is destroyed first, before the base class closes the connection.
    window_.reset();
    DemoDatabaseTest::TearDown();
  }
  // The last three months of the demo's admissions.
  void Query() {
    // Three calendar months back to today, then the query button is clicked.
    window_->dtBeginDate()->setDate(QDate::currentDate().addMonths(-3));
    window_->dtEndDate()->setDate(QDate::currentDate());
    QTest::mouseClick(window_->BtnQuery(), Qt::LeftButton);
  }
  // Right-clicks the grid's cells and returns the menu that opened.
  QMenu* OpenMenu() {
    QWidget* cells = window_->DBGridGv1()->View()->viewport();
    const QPoint at(20, 20);
    // The event goes straight to the viewport at (20, 20), inside the cells, and is handled before
    // sendEvent returns, so the menu can be checked at once.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, cells->mapToGlobal(at));
    QCoreApplication::sendEvent(cells, &event);
    QMenu* menu = window_->GridExportMenu();
    EXPECT_TRUE(menu && menu->isVisible()) << "the right click opens the menu";
    return menu;
  }
  QAction* Entry(QMenu* menu, const char* text) {
    for (QAction* a : menu->actions())
      if (a->text() == QString::fromUtf8(text)) return a;
    // Reports the missing entry and returns null, which Choose's assertion then stops on.
    ADD_FAILURE() << "no entry " << text;
    return nullptr;
  }
  // Picks an entry the way the clerk does: a click on it in the open menu.
  void Choose(QMenu* menu, QAction* entry) {
    ASSERT_TRUE(entry);
    // Clicks the centre of the entry's rectangle in the open menu.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
  }
  std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }

  RecordingUi ui_;
  std::unique_ptr<app::TFrmMain> window_;
  std::string answer_;
  std::optional<app::TGridExportKind> chosen_;
  int asked_ = 0;
};

TEST_F(GridExportMenuTest, ExcelEntryWritesWhatTheGridShows) {
  QMenu* menu = OpenMenu();
  // Before Query the grid holds no rows, so the entry is disabled.
  EXPECT_FALSE(Entry(menu, "导出到 Excel…")->isEnabled()) << "no rows before the first run";
  menu->close();

  Query();
  grid::TDBGridGv* grid = window_->DBGridGv1();
  const int rows = window_->qryReport().RecordCount();
  ASSERT_GT(rows, 50);
  // The clerk moved a column: the file follows the grid's order.
  grid->Columns().Move(2, 0);
  answer_ = Path("统计.xlsx");
  menu = OpenMenu();
  ASSERT_TRUE(Entry(menu, "导出到 Excel…")->isEnabled());
  Choose(menu, Entry(menu, "导出到 Excel…"));
  EXPECT_EQ(asked_, 1);
  ASSERT_EQ(ui_.Texts(),
            std::vector<std::string>{"已导出 " + std::to_string(rows) + " 条记录到 " + answer_});

  const QJsonObject book = ReadExport("xlsx", answer_);
  const QJsonObject sheet = book["sheets"].toArray()[0].toObject();
  EXPECT_EQ(sheet["freeze"].toString(), "A2");
  const QJsonArray cells = sheet["rows"].toArray();
  ASSERT_EQ(cells.size(), rows + 1);
  const int columns = grid->VisibleColumnCount();
  ASSERT_EQ(columns, 39);
  // After the move, the record number field is the first visible column.
  EXPECT_EQ(grid->VisibleColumn(0)->FieldName(), "BAH000");
  const QJsonObject widths = sheet["widths"].toObject();
  for (int c = 0; c < columns; ++c) {
    const QJsonValue title = cells[0].toArray()[c];
    EXPECT_EQ(title.toObject()["v"].toString().toStdString(),
              grid->VisibleColumn(c)->Title().Caption());
    // Spreadsheet column letters: 0 to 25 give A to Z, then two letters, e.g. c = 38 gives 38 / 26
    // - 1 = 0, so A, and 38 % 26 = 12, so M, making AM.
    const QString letter =
        c < 26 ? QString(QChar('A' + c)) : QString(QChar('A' + c / 26 - 1)) + QChar('A' + c % 26);
    // Workbook widths times 7 must match the grid's column width within one unit.
    EXPECT_NEAR(widths[letter].toDouble() * 7, grid->VisibleColumn(c)->Width(), 1.0)
        << "width of " << grid->VisibleColumn(c)->FieldName();
  }
  int mismatches = 0;
  // Stops starting new rows once five mismatches are reported, so a wrong file does not flood the
  // log.
  for (int r = 0; r < rows && mismatches < 5; ++r)
    for (int c = 0; c < columns; ++c) {
      const QJsonValue cell = cells[r + 1].toArray()[c];
      if (ShownText(cell).toStdString() == grid->CellText(r, c)) continue;
      ADD_FAILURE() << "row " << r << " " << grid->VisibleColumn(c)->FieldName() << ": file "
                    << ShownText(cell).toStdString() << ", grid " << grid->CellText(r, c);
      ++mismatches;
    }
  // Record numbers look numeric but stay texts; amounts are numbers.
  const QJsonObject record = cells[1].toArray()[0].toObject();
  EXPECT_EQ(record["t"].toString(), "s");
  int amount = -1;
  // The amount column is found by field name because the column move shifted positions.
  for (int c = 0; c < columns; ++c)
    if (grid->VisibleColumn(c)->FieldName() == "ZJE000") amount = c;
  EXPECT_EQ(cells[1].toArray()[amount].toObject()["t"].toString(), "n");
}

TEST_F(GridExportMenuTest, CsvEntryWritesGbkWhenChosenAndCancelWritesNothing) {
  Query();
  grid::TDBGridGv* grid = window_->DBGridGv1();
  const int rows = window_->qryReport().RecordCount();

  answer_.clear();  // the clerk cancels the dialog
  QMenu* menu = OpenMenu();
  Choose(menu, Entry(menu, "导出到 CSV…"));
  EXPECT_EQ(asked_, 1);
  // A cancel shows no message box.
  EXPECT_TRUE(ui_.boxes.empty());

  answer_ = Path("统计.csv");
  // The hook sets the kind to GBK CSV, as the clerk's choice in the dialog would.
  chosen_ = app::TGridExportKind::gekCsvGbk;
  menu = OpenMenu();
  Choose(menu, Entry(menu, "导出到 CSV…"));
  const QJsonObject csv = ReadExport("csv", answer_, "gbk");
  // The GBK file carries no byte-order mark.
  EXPECT_FALSE(csv["bom"].toBool());
  const QJsonArray lines = csv["rows"].toArray();
  ASSERT_EQ(lines.size(), rows + 1);
  for (int c = 0; c < grid->VisibleColumnCount(); ++c)
    EXPECT_EQ(lines[0].toArray()[c].toString().toStdString(),
              grid->VisibleColumn(c)->Title().Caption());
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < grid->VisibleColumnCount(); ++c)
      ASSERT_EQ(lines[r + 1].toArray()[c].toString().toStdString(), grid->CellText(r, c))
          << "row " << r << " " << grid->VisibleColumn(c)->FieldName();
}

TEST_F(GridExportMenuTest, AFailedExportSaysSo) {
  Query();
  // A folder that does not exist makes the write fail.
  answer_ = Path("missing/统计.xlsx");
  QMenu* menu = OpenMenu();
  Choose(menu, Entry(menu, "导出到 Excel…"));
  ASSERT_EQ(ui_.boxes.size(), 1u);
  // Exactly one box, its text starting with the failure prefix.
  EXPECT_EQ(ui_.boxes[0].text.rfind("导出失败：", 0), 0u) << ui_.boxes[0].text;
  EXPECT_EQ(ui_.boxes[0].icon, app::MessageIcon::Error);
}

// What the clerk saw in Qt's own save dialog before answering it.
struct SeenDialog {
  // Folder the dialog opened in.
  QString folder;
  // Text in the file name box when the dialog opened.
  QString name;
};

// Answers the next save dialog with `file`, as the clerk types it.
void AnswerNextFileDialog(const QString& file, SeenDialog& seen) {
  // The callback receives the next save dialog and records what it showed before entering the
  // answer.
  testutil::OnNextModal<QFileDialog>([file, &seen](QFileDialog* dialog) {
    ASSERT_NE(dialog, nullptr) << "no save dialog opened";
    seen.folder = dialog->directory().absolutePath();
    // fileNameEdit is the name box of Qt's own dialog; without it the file is selected directly.
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (edit) seen.name = edit->text();
    // Typed into the name box and accepted at once: a selection made while
    // the dialog's folder still loads in the background would not stay.
    if (edit)
      edit->setText(file);
    else
      dialog->selectFile(file);
    // Closes the dialog as accepted, as pressing Save would.
    static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
  });
}

TEST_F(GridExportMenuTest, SaveDialogOpensWhereTheLastExportWentEvenAfterARestart) {
  // With no hook the window asks through the real save dialog.
  window_->SetOnAskExportFileName(nullptr);  // the real dialog
  Query();
  const QString folder = dir_.filePath("报表");
  ASSERT_TRUE(QDir().mkpath(folder));

  SeenDialog first, second, restarted;
  AnswerNextFileDialog(folder + "/一月.xlsx", first);
  QMenu* menu = OpenMenu();
  Choose(menu, Entry(menu, "导出到 Excel…"));
  ASSERT_TRUE(QFileInfo::exists(folder + "/一月.xlsx"));
  EXPECT_EQ(first.folder.toStdString(), report::UserDocumentsFolder().toStdString())
      << "never the program's current folder";
  EXPECT_NE(first.folder.toStdString(), QDir::currentPath().toStdString());
  EXPECT_TRUE(first.name.endsWith(".xlsx")) << first.name.toStdString();
  EXPECT_GT(first.name.size(), 5) << "a name from the run is suggested";

  // Typed without a suffix; the export adds .xlsx.
  AnswerNextFileDialog(folder + "/二月", second);
  menu = OpenMenu();
  Choose(menu, Entry(menu, "导出到 Excel…"));
  // The second dialog opens in the previous export's folder and suggests the same name as the
  // first.
  EXPECT_EQ(second.folder.toStdString(), folder.toStdString());
  EXPECT_EQ(second.name.toStdString(), first.name.toStdString());
  EXPECT_TRUE(QFileInfo::exists(folder + "/二月.xlsx")) << "the suffix is added";

  // A new window stands in for a restart; the folder must come back from the settings kept in the
  // test's own config folder.
  window_ = std::make_unique<app::TFrmMain>();
  window_->setAttribute(Qt::WA_DeleteOnClose, false);
  window_->show();
  Query();
  AnswerNextFileDialog(folder + "/三月.xlsx", restarted);
  menu = OpenMenu();
  Choose(menu, Entry(menu, "导出到 Excel…"));
  EXPECT_EQ(restarted.folder.toStdString(), folder.toStdString());
  EXPECT_TRUE(QFileInfo::exists(folder + "/三月.xlsx"));
}

}  // namespace
