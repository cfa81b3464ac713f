// Building the wizard's report and asking for its choices.
#include "designer/report_wizard.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "core/error.h"
#include "core/text_util.h"
#include "designer/data_tree.h"
#include "designer/designer_texts.h"
#include "report/band.h"
#include "report/collections.h"
#include "report/dataset.h"
#include "report/font.h"
#include "report/frame.h"
#include "report/page.h"
#include "report/report.h"
#include "report/types.h"
#include "report/view.h"

namespace designer {

namespace {

constexpr double kMm = 3.77953;
constexpr double kRow = 18.89765;  // 5 mm

std::string Field(const std::string& ds, const std::string& f) {
  return ds + ".\"" + f + "\"";
}

report::TqdrMemoView* AddMemo(report::TqdrBand* band, const std::string& text, double left,
                              double width, bool bold = false, uint32_t frame = 0) {
  auto* memo = new report::TqdrMemoView(band);
  memo->CreateUniqueName();
  memo->SetBounds(left, 0, width, kRow);
  memo->SetText(text);
  memo->SetVAlign(report::TqdrVAlign::vaCenter);
  if (bold) memo->Font()->SetStyle(report::font_style::fsBold);
  if (frame) memo->Frame()->SetTyp(frame);
  return memo;
}

template <class Band>
Band* AddBand(report::TqdrReportPage* page, double& top, double height, double width) {
  auto* band = new Band(page);
  band->CreateUniqueName();
  band->SetBounds(0, top, width, height);
  top += height + 4;  // a gap so the designer shows each strip apart
  return band;
}

// The fields whose values are numbers (read from the open dataset; none
// when it cannot be opened: then everything stays left-aligned).
std::vector<std::string> NumericFields(report::TqdrDataSet* dataSet,
                                       const std::vector<std::string>& fields) {
  std::vector<std::string> numeric;
  if (!dataSet) return numeric;
  try {
    dataSet->Open();
    for (const std::string& f : fields)
      if (dataSet->FieldType(f) == report::TqdrFieldType::fftNumeric) numeric.push_back(f);
    dataSet->Close();
  } catch (const std::exception&) {
    numeric.clear();
  }
  return numeric;
}

}  // namespace

const std::vector<std::string>& WizardAggregates() {
  static const std::vector<std::string> aggregates = {"SUM", "COUNT", "AVG", "MIN", "MAX"};
  return aggregates;
}

void BuildWizardReport(report::TqdrReport& rep, report::TqdrDataSet* dataSet,
                       const TqdrWizardChoice& choice) {
  using namespace report;
  const std::string& ds = choice.dataSet;
  std::vector<std::string> all = choice.fields;
  all.insert(all.end(), choice.sums.begin(), choice.sums.end());
  const std::vector<std::string> numeric = NumericFields(dataSet, all);
  auto align = [&numeric](TqdrMemoView* memo, const std::string& f) {
    if (std::find(numeric.begin(), numeric.end(), f) != numeric.end())
      memo->SetHAlign(TqdrHAlign::haRight);
    return memo;
  };
  std::string aggregate = "SUM";
  for (const std::string& a : WizardAggregates())
    if (core::EqualsNoCase(a, choice.aggregate)) aggregate = a;
  if (dataSet && !rep.Datasets()->Find(dataSet)) rep.Datasets()->AddDataSet(dataSet);
  for (TqdrComponent* c : std::vector<TqdrComponent*>(rep.Objects()))
    if (c->AsPage()) std::unique_ptr<TqdrComponent> doomed(c);  // detaches from the report

  auto* page = new TqdrReportPage(&rep);
  page->CreateUniqueName();
  page->SetPaperSize(9);  // A4
  page->SetOrientation(choice.landscape ? TPrinterOrientation::poLandscape
                                        : TPrinterOrientation::poPortrait);
  page->SetLeftMargin(10);
  page->SetRightMargin(10);
  page->SetTopMargin(10);
  page->SetBottomMargin(10);
  const double width = ((choice.landscape ? 297 : 210) - 20) * kMm;
  const size_t columns = std::max<size_t>(1, choice.fields.size());
  const double column = width / static_cast<double>(columns);
  auto leftOf = [&](const std::string& f) {
    const auto it = std::find(choice.fields.begin(), choice.fields.end(), f);
    return it == choice.fields.end() ? -1.0
                                     : static_cast<double>(it - choice.fields.begin()) * column;
  };

  double top = 0;
  auto* header = AddBand<TqdrPageHeader>(page, top, 2 * kRow, width);
  TqdrMemoView* title = AddMemo(header, choice.title.empty() ? ds : choice.title, 0, width, true);
  title->SetHAlign(TqdrHAlign::haCenter);
  for (const std::string& f : choice.fields)
    align(AddMemo(header, f, leftOf(f), column, true, frame_typ::ftBottom), f)->SetTop(kRow);

  for (const std::string& g : choice.groups) {
    auto* gh = AddBand<TqdrGroupHeader>(page, top, kRow, width);
    gh->SetCondition(Field(ds, g));
    AddMemo(gh, g + ": [" + Field(ds, g) + "]", 0, width, true);
  }
  auto* master = AddBand<TqdrMasterData>(page, top, kRow, width);
  master->SetDataSetName(ds);
  if (dataSet) master->SetDataSet(dataSet);
  for (const std::string& f : choice.fields)
    align(AddMemo(master, "[" + Field(ds, f) + "]", leftOf(f), column), f);

  // Sums under their columns; a sum of a field not shown goes after the last column.
  auto addSums = [&](TqdrBand* band, const std::string& caption) {
    // The caption takes the first column unless that column is summed.
    if (choice.sums.empty() || leftOf(choice.sums.front()) != 0 ||
        std::none_of(choice.sums.begin(), choice.sums.end(),
                     [&](const std::string& s) { return leftOf(s) == 0; }))
      AddMemo(band, caption, 0, column, true);
    double spare = width;
    for (const std::string& s : choice.sums) {
      double left = leftOf(s);
      if (left < 0) left = spare = std::max(0.0, spare - column);
      // COUNT counts the rows; the others take the field's values.
      const std::string total = aggregate == "COUNT" ? "[COUNT(" + master->Name() + ")]"
                                                     : "[" + aggregate + "(<" + Field(ds, s) +
                                                           ">, " + master->Name() + ")]";
      AddMemo(band, total, left, column, true, frame_typ::ftTop)->SetHAlign(TqdrHAlign::haRight);
    }
  };
  for (auto it = choice.groups.rbegin(); it != choice.groups.rend(); ++it) {
    auto* gf = AddBand<TqdrGroupFooter>(page, top, kRow, width);
    addSums(gf, Text("dsWizardSubtotal"));
  }
  auto* summary = AddBand<TqdrReportSummary>(page, top, kRow, width);
  addSums(summary, Text("dsWizardTotal"));
  auto* footer = AddBand<TqdrPageFooter>(page, top, kRow, width);
  AddMemo(footer, Text("dsWizardPage"), 0, width)->SetHAlign(TqdrHAlign::haCenter);
}

TqdrReportWizard::TqdrReportWizard(std::vector<report::TqdrDataSet*> dataSets, QWidget* parent,
                                   TqdrQueryDataSetFn query)
    : QDialog(parent), dataSets_(std::move(dataSets)), query_(std::move(query)) {
  setObjectName("reportWizard");
  setWindowTitle(QText("dsWizard").remove("..."));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  dataSet_ = new QComboBox(this);
  for (report::TqdrDataSet* ds : dataSets_)
    dataSet_->addItem(QString::fromStdString(ds->UserName()));
  form->addRow(QText("dsChooseDataSet"), dataSet_);
  if (query_) {
    sql_ = new QPlainTextEdit(this);
    sql_->setObjectName("wizardSql");
    sql_->setPlaceholderText("select ... from ... order by ...");
    sql_->setFixedHeight(70);
    form->addRow(QText("dsWizardSql"), sql_);
    auto* row = new QHBoxLayout;
    sqlName_ = new QLineEdit("Query1", this);
    sqlName_->setObjectName("wizardSqlName");
    row->addWidget(sqlName_);
    auto* run = new QPushButton(QText("dsWizardRunSql"), this);
    run->setObjectName("wizardRunSql");
    row->addWidget(run);
    form->addRow(QText("dsWizardSqlName"), row);
    sqlMessage_ = new QLabel(this);
    sqlMessage_->setObjectName("wizardSqlMessage");
    sqlMessage_->setWordWrap(true);
    form->addRow(QString(), sqlMessage_);
    connect(run, &QPushButton::clicked, this, [this] { RunSql(); });
  }
  title_ = new QLineEdit(this);
  form->addRow(QText("dsWizardTitle"), title_);
  orientation_ = new QComboBox(this);
  orientation_->addItems({QText("dsPortrait"), QText("dsLandscape")});
  form->addRow(QText("dsOrientation"), orientation_);
  aggregate_ = new QComboBox(this);
  aggregate_->setObjectName("wizardAggregate");
  for (const std::string& a : WizardAggregates())
    aggregate_->addItem(QText(("dsWizard" + a).c_str()), QString::fromStdString(a));
  form->addRow(QText("dsWizardAggregate"), aggregate_);
  layout->addLayout(form);
  auto* lists = new QHBoxLayout;
  auto addList = [&](const char* key, QListWidget*& list, bool reorder) {
    auto* column = new QVBoxLayout;
    column->addWidget(new QLabel(QText(key), this));
    list = new QListWidget(this);
    if (reorder) list->setDragDropMode(QAbstractItemView::InternalMove);
    column->addWidget(list);
    lists->addLayout(column);
  };
  addList("dsWizardFields", fields_, true);
  addList("dsWizardGroups", groups_, true);
  addList("dsWizardSums", sums_, false);
  layout->addLayout(lists, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  connect(dataSet_, &QComboBox::currentIndexChanged, this, [this] { FillFields(); });
  FillFields();
  resize(640, 420);
}

bool TqdrReportWizard::RunSql() {
  if (!query_) return false;
  const std::string name = sqlName_->text().trimmed().toStdString();
  const std::string sql = sql_->toPlainText().trimmed().toStdString();
  auto refuse = [this](const std::string& why) {
    sqlMessage_->setStyleSheet("color: #b00000");
    sqlMessage_->setText(QString::fromStdString(why));
    return false;
  };
  if (sql.empty()) return refuse(Text("dsWizardNoSql"));
  for (report::TqdrDataSet* ds : dataSets_)
    if (core::EqualsNoCase(ds->UserName(), name))
      return refuse(Text("dsVariableExists") + " " + name);
  std::vector<std::string> fields;
  report::TqdrDataSet* ds = nullptr;
  try {
    ds = query_(name, sql);
    if (!ds) return refuse(Text("dsWizardNoSql"));
    // Opened here, so the database's own message shows (FieldsOf keeps quiet).
    ds->Open();
    ds->GetFieldList(fields);
    ds->Close();
  } catch (const std::exception& e) {
    return refuse(core::MessageOf(e));
  }
  if (fields.empty()) return refuse(Text("dsWizardNoColumns"));
  dataSets_.push_back(ds);
  dataSet_->addItem(QString::fromStdString(ds->UserName()));
  dataSet_->setCurrentIndex(dataSet_->count() - 1);  // fills the field lists
  sqlMessage_->setStyleSheet("color: #006000");
  sqlMessage_->setText(QText("dsCheckPassed") + " " +
                       QString::fromStdString(std::to_string(fields.size())) + " " +
                       QText("dsWizardColumns"));
  return true;
}

report::TqdrDataSet* TqdrReportWizard::DataSet() const {
  const int i = dataSet_->currentIndex();
  return i >= 0 && i < static_cast<int>(dataSets_.size()) ? dataSets_[static_cast<size_t>(i)]
                                                          : nullptr;
}

void TqdrReportWizard::FillFields() {
  fields_->clear();
  groups_->clear();
  sums_->clear();
  report::TqdrDataSet* ds = DataSet();
  if (!ds) return;
  const std::vector<std::string> names = FieldsOf(ds);
  for (const std::string& n : names) {
    for (QListWidget* list : {fields_, groups_, sums_}) {
      auto* item = new QListWidgetItem(QString::fromStdString(n), list);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
      item->setCheckState(list == fields_ ? Qt::Checked : Qt::Unchecked);
    }
  }
}

TqdrWizardChoice TqdrReportWizard::Choice() const {
  TqdrWizardChoice c;
  c.title = title_->text().toStdString();
  c.dataSet = dataSet_->currentText().toStdString();
  c.landscape = orientation_->currentIndex() == 1;
  c.aggregate = aggregate_->currentData().toString().toStdString();
  auto checked = [](QListWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->checkState() == Qt::Checked)
        out.push_back(list->item(i)->text().toStdString());
    return out;
  };
  c.fields = checked(fields_);
  c.groups = checked(groups_);
  c.sums = checked(sums_);
  return c;
}

}  // namespace designer
