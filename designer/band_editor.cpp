// Band labels and the band editor dialog.
#include "designer/band_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

#include "designer/designer_texts.h"
#include "report/band.h"
#include "report/page.h"

namespace designer {

namespace {

bool IsDetail(const report::TqdrBand& b) {
  const std::string cls(b.ClassName());
  return cls == "TqdrDetailData" || cls == "TqdrSubdetailData";
}

// The data band a detail band hangs from: the nearest one above it of the
// kind one level up.
const report::TqdrBand* MasterOf(const report::TqdrBand& detail) {
  const std::string want =
      std::string(detail.ClassName()) == "TqdrDetailData" ? "TqdrMasterData" : "TqdrDetailData";
  const report::TqdrBand* best = nullptr;
  if (!detail.Parent()) return nullptr;
  for (report::TqdrComponent* c : detail.Parent()->Objects()) {
    report::TqdrBand* b = c->AsBand();
    if (!b || b->ClassName() != want || b->Top() >= detail.Top()) continue;
    if (!best || b->Top() > best->Top()) best = b;
  }
  return best;
}

}  // namespace

std::string BandLabel(const report::TqdrBand& band) {
  std::string label = band.Name() + ": " + Text(std::string(band.ClassName()).c_str());
  if (auto* data = dynamic_cast<const report::TqdrDataBand*>(&band)) {
    const std::string ds = data->DataSetName();
    if (!ds.empty())
      label += " (" + ds + ")";
    else if (data->RowCount() > 0)
      label += " (" + std::to_string(data->RowCount()) + ")";
    if (IsDetail(band))
      if (const report::TqdrBand* master = MasterOf(band)) label += " ← " + master->Name();
  }
  if (auto* group = dynamic_cast<const report::TqdrGroupHeader*>(&band))
    if (!group->Condition().empty()) label += " [" + group->Condition() + "]";
  return label;
}

TqdrBandEditor::TqdrBandEditor(report::TqdrBand& band, const std::vector<std::string>& dataSets,
                               const std::vector<std::string>& fields, bool hasFooter,
                               QWidget* parent)
    : QDialog(parent) {
  setObjectName("bandEditor");
  setWindowTitle(QString::fromStdString(BandLabel(band)));
  auto* form = new QFormLayout(this);
  if (auto* data = dynamic_cast<report::TqdrDataBand*>(&band)) {
    dataSet_ = new QComboBox(this);
    dataSet_->setEditable(true);
    dataSet_->addItem(QString());
    for (const std::string& d : dataSets) dataSet_->addItem(QString::fromStdString(d));
    dataSet_->setCurrentText(QString::fromStdString(data->DataSetName()));
    form->addRow(QText("dsChooseDataSet"), dataSet_);
    rowCount_ = new QSpinBox(this);
    rowCount_->setRange(0, 1000000);
    rowCount_->setValue(data->RowCount());
    form->addRow(QText("dsRowCount"), rowCount_);
  }
  if (auto* group = dynamic_cast<report::TqdrGroupHeader*>(&band)) {
    condition_ = new QComboBox(this);
    condition_->setEditable(true);  // a field, or any expression
    for (const std::string& f : fields) condition_->addItem(QString::fromStdString(f));
    condition_->setCurrentText(QString::fromStdString(group->Condition()));
    form->addRow(QText("dsCondition"), condition_);
    keep_ = new QCheckBox(QText("dsKeepTogether"), this);
    keep_->setChecked(group->KeepTogether());
    form->addRow(keep_);
    footer_ = new QCheckBox(QText("dsGroupFooter"), this);
    footer_->setChecked(hasFooter);
    footer_->setEnabled(!hasFooter);  // an existing footer is deleted like any band
    form->addRow(footer_);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

}  // namespace designer
