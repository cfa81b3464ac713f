// The survey main window: selection strip (department, record number, date
// range), the statistics run into the result grid, and the print buttons.
#pragma once

#include <QDate>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;

namespace platform {
class DbQuery;
}
namespace grid {
class TDBGridGv;
class TDataSourceGv;
}  // namespace grid

namespace app {

class TDatePicker;
class TExpandComboBox;
class TSurveyPrint;

// What the grid's right-click menu exports to.
enum class TGridExportKind { gekXlsx, gekCsvUtf8, gekCsvGbk };

// `name` with the characters a file name cannot hold replaced by "_".
std::string FileNameSafe(const std::string& name);

// The date one calendar month before `date`, the day clamped to the shorter month.
QDate OneMonthBack(const QDate& date);

class TFrmMain : public QMainWindow {
 public:
  explicit TFrmMain(QWidget* parent = nullptr);
  ~TFrmMain() override;

  void FormShow();
  void BtnQueryClick();
  // The typed dates are dates and the range runs forwards; otherwise says
  // which field is wrong and returns false.
  bool CheckDateRange();
  // False when the run stopped (definition missing, procedure failed).
  bool RunStatistics();
  void BtnPrintClick();
  void BtallPrintClick();
  void BtnExitClick();

  // Asks for a file (the save dialog, or the replacement below) and exports
  // the grid's rows to it; nothing happens without rows or a file name.
  void ExportGridAs(TGridExportKind kind);
  // Writes the rows the grid shows, its columns in their order, and tells the
  // clerk how it went. False when nothing was written.
  bool ExportGrid(TGridExportKind kind, const std::string& fileName);
  // Replaces the save dialog (tests): returns the file name, empty for
  // cancel, and may change a CSV kind to the encoding chosen.
  void SetOnAskExportFileName(std::function<std::string(TGridExportKind&)> ask) {
    onAskExportFileName_ = std::move(ask);
  }
  QMenu* GridExportMenu() const { return exportMenu_; }

  TExpandComboBox* cmbBMMC00() const { return cmbBMMC00_; }
  QLineEdit* EdBAH000() const { return edBAH000_; }
  TDatePicker* dtBeginDate() const { return dtBeginDate_; }
  TDatePicker* dtEndDate() const { return dtEndDate_; }
  QPushButton* BtnQuery() const { return btnQuery_; }
  QPushButton* BtnPrint() const { return btnPrint_; }
  QPushButton* BtallPrint() const { return btallPrint_; }
  QPushButton* BtnExit() const { return btnExit_; }
  QProgressBar* ProgressBar1() const { return progressBar1_; }
  grid::TDBGridGv* DBGridGv1() const { return dbGridGv1_; }
  // Status bar panels: the clerk, the hospital, and the last run.
  QLabel* ClerkPanel() const { return clerkPanel_; }
  QLabel* HospitalPanel() const { return hospitalPanel_; }
  QLabel* RunPanel() const { return runPanel_; }
  platform::DbQuery& qryReport() const { return *qryReport_; }
  const std::string& ReportName() const { return reportName_; }
  TSurveyPrint& SurveyPrint() const { return *print_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildGrid();
  void BuildStatusBar();
  void ShowRunStatus(const std::string& department, bool ran);
  // The clerk's remembered department and columns, read at start and kept at the end.
  void RestoreClerkSettings();
  void SaveClerkSettings();
  void SetProgress(int value);
  // The name suggested for files of the last run: 出院病人调查表_<from>_<to>.
  std::string RunFileBaseName() const;
  void DesignTemplate();
  std::string AskExportFileName(TGridExportKind& kind);

  QLabel* label1_;
  QLabel* label2_;
  QLabel* label3_;
  QLabel* label4_;
  TExpandComboBox* cmbBMMC00_;
  QLineEdit* edBAH000_;
  TDatePicker* dtBeginDate_;
  TDatePicker* dtEndDate_;
  QPushButton* btnQuery_;
  QPushButton* btnPrint_;
  QPushButton* btallPrint_;
  QPushButton* btnExit_;
  QProgressBar* progressBar1_;
  QLabel* clerkPanel_ = nullptr;
  QLabel* hospitalPanel_ = nullptr;
  QLabel* runPanel_ = nullptr;
  grid::TDBGridGv* dbGridGv1_;
  std::unique_ptr<grid::TDataSourceGv> dataSource1_;
  std::unique_ptr<platform::DbQuery> qryTmp_;
  std::unique_ptr<platform::DbQuery> qryReport_;
  std::unique_ptr<platform::DbQuery> qryReportSource_;
  std::unique_ptr<TSurveyPrint> print_;
  std::string reportName_;
  bool shownOnce_ = false;
  bool ranThisSession_ = false;  // a statistics run of this session filled the view
  QDate runFrom_, runTo_;        // its range
  QMenu* exportMenu_ = nullptr;
  QAction* actExportExcel_ = nullptr;
  QAction* actExportCsv_ = nullptr;
  std::function<std::string(TGridExportKind&)> onAskExportFileName_;
};

}  // namespace app
