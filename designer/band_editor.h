// The band editor, opened by a double click on a band: a data band's dataset
// and row count; a group header's condition (a field of a dataset or any
// expression), keeping the group together and whether it has a footer. The
// band's label in the workspace names what it is bound to.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace report {
class TqdrBand;
class TqdrReport;
}  // namespace report

namespace designer {

// The label of a band strip: name, kind, and its dataset (with the master
// band of a detail band) or its group condition.
std::string BandLabel(const report::TqdrBand& band);

class TqdrBandEditor : public QDialog {
 public:
  // `dataSets` and `fields` ("DS."F"") fill the pickers.
  TqdrBandEditor(report::TqdrBand& band, const std::vector<std::string>& dataSets,
                 const std::vector<std::string>& fields, bool hasFooter, QWidget* parent = nullptr);
  QComboBox* DataSet() const { return dataSet_; }
  QSpinBox* RowCount() const { return rowCount_; }
  QComboBox* Condition() const { return condition_; }
  QCheckBox* KeepTogether() const { return keep_; }
  QCheckBox* Footer() const { return footer_; }

 private:
  QComboBox* dataSet_ = nullptr;
  QSpinBox* rowCount_ = nullptr;
  QComboBox* condition_ = nullptr;
  QCheckBox* keep_ = nullptr;
  QCheckBox* footer_ = nullptr;
};

}  // namespace designer
