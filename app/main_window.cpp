// Main window: selection, statistics run and result grid.
#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QSettings>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

#include "app/clerk_settings.h"
#include "app/data_module.h"
#include "app/date_picker.h"
#include "app/expand_combo_box.h"
#include "app/guarded_call.h"
#include "app/his_globals.h"
#include "app/messages.h"
#include "app/run_inputs.h"
#include "app/survey_columns.h"
#include "app/survey_print.h"
#include "app/survey_statistics.h"
#include "core/error.h"
#include "core/text_util.h"
#include "designer/designer.h"
#include "grid/data_source.h"
#include "grid/db_grid.h"
#include "grid/grid_export.h"
#include "platform/db/db_query.h"
#include "report/report.h"
#include "report/settings_store.h"

namespace app {

namespace {

// Every button sits at y 20 with a size of 96×32, and the callers space them 106 apart (476, 582,
// 688, 794). Auto-default is turned off so that Enter reaches eventFilter.
QPushButton* MakeButton(QWidget* parent, const char* caption, QStyle::StandardPixmap glyph, int x) {
  auto* b =
      new QPushButton(parent->style()->standardIcon(glyph), QString::fromUtf8(caption), parent);
  b->setGeometry(x, 20, 96, 32);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

std::string FileNameSafe(const std::string& name) {
  static constexpr std::string_view kUnsafe = "/\\:*?\"<>|";
  std::string out = name;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || kUnsafe.find(c) != std::string_view::npos) c = '_';
  return out;
}

// Example: 2026-03-31 gives 2026-02-28.
QDate OneMonthBack(const QDate& date) {
  return date.addMonths(-1);
}  // addMonths clamps the day

// All queries and the printer share the data module's session. The grid must exist before it is
// added to the layout and before RestoreClerkSettings reorders its columns.
TFrmMain::TFrmMain(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QString::fromUtf8(kAppTitle));
  setAttribute(Qt::WA_DeleteOnClose);
  QFont f(QString::fromUtf8("宋体"));
  f.setPixelSize(15);
  setFont(f);

  TfrmDB& dm = DataModule();
  // qryTmp_ fills the department list, qryReport_ holds the statistics rows, and qryReportSource_
  // is the grid's data set outside a successful run.
  qryTmp_ = std::make_unique<platform::DbQuery>(dm.DBHis);
  qryReport_ = std::make_unique<platform::DbQuery>(dm.DBHis);
  qryReportSource_ = std::make_unique<platform::DbQuery>(dm.DBHis);
  print_ = std::make_unique<TSurveyPrint>(dm.DBHis);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* strip = new QWidget(central);
  strip->setFixedHeight(73);
  layout->addWidget(strip);

  label1_ = new QLabel(QString::fromUtf8("统计科室"), strip);
  label1_->setGeometry(12, 12, 64, 22);
  cmbBMMC00_ = new TExpandComboBox(strip);
  cmbBMMC00_->setGeometry(80, 10, 160, 24);
  label2_ = new QLabel(QString::fromUtf8("病案号"), strip);
  label2_->setGeometry(256, 12, 64, 22);
  edBAH000_ = new QLineEdit(strip);
  edBAH000_->setGeometry(324, 10, 130, 24);
  label3_ = new QLabel(QString::fromUtf8("起始日期"), strip);
  label3_->setGeometry(12, 42, 64, 22);
  dtBeginDate_ = new TDatePicker(strip);
  dtBeginDate_->setGeometry(80, 40, 160, 24);
  label4_ = new QLabel(QString::fromUtf8("结束日期"), strip);
  label4_->setGeometry(256, 42, 64, 22);
  dtEndDate_ = new TDatePicker(strip);
  dtEndDate_->setGeometry(324, 40, 130, 24);
  btnQuery_ = MakeButton(strip, "查询", QStyle::SP_FileDialogContentsView, 476);
  btnPrint_ = MakeButton(strip, "单个打印", QStyle::SP_FileIcon, 582);
  btallPrint_ = MakeButton(strip, "全部打印", QStyle::SP_FileDialogDetailedView, 688);
  btnExit_ = MakeButton(strip, "退出(&X)", QStyle::SP_DialogCloseButton, 794);

  BuildGrid();
  layout->addWidget(dbGridGv1_, 1);
  progressBar1_ = new QProgressBar(central);
  progressBar1_->setFixedHeight(14);
  progressBar1_->setRange(0, 100);
  progressBar1_->setValue(0);
  progressBar1_->setTextVisible(false);
  layout->addWidget(progressBar1_);
  setCentralWidget(central);
  BuildStatusBar();
  RestoreClerkSettings();

  // The tab chain runs from the dates to Query and Exit, then through the two print buttons to the
  // department and record-number fields.
  QWidget::setTabOrder(dtBeginDate_, dtEndDate_);
  QWidget::setTabOrder(dtEndDate_, btnQuery_);
  QWidget::setTabOrder(btnQuery_, btnExit_);
  QWidget::setTabOrder(btnExit_, btnPrint_);
  QWidget::setTabOrder(btnPrint_, btallPrint_);
  QWidget::setTabOrder(btallPrint_, cmbBMMC00_);
  QWidget::setTabOrder(cmbBMMC00_, edBAH000_);

  connect(btnQuery_, &QPushButton::clicked, this,
          [this] { GuardedCall([this] { BtnQueryClick(); }); });
  connect(btnPrint_, &QPushButton::clicked, this,
          [this] { GuardedCall([this] { BtnPrintClick(); }); });
  connect(btallPrint_, &QPushButton::clicked, this,
          [this] { GuardedCall([this] { BtallPrintClick(); }); });
  connect(btnExit_, &QPushButton::clicked, this, [this] { BtnExitClick(); });

  // The window sees keys before its controls.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

  // Maximised; without a window manager the state alone does nothing, so take the screen's size
  // too.
  if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
  setWindowState(Qt::WindowMaximized);
  dtBeginDate_->setFocus();
}

// The grid is a child widget and outlives the members: unbind it from the data source first.
TFrmMain::~TFrmMain() {
  // Settings are saved both here and in closeEvent. With WA_DeleteOnClose, a normal close saves
  // twice with the same values; the destructor also covers destruction without a close event.
  SaveClerkSettings();
  dbGridGv1_->SetDataSource(nullptr);
}

void TFrmMain::closeEvent(QCloseEvent* event) {
  SaveClerkSettings();
  QMainWindow::closeEvent(event);
}

void TFrmMain::BuildStatusBar() {
  const HisGlobals& g = Globals();
  clerkPanel_ = new QLabel(this);
  // Example: operator "张三" with badge "A01" shows "操作员：张三（A01）". Without an operator name only the
  // badge is shown, with no parentheses.
  const std::string clerk = g.OperatorName.empty() ? g.UserBadgeNo : g.OperatorName;
  clerkPanel_->setText(QString::fromStdString(
      "操作员：" + clerk + (g.UserBadgeNo.empty() || clerk == g.UserBadgeNo ? "" : "（" + g.UserBadgeNo + "）")));
  hospitalPanel_ = new QLabel(QString::fromStdString("医院：" + g.HospitalName), this);
  runPanel_ = new QLabel(QString::fromUtf8("请选择科室和日期后查询"), this);
  statusBar()->addWidget(clerkPanel_);
  statusBar()->addWidget(hospitalPanel_);
  statusBar()->addWidget(runPanel_, 1);
}

void TFrmMain::ShowRunStatus(const std::string& department, bool ran) {
  if (!ran) {
    runPanel_->setText(QString::fromUtf8("统计没有完成"));
    return;
  }
  // Uses the pickers' accepted dates, which CheckDateRange has just committed before the run.
  const std::string range = dtBeginDate_->date().toString("yyyy.MM.dd").toStdString() + "—" +
                            dtEndDate_->date().toString("yyyy.MM.dd").toStdString();
  const std::string record = core::Trim(edBAH000_->text().toUtf8().toStdString());
  const int rows = qryReport_->RecordCount();
  std::string text = department + "，" + range;
  if (!record.empty()) text += "，病案号 " + record;
  // Example: 12 rows give "：共 12 条记录".
  text += rows > 0 ? "：共 " + std::to_string(rows) + " 条记录" : "：没有符合条件的记录";
  runPanel_->setText(QString::fromStdString(text));
}

// Each saved name is searched case-insensitively from position `to` onward and moved to `to`.
// Names no longer in the grid are skipped, and unnamed columns follow in their own order. Example:
// saved [C, A] over A B C gives C A B, then A is found in place, giving C A B.
void TFrmMain::RestoreClerkSettings() {
  std::unique_ptr<QSettings> store = ClerkSettings(Globals().UserBadgeNo);
  // Column order by field name, then the widths the clerk chose.
  const QStringList order = store->value("Grid/Order").toStringList();
  grid::TDBGridColumnsGv& columns = dbGridGv1_->Columns();
  int to = 0;
  for (const QString& field : order) {
    for (int i = to; i < columns.Count(); ++i) {
      if (QString::fromStdString(columns[i]->FieldName()).compare(field, Qt::CaseInsensitive))
        continue;
      if (i != to) columns.Move(i, to);
      ++to;
      break;
    }
  }
  store->beginGroup("Grid/Widths");
  for (int i = 0; i < columns.Count(); ++i) {
    bool ok = false;
    const int width = store->value(QString::fromStdString(columns[i]->FieldName())).toInt(&ok);
    // Values that are not numbers or fall outside 8–2000 are ignored. SetWidthByUser marks the
    // width so that SaveClerkSettings writes it back.
    if (ok && width >= 8 && width <= 2000) columns[i]->SetWidthByUser(width);
  }
  store->endGroup();
}

void TFrmMain::SaveClerkSettings() {
  std::unique_ptr<QSettings> store = ClerkSettings(Globals().UserBadgeNo);
  grid::TDBGridColumnsGv& columns = dbGridGv1_->Columns();
  QStringList order;
  // Clears the width group first so widths no longer set by the clerk do not linger. Only widths
  // set by the clerk are written, while the order lists every column.
  store->remove("Grid/Widths");
  store->beginGroup("Grid/Widths");
  for (int i = 0; i < columns.Count(); ++i) {
    const QString field = QString::fromStdString(columns[i]->FieldName());
    order << field;
    if (columns[i]->WidthByUser()) store->setValue(field, columns[i]->Width());
  }
  store->endGroup();
  store->setValue("Grid/Order", order);
}

// Adds one column per SurveyColumns entry, in that order, and gives amount columns kAmountFormat.
// The grid is bound while the data source still points at qryReportSource_.
void TFrmMain::BuildGrid() {
  dataSource1_ = std::make_unique<grid::TDataSourceGv>();
  dataSource1_->SetDataSet(qryReportSource_.get());
  dbGridGv1_ = new grid::TDBGridGv(this);
  QFont titleFont(QString::fromUtf8("宋体"));
  titleFont.setPixelSize(15);
  dbGridGv1_->SetTitleFont(titleFont);
  dbGridGv1_->SetTitleLines(2);
  for (const TSurveyColumn& c : SurveyColumns()) {
    grid::TColumnGv* column = dbGridGv1_->Columns().Add();
    column->SetFieldName(c.field);
    column->Title().SetCaption(c.title);
    column->Title().SetAlignment(Qt::AlignCenter);
    if (c.amount) column->SetDisplayFormat(kAmountFormat);
  }
  dbGridGv1_->SumList().SetActive(true);
  dbGridGv1_->SetOptionsGv(dbGridGv1_->OptionsGv().With(grid::dgvAutoSortMarking));
  dbGridGv1_->SetDataSource(dataSource1_.get());
  dbGridGv1_->FitColumnWidthsToContent();
  // Our addition: the rows go out to a spreadsheet from the grid's right-click menu.
  exportMenu_ = new QMenu(dbGridGv1_);
  actExportExcel_ = exportMenu_->addAction(QString::fromUtf8("导出到 Excel…"));
  actExportCsv_ = exportMenu_->addAction(QString::fromUtf8("导出到 CSV…"));
  connect(actExportExcel_, &QAction::triggered, this,
          [this] { GuardedCall([this] { ExportGridAs(TGridExportKind::gekXlsx); }); });
  connect(actExportCsv_, &QAction::triggered, this,
          [this] { GuardedCall([this] { ExportGridAs(TGridExportKind::gekCsvUtf8); }); });
  // The views inside the grid leave the menu event to the grid.
  dbGridGv1_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(dbGridGv1_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The export entries are enabled only while the grid has data.
    const bool rows = dbGridGv1_->Data() != nullptr;
    actExportExcel_->setEnabled(rows);
    actExportCsv_->setEnabled(rows);
    exportMenu_->popup(dbGridGv1_->mapToGlobal(at));
  });
}

// kind is both input and output. For CSV the dialog offers UTF-8 and GBK, and the chosen filter
// sets the kind; Excel offers one filter. Returns empty when the dialog is cancelled, and adds the
// suffix when none was typed, so "报表" becomes "报表.csv".
std::string TFrmMain::AskExportFileName(TGridExportKind& kind) {
  const QString excel = QString::fromUtf8("Excel 工作簿 (*.xlsx)");
  const QString utf8 = QString::fromUtf8("CSV UTF-8 (*.csv)");
  const QString gbk = QString::fromUtf8("CSV GBK (*.csv)");
  const bool csv = kind != TGridExportKind::gekXlsx;
  // Starts on the UTF-8 filter for CSV, so the dialog preselects it.
  QString filter = csv ? utf8 : excel;
  const std::string store = ClerkStoreName(Globals().UserBadgeNo);
  const QString folder = report::RememberedFolder(store, "Grid");
  const QString suggested =
      folder + "/" + QString::fromStdString(RunFileBaseName()) + (csv ? ".csv" : ".xlsx");
  QString name = QFileDialog::getSaveFileName(this, QString(), suggested,
                                              csv ? utf8 + ";;" + gbk : excel, &filter);
  if (name.isEmpty()) return {};
  report::RememberFolder(store, "Grid", name);
  if (csv) kind = filter == gbk ? TGridExportKind::gekCsvGbk : TGridExportKind::gekCsvUtf8;
  if (QFileInfo(name).suffix().isEmpty()) name += csv ? ".csv" : ".xlsx";
  return name.toUtf8().toStdString();
}

void TFrmMain::ExportGridAs(TGridExportKind kind) {
  if (!dbGridGv1_->Data()) return;
  // When set, onAskExportFileName_ takes the place of the dialog and may change kind in the same
  // way.
  const std::string fileName =
      onAskExportFileName_ ? onAskExportFileName_(kind) : AskExportFileName(kind);
  if (fileName.empty()) return;
  ExportGrid(kind, fileName);
}

bool TFrmMain::ExportGrid(TGridExportKind kind, const std::string& fileName) {
  const platform::DbResultSet* data = dbGridGv1_->Data();
  if (!data) return false;
  // When RefuseOutput returns a reason, it is shown and nothing is written.
  if (std::string refusal = RefuseOutput(fileName); !refusal.empty()) {
    ShowErrorBox("导出失败：" + refusal);
    return false;
  }
  grid::TGridExport out(*data, dbGridGv1_->ExportColumns());
  out.SetTitleLines(dbGridGv1_->TitleLines());
  out.SetSheetName("出院病人调查表");
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    if (kind == TGridExportKind::gekXlsx)
      out.SaveToXlsx(fileName);
    else
      out.SaveToCsv(fileName, kind == TGridExportKind::gekCsvGbk ? grid::TCsvEncoding::ceGbk
                                                                 : grid::TCsvEncoding::ceUtf8Bom);
  } catch (const std::exception& e) {
    // The cursor is restored before the message box, so the box does not appear under the wait
    // cursor.
    QApplication::restoreOverrideCursor();
    ShowErrorBox("导出失败：" + core::MessageOf(e));
    return false;
  }
  QApplication::restoreOverrideCursor();
  ShowMessageBox("已导出 " + std::to_string(out.RowCount()) + " 条记录到 " + fileName, 2);
  return true;
}

void TFrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // FormShow runs only on the first show, through GuardedCall like the button handlers.
  if (shownOnce_) return;
  shownOnce_ = true;
  GuardedCall([this] { FormShow(); });
}

// The dates default to one month back through today. "所有科室" with value "-1" comes first, followed
// by the departments ordered by code, and then the clerk's last department is selected if its code
// is still listed.
void TFrmMain::FormShow() {
  QDate today = QDate::currentDate();
  dtBeginDate_->setDate(OneMonthBack(today));
  dtEndDate_->setDate(today);
  cmbBMMC00_->ClearAll();
  cmbBMMC00_->AddItem("所有科室", "-1");
  OpenQuery(*qryTmp_, {"select  bmbh00,bmmc00  from  XT_BMBM00 order by bmbh00 "});
  for (qryTmp_->First(); !qryTmp_->Eof(); qryTmp_->Next())
    cmbBMMC00_->AddItem(qryTmp_->FieldByName("bmmc00").AsString(),
                        qryTmp_->FieldByName("bmbh00").AsString());
  cmbBMMC00_->setCurrentIndex(0);
  // The department this clerk chose last, while it still exists.
  const std::string code =
      ClerkSettings(Globals().UserBadgeNo)->value("Department").toString().toStdString();
  const std::vector<std::string>& values = cmbBMMC00_->Values();
  // The loop does not stop at a match, so with duplicate codes the last one wins; an empty saved
  // code selects nothing.
  for (size_t i = 0; i < values.size() && !code.empty(); ++i)
    if (values[i] == code) cmbBMMC00_->setCurrentIndex(static_cast<int>(i));
}

void TFrmMain::SetProgress(int value) {
  progressBar1_->setValue(value);
  // repaint paints at once, since the run that follows does not return to the event loop between
  // progress steps.
  progressBar1_->repaint();
}

// Commits both pickers in order, and the first one that is no date gets the focus with its text
// selected. Equal dates pass; an end date before the begin date is refused.
bool TFrmMain::CheckDateRange() {
  for (auto [picker, name] : {std::pair{dtBeginDate_, "起始日期"}, std::pair{dtEndDate_, "结束日期"}}) {
    if (picker->Commit()) continue;
    ShowErrorBox(std::string(name) + "无效，请按 2026.12.31 或 20261231 的样式输入！");
    picker->setFocus();
    picker->lineEdit()->selectAll();
    return false;
  }
  if (dtEndDate_->date() < dtBeginDate_->date()) {
    ShowErrorBox("结束日期早于起始日期，请重新选择！");
    dtEndDate_->setFocus();
    dtEndDate_->lineEdit()->selectAll();
    return false;
  }
  return true;
}

void TFrmMain::BtnQueryClick() {
  if (!CheckDateRange()) return;
  SetProgress(5);
  RunStatistics();
  SetProgress(0);
  // The print buttons are enabled only when the run left qryReport_ open with rows; a failed run
  // disables them.
  bool rows = qryReport_->Active() && qryReport_->RecordCount() > 0;
  btnPrint_->setEnabled(rows);
  btallPrint_->setEnabled(rows);
}

bool TFrmMain::RunStatistics() {
  reportName_ = "首页报盘处理";
  // qryReport may be what the grid shows: let the grid drop it first.
  dataSource1_->SetDataSet(qryReportSource_.get());
  dataSource1_->DataSetChanged();
  TSurveySelection selection;
  selection.deptCode = cmbBMMC00_->SelectedValue();
  selection.recordNo = edBAH000_->text().toUtf8().toStdString();
  selection.from = dtBeginDate_->date();
  selection.to = dtEndDate_->date();
  // detail is filled by RunSurveyStatistics for the failure box.
  std::string detail;
  switch (RunSurveyStatistics(
      *qryReport_, selection, [this](int v) { SetProgress(v); }, detail)) {
    case TStatisticsOutcome::soNoDefinition:
      ShowRunStatus({}, false);
      ShowErrorBox("没有找到该报表！");
      return false;
    case TStatisticsOutcome::soFailed:
      ShowRunStatus({}, false);
      ShowDetailMessage("", "统计失败，请看详细信息", detail);
      return false;
    case TStatisticsOutcome::soOk:
      break;
  }
  // Only a successful run sets ranThisSession_, the dates used in file names and the remembered
  // department; a failed run leaves the earlier values.
  ranThisSession_ = true;
  runFrom_ = selection.from;
  runTo_ = selection.to;
  ClerkSettings(Globals().UserBadgeNo)
      ->setValue("Department", QString::fromStdString(selection.deptCode));
  // The previous rows' sort markers are cleared before the grid is rebound to qryReport_ and its
  // widths are refitted to the new contents.
  dbGridGv1_->ClearSortMarkers();
  dataSource1_->SetDataSet(qryReport_.get());
  dataSource1_->DataSetChanged();
  dbGridGv1_->FitColumnWidthsToContent();
  ShowRunStatus(cmbBMMC00_->currentText().toUtf8().toStdString(), true);
  return true;
}

std::string TFrmMain::RunFileBaseName() const {
  // Example: a run from 2026-01-01 to 2026-01-31 gives "出院病人调查表_20260101_20260131".
  if (!ranThisSession_) return "出院病人调查表";
  return "出院病人调查表_" + runFrom_.toString("yyyyMMdd").toStdString() + "_" +
         runTo_.toString("yyyyMMdd").toStdString();
}

void TFrmMain::BtnPrintClick() {
  // Before the first statistics run there is no current row to print.
  if (!qryReport_->Active() || qryReport_->RecordCount() == 0 ||
      qryReport_->Data().FieldIndex("BAH000") < 0) {
    ShowErrorBox(kNothingToPrintMessage);
    return;
  }
  // Takes BAH000 from qryReport_'s current row. The file name passes through FileNameSafe because
  // the record number comes from the data.
  const std::string recordNo = qryReport_->FieldByName("BAH000").AsString();
  print_->SetFileBaseName(FileNameSafe("出院病人调查表_" + recordNo));
  PrintSurveyForms(*print_, recordNo, "0");
}

void TFrmMain::BtallPrintClick() {
  // Before a run of this session the view holds an earlier run, perhaps
  // another clerk's: say how many forms that is before printing them.
  if (!ranThisSession_) {
    // The count is made only before the first run of this session, and when it is zero no question
    // is asked.
    const int forms = print_->CountAllRows();
    if (forms > 0) {
      MessageRequest r;
      r.text = "本次还没有查询。全部打印将打印上一次统计留下的 " + std::to_string(forms) +
               " 份调查表，确定要打印吗？";
      r.caption = "确认";
      r.icon = MessageIcon::Question;
      r.buttons = MessageButtons::YesNo;
      // No is the default, so pressing Enter on the box does not print.
      r.defaultNo = true;
      if (MessageBox(r) != MessageAnswer::Yes) return;
    }
  }
  print_->SetFileBaseName(RunFileBaseName());
  PrintSurveyForms(*print_, "", "1");
}

void TFrmMain::BtnExitClick() {
  close();
}

void TFrmMain::DesignTemplate() {
  // Beside the executable, then installed; a read-only one is edited as the clerk's copy.
  const std::string path = DesignTemplateForEditing();
  if (path.empty()) {
    std::string dir = Globals().ExeDir;
    MessageRequest r;
    r.text =
        "系统找不到程序目录 " + dir + " 下的 [医院出院病人调查表.qr3] 文件，请确认是否存在该文件！";
    r.caption = "提示";
    r.icon = MessageIcon::Information;
    MessageBox(r);
    return;
  }
  report::TqdrReport& report = print_->QDReport();
  report.LoadFromFile(path);
  // The data tree lists the fields of the print rows; the designer's preview
  // shows the forms 全部打印 would print.
  GuardedCall([this] { print_->OpenRows("", "1"); });
  // Given to the designer so that its preview reopens the same rows that 全部打印 uses.
  auto rows = [this](report::TqdrReport&) { print_->OpenRows("", "1"); };
  // The design is offered for printing only when ShowDesigner returns true.
  if (designer::ShowDesigner(report, path, this, rows)) OfferDesignForPrinting(path);
}

bool TFrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // F5 counts only without modifiers and clicks Query only when it is enabled; the key is
    // consumed either way.
    if (key->key() == Qt::Key_F5 && key->modifiers() == Qt::NoModifier) {
      if (btnQuery_->isEnabled()) btnQuery_->click();
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (key->isAutoRepeat()) return true;  // a held key runs nothing twice
      // Enter presses a focused button and runs the statistics from the
      // record-number box; elsewhere it moves on as Tab does.
      if (auto* button = qobject_cast<QPushButton*>(watched); button && button->isEnabled()) {
        button->click();
        return true;
      }
      if (watched == edBAH000_) {
        btnQuery_->click();
        return true;
      }
      // Other widgets, disabled buttons included, move the focus on as Tab does.
      focusNextChild();
      return true;
    }
    // A bit test, so Ctrl+F12 with further modifiers also opens the designer, unlike F5's exact
    // match.
    if (key->key() == Qt::Key_F12 && (key->modifiers() & Qt::ControlModifier)) {
      GuardedCall([this] { DesignTemplate(); });
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace app
