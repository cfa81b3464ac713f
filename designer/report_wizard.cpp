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
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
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
#include "report/query.h"
#include "report/report.h"
#include "report/types.h"
#include "report/view.h"

namespace designer {

namespace {

constexpr double kRow = 18.89765;  // 5 mm

// Writes the DATASET."FIELD" form: Field("Orders", "Total") gives Orders."Total", the form that
// report_check's field reference check matches.
std::string Field(const std::string& ds, const std::string& f) {
  return ds + ".\"" + f + "\"";
}

// Memos sit at top 0 of their band, one row high and centred vertically; callers move them down
// with SetTop.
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

// Each band starts where the last one ended, plus 4. A page header of 2 * kRow at 0 moves top to
// 41.7953, where the next band begins.
template <class Band>
Band* AddBand(report::TqdrReportPage* page, double& top, double height, double width) {
  auto* band = new Band(page);
  band->CreateUniqueName();
  band->SetBounds(0, top, width, height);
  top += height + 4;  // a gap so the designer shows each strip apart
  return band;
}

// What the wizard reads of the fields from the open dataset: which hold
// numbers (dates, though numeric to the engine, are not) and their display
// labels. Nothing when it cannot be opened: everything stays left-aligned
// under the field's own name.
struct FieldFacts {
  std::vector<std::string> numeric;
  std::map<std::string, std::string> labels;
};

// A numeric field counts as a date only when a first row exists to read its value from, so on an
// empty dataset every numeric field is right-aligned. Any exception drops all facts, including
// those read before it.
FieldFacts ReadFieldFacts(report::TqdrDataSet* dataSet, const std::vector<std::string>& fields) {
  FieldFacts facts;
  if (!dataSet) return facts;
  try {
    dataSet->Open();
    dataSet->First();
    const bool row = !dataSet->Eof();
    for (const std::string& f : fields) {
      if (dataSet->FieldType(f) == report::TqdrFieldType::fftNumeric &&
          !(row && dataSet->Value(f).Type() == core::VarType::Date))
        facts.numeric.push_back(f);
      if (std::string label = core::Trim(dataSet->DisplayLabel(f)); !label.empty())
        facts.labels[f] = label;
    }
    dataSet->Close();
  } catch (const std::exception&) {
    facts = FieldFacts();
  }
  return facts;
}

}  // namespace

// The order here is the order of the aggregate list in the wizard.
const std::vector<std::string>& WizardAggregates() {
  static const std::vector<std::string> aggregates = {"SUM", "COUNT", "AVG", "MIN", "MAX"};
  return aggregates;
}

// Deletes all existing pages and builds one A4 page. It holds a page header with title and
// captions, a group header per group, the master data, group footers innermost first, the summary
// and a page footer.
void BuildWizardReport(report::TqdrReport& rep, report::TqdrDataSet* dataSet,
                       const TqdrWizardChoice& choice) {
  using namespace report;
  const std::string& ds = choice.dataSet;
  std::vector<std::string> all = choice.fields;
  all.insert(all.end(), choice.sums.begin(), choice.sums.end());
  all.insert(all.end(), choice.groups.begin(), choice.groups.end());
  const FieldFacts facts = ReadFieldFacts(dataSet, all);
  const std::vector<std::string>& numeric = facts.numeric;
  auto caption = [&facts](const std::string& f) {
    const auto it = facts.labels.find(f);
    return it == facts.labels.end() ? f : it->second;
  };
  auto align = [&numeric](TqdrMemoView* memo, const std::string& f) {
    if (std::find(numeric.begin(), numeric.end(), f) != numeric.end())
      memo->SetHAlign(TqdrHAlign::haRight);
    return memo;
  };
  // The choice is matched without regard to case and replaced by the list's own spelling, so
  // "count" becomes "COUNT" for the comparison below; anything not in the list gives SUM.
  std::string aggregate = "SUM";
  for (const std::string& a : WizardAggregates())
    if (core::EqualsNoCase(a, choice.aggregate)) aggregate = a;
  // SQL the wizard ran is kept in the template, so the report runs again
  // wherever the program gives it the database.
  if (auto* query = dynamic_cast<TqdrQuery*>(dataSet); query && query->Report() != &rep) {
    auto* kept = new TqdrQuery(&rep);  // owned by the report
    kept->SetName(query->UserName());
    kept->SetSqlText(query->SqlText());
    dataSet = kept;
  }
  if (dataSet && !rep.Datasets()->Find(dataSet)) rep.Datasets()->AddDataSet(dataSet);
  // Iterates over a copy, since deleting a page removes it from the list being read.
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
  // Paper width less both 10 mm margins, 190 for portrait and 277 for landscape, times qr01cm.
  const double width = ((choice.landscape ? 297 : 210) - 20) * report::qr01cm;
  // At least one column, so a choice with no shown fields gives a single full-width column instead
  // of a division by zero.
  const size_t columns = std::max<size_t>(1, choice.fields.size());
  const double column = width / static_cast<double>(columns);
  // Gives a field's column start, e.g. the third of four shown fields starts at 2 * width / 4, and
  // -1 for a field not shown.
  auto leftOf = [&](const std::string& f) {
    const auto it = std::find(choice.fields.begin(), choice.fields.end(), f);
    return it == choice.fields.end() ? -1.0
                                     : static_cast<double>(it - choice.fields.begin()) * column;
  };

  double top = 0;
  auto* header = AddBand<TqdrPageHeader>(page, top, 2 * kRow, width);
  TqdrMemoView* title = AddMemo(header, choice.title.empty() ? ds : choice.title, 0, width, true);
  title->SetHAlign(TqdrHAlign::haCenter);
  // Captions go on the header's second row, with a bottom frame, and are right-aligned for numeric
  // fields.
  for (const std::string& f : choice.fields)
    align(AddMemo(header, caption(f), leftOf(f), column, true, frame_typ::ftBottom), f)
        ->SetTop(kRow);

  // Group headers follow the order of the groups list, the first one topmost; each breaks on its
  // field's value.
  for (const std::string& g : choice.groups) {
    auto* gh = AddBand<TqdrGroupHeader>(page, top, kRow, width);
    gh->SetCondition(Field(ds, g));
    AddMemo(gh, caption(g) + ": [" + Field(ds, g) + "]", 0, width, true);
  }
  auto* master = AddBand<TqdrMasterData>(page, top, kRow, width);
  master->SetDataSetName(ds);
  // The band always carries the dataset's name; the dataset itself is set only when there is one.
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
    // The caption above is left out only when the first summed field is the first shown column.
    // Sums of fields not shown fill columns from the right edge leftward: with three columns of
    // width c, the first goes at 2c, the next at c, then 0, and any more stay at 0.
    double spare = width;
    for (const std::string& s : choice.sums) {
      double left = leftOf(s);
      if (left < 0) left = spare = std::max(0.0, spare - column);
      // COUNT counts the rows; the others take the field's values.
      const std::string total = aggregate == "COUNT" ? "[COUNT(" + master->Name() + ")]"
                                                     : "[" + aggregate + "(<" + Field(ds, s) +
                                                           ">, " + master->Name() + ")]";
      // Totals are right-aligned with a top frame. COUNT gives [COUNT(M)] and SUM of
      // Orders."Total" gives [SUM(<Orders."Total">, M)], where M is the name of the master band
      // built above.
      AddMemo(band, total, left, column, true, frame_typ::ftTop)->SetHAlign(TqdrHAlign::haRight);
    }
  };
  // Footers are added in reverse group order, so the bands nest. With groups A and B the page runs
  // A header, B header, data, B footer, A footer, the order in which CheckGroups pairs them.
  for (auto it = choice.groups.rbegin(); it != choice.groups.rend(); ++it) {
    auto* gf = AddBand<TqdrGroupFooter>(page, top, kRow, width);
    addSums(gf, Text("dsWizardSubtotal"));
  }
  auto* summary = AddBand<TqdrReportSummary>(page, top, kRow, width);
  addSums(summary, Text("dsWizardTotal"));
  auto* footer = AddBand<TqdrPageFooter>(page, top, kRow, width);
  AddMemo(footer, Text("dsWizardPage"), 0, width)->SetHAlign(TqdrHAlign::haCenter);
}

// The SQL box, its name field, run button and message are built only with a connection; without
// one RunSql returns false at once.
TqdrReportWizard::TqdrReportWizard(std::vector<report::TqdrDataSet*> dataSets, QWidget* parent,
                                   report::TqdrQueryConnection* connection)
    : QDialog(parent), dataSets_(std::move(dataSets)), connection_(connection) {
  setObjectName("reportWizard");
  setWindowTitle(QText("dsWizard").remove("..."));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  dataSet_ = new QComboBox(this);
  for (report::TqdrDataSet* ds : dataSets_)
    dataSet_->addItem(QString::fromStdString(ds->UserName()));
  form->addRow(QText("dsChooseDataSet"), dataSet_);
  if (connection_) {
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
    // Fields and groups can be reordered by dragging, since their order becomes the column and
    // nesting order; sums keep the dataset's field order.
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
  // Changing the dataset refills all three lists; the first fill happens here for the initial
  // dataset.
  connect(dataSet_, &QComboBox::currentIndexChanged, this, [this] { FillFields(); });
  FillFields();
  resize(640, 420);
}

TqdrReportWizard::~TqdrReportWizard() = default;

// Runs the statement as a query on the connection, lists its fields and makes it the chosen
// dataset. The message turns red with the reason, or green with the column count.
bool TqdrReportWizard::RunSql() {
  if (!connection_) return false;
  const std::string name = sqlName_->text().trimmed().toStdString();
  const std::string sql = sql_->toPlainText().trimmed().toStdString();
  auto refuse = [this](const std::string& why) {
    sqlMessage_->setStyleSheet("color: #b00000");
    sqlMessage_->setText(QString::fromStdString(why));
    return false;
  };
  if (sql.empty()) return refuse(Text("dsWizardNoSql"));
  // Names with spaces, dots, quotes, square or angle brackets are refused, since the name is
  // written into DATASET."FIELD" and into [ ] and < > expressions.
  if (name.empty() || name.find_first_of(" \t.\"'[]<>") != std::string::npos)
    return refuse(Text("dsDataSetName") + " '" + name + "'");
  // A query the wizard made earlier takes the new statement; other names stay.
  report::TqdrQuery* own = nullptr;
  for (const auto& q : queries_)
    if (core::EqualsNoCase(q->UserName(), name)) own = q.get();
  // A name already used by a dataset the wizard was given is refused; only the wizard's own
  // queries can be run again.
  if (!own)
    for (report::TqdrDataSet* ds : dataSets_)
      if (core::EqualsNoCase(ds->UserName(), name))
        return refuse(Text("dsDataSetExists") + " " + name);
  // A fresh query is opened even when own exists, so a failing statement leaves the earlier query
  // untouched.
  auto query = std::make_unique<report::TqdrQuery>();
  std::vector<std::string> fields;
  try {
    query->SetName(name);
    query->SetConnection(connection_);
    query->SetSqlText(sql);
    // Opened here, so the database's own message shows (FieldsOf keeps quiet).
    query->Open();
    query->GetFieldList(fields);
    query->Close();
  } catch (const std::exception& e) {
    return refuse(core::MessageOf(e));
  }
  if (fields.empty()) return refuse(Text("dsWizardNoColumns"));
  RememberFields(connection_, sql, fields);
  // The existing query keeps its place. Signals are blocked and FillFields is called directly,
  // because setting an index the combo already has would not refill the lists.
  if (own) {
    own->SetSqlText(sql);
    const auto at = std::find(dataSets_.begin(), dataSets_.end(), own) - dataSets_.begin();
    const QSignalBlocker quiet(dataSet_);
    dataSet_->setCurrentIndex(static_cast<int>(at));
    FillFields();
  } else {
    // queries_ owns the new query, while dataSets_ and the combo get it at the same index, which
    // DataSet relies on.
    dataSets_.push_back(query.get());
    queries_.push_back(std::move(query));
    dataSet_->addItem(QString::fromStdString(name));
    dataSet_->setCurrentIndex(dataSet_->count() - 1);  // fills the field lists
  }
  sqlMessage_->setStyleSheet("color: #006000");
  sqlMessage_->setText(QText("dsCheckPassed") + " " +
                       QString::fromStdString(std::to_string(fields.size())) + " " +
                       QText("dsWizardColumns"));
  return true;
}

// Null when the combo is empty (index -1).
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
  // Each field name goes into all three lists; only the fields list starts checked.
  for (const std::string& n : names) {
    for (QListWidget* list : {fields_, groups_, sums_}) {
      auto* item = new QListWidgetItem(QString::fromStdString(n), list);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
      item->setCheckState(list == fields_ ? Qt::Checked : Qt::Unchecked);
    }
  }
}

// The dataset is taken by its shown name and the aggregate by its item data. Each list gives its
// checked names in the order shown, after any dragging.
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
