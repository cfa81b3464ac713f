// Band labels and the band editor dialog.
#include "designer/band_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

#include "designer/designer_texts.h"
#include "report/band.h"
#include "report/page.h"

namespace designer {

namespace {

// Detail and subdetail bands are recognised by class name; they are the two kinds MasterOf links
// upward.
bool IsDetail(const report::TqdrBand& b) {
  const std::string cls(b.ClassName());
  return cls == "TqdrDetailData" || cls == "TqdrSubdetailData";
}

// The data band a detail band hangs from: the nearest one above it of the
// kind one level up.
const report::TqdrBand* MasterOf(const report::TqdrBand& detail) {
  // A detail band looks for master data, a subdetail band for detail data.
  const std::string want =
      std::string(detail.ClassName()) == "TqdrDetailData" ? "TqdrMasterData" : "TqdrDetailData";
  const report::TqdrBand* best = nullptr;
  if (!detail.Parent()) return nullptr;
  for (report::TqdrComponent* c : detail.Parent()->Objects()) {
    report::TqdrBand* b = c->AsBand();
    // Among sibling bands of that kind lying above the detail, the one with the largest Top wins:
    // with candidates at 20 and 60 and the detail at 80, the one at 60; one at 90 is ignored.
    if (!b || b->ClassName() != want || b->Top() >= detail.Top()) continue;
    if (!best || b->Top() > best->Top()) best = b;
  }
  return best;
}

}  // namespace

std::string BandLabel(const report::TqdrBand& band) {
  // A data band adds its data set or, without one, a positive row count; a detail band adds its
  // master's name, a group header its condition, and a vertical band an arrow.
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
  if (band.Vertical()) label += " ↔";
  return label;
}

std::vector<std::string> CrossCells(const report::TqdrReportPage& page, double left, double width) {
  std::vector<std::string> cells;
  for (report::TqdrComponent* c : page.Objects()) {
    report::TqdrBand* b = c->AsBand();
    // Vertical bands are skipped; a view counts when its span from Left to Left+Width lies within
    // the range, with 0.0001 slack at both ends: for left 100 and width 50, a view at 100 of width
    // 50 counts, one at 120 of width 40 does not.
    if (!b || b->Vertical()) continue;
    for (report::TqdrComponent* o : b->Objects())
      if (o->AsView() && o->Left() >= left - 0.0001 &&
          o->Left() + o->Width() <= left + width + 0.0001)
        cells.push_back(b->Name() + "." + o->Name());
  }
  return cells;
}

TqdrBandEditor::TqdrBandEditor(report::TqdrBand& band, const std::vector<std::string>& dataSets,
                               const std::vector<std::string>& fields, bool hasFooter,
                               QWidget* parent, double pixelsPerUnit)
    : QDialog(parent), unit_(pixelsPerUnit > 0 ? pixelsPerUnit : 1) {
  setObjectName("bandEditor");
  setWindowTitle(QString::fromStdString(BandLabel(band)));
  auto* form = new QFormLayout(this);
  if (auto* data = dynamic_cast<report::TqdrDataBand*>(&band)) {
    dataSet_ = new QComboBox(this);
    dataSet_->setEditable(true);
    // The blank first entry offers an empty data set name.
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
    form->addRow(QText("dsGroupCondition"), condition_);
    keep_ = new QCheckBox(QText("dsKeepTogether"), this);
    keep_->setChecked(group->KeepTogether());
    form->addRow(keep_);
    footer_ = new QCheckBox(QText("dsGroupFooter"), this);
    footer_->setChecked(hasFooter);
    footer_->setEnabled(!hasFooter);  // an existing footer is deleted like any band
    form->addRow(footer_);
  }
  // Its place in a cross layout: across the page, taking the cells under it.
  page_ = dynamic_cast<const report::TqdrReportPage*>(band.Parent());
  // page_ is null when the band's parent is not a report page, and then no cells are ever listed.
  vertical_ = new QCheckBox(QText("dsVerticalBand"), this);
  vertical_->setObjectName("bandVertical");
  vertical_->setChecked(band.Vertical());
  form->addRow(vertical_);
  auto spin = [this](double value) {
    auto* box = new QDoubleSpinBox(this);
    box->setDecimals(2);
    // Values are shown divided by unit_: with unit_ 2, a band Left of 100 shows as 50 and the
    // range ends at 50000.
    box->setRange(0, 100000 / unit_);
    box->setValue(value / unit_);
    return box;
  };
  left_ = spin(band.Left());
  left_->setObjectName("bandLeft");
  width_ = spin(band.Width());
  width_->setObjectName("bandWidth");
  form->addRow(QText("dsBandLeft"), left_);
  form->addRow(QText("dsBandWidth"), width_);
  cells_ = new QLabel(this);
  cells_->setObjectName("bandCells");
  cells_->setWordWrap(true);
  form->addRow(QText("dsCrossCells"), cells_);
  connect(vertical_, &QCheckBox::toggled, this, [this] { ShowCells(); });
  connect(left_, &QDoubleSpinBox::valueChanged, this, [this] { ShowCells(); });
  connect(width_, &QDoubleSpinBox::valueChanged, this, [this] { ShowCells(); });
  // Called once so the enabled state and the cell list match the initial checkbox.
  ShowCells();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

void TqdrBandEditor::ShowCells() {
  const bool on = vertical_->isChecked();
  // Left and width only matter, and can only be edited, while the band is vertical.
  left_->setEnabled(on);
  width_->setEnabled(on);
  QStringList names;
  // The spin values are scaled back by unit_ to the band's own units before CrossCells compares
  // them.
  if (on && page_)
    for (const std::string& c : CrossCells(*page_, left_->value() * unit_, width_->value() * unit_))
      names << QString::fromStdString(c);
  cells_->setText(names.join(", "));
}

}  // namespace designer
