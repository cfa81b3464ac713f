// The band editor, opened by a double click on a band: a data band's dataset
// and row count; a group header's condition (a field of a dataset or any
// expression), keeping the group together and whether it has a footer; a
// band's place in a cross layout (vertical, its left and width, and the
// cells of the horizontal bands it takes). The band's label in the
// workspace names what it is bound to.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;

namespace report {
class TqdrBand;
class TqdrReport;
class TqdrReportPage;
}  // namespace report

namespace designer {

// The label of a band strip: name, kind, and its dataset (with the master
// band of a detail band) or its group condition.
std::string BandLabel(const report::TqdrBand& band);
// The cells a vertical band at `left` with `width` takes from the page's
// horizontal bands when the report runs ("Band.Object"), as the engine
// connects them: objects lying across inside its edges.
std::vector<std::string> CrossCells(const report::TqdrReportPage& page, double left, double width);

class TqdrBandEditor : public QDialog {
 public:
  // `dataSets` and `fields` ("DS."F"") fill the pickers; left and width
  // show in units of `pixelsPerUnit` report pixels.
  TqdrBandEditor(report::TqdrBand& band, const std::vector<std::string>& dataSets,
                 const std::vector<std::string>& fields, bool hasFooter, QWidget* parent = nullptr,
                 double pixelsPerUnit = 1);
  QComboBox* DataSet() const { return dataSet_; }
  QSpinBox* RowCount() const { return rowCount_; }
  QComboBox* Condition() const { return condition_; }
  QCheckBox* KeepTogether() const { return keep_; }
  QCheckBox* Footer() const { return footer_; }
  QCheckBox* Vertical() const { return vertical_; }
  QDoubleSpinBox* Left() const { return left_; }
  QDoubleSpinBox* Width() const { return width_; }
  // The cells the cross layout takes, for the left and width shown.
  QLabel* Cells() const { return cells_; }
  double PixelsPerUnit() const { return unit_; }

 private:
  void ShowCells();

  QComboBox* dataSet_ = nullptr;
  QSpinBox* rowCount_ = nullptr;
  QComboBox* condition_ = nullptr;
  QCheckBox* keep_ = nullptr;
  QCheckBox* footer_ = nullptr;
  QCheckBox* vertical_ = nullptr;
  QDoubleSpinBox* left_ = nullptr;
  QDoubleSpinBox* width_ = nullptr;
  QLabel* cells_ = nullptr;
  const report::TqdrReportPage* page_ = nullptr;
  double unit_ = 1;
};

}  // namespace designer
