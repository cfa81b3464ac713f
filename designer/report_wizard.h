// The new-report wizard: a grouped list report built from a dataset's fields
// (page header with the title and column captions, a group header and footer
// with sums per grouping field, the data band, a summary with the totals and
// a page footer with the page number) on A4 portrait or landscape. The result
// is an ordinary template.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace report {
class TqdrDataSet;
class TqdrQuery;
class TqdrQueryConnection;
class TqdrReport;
}  // namespace report

namespace designer {

struct TqdrWizardChoice {
  std::string title;
  std::string dataSet;              // the dataset's user name
  std::vector<std::string> fields;  // columns, in order
  std::vector<std::string> groups;  // grouping fields, outermost first
  std::vector<std::string> sums;    // fields totalled in group footers and the summary
  std::string aggregate = "SUM";    // SUM, COUNT, AVG, MIN or MAX for the totals
  bool landscape = false;
};

// The totals the wizard offers, in the order of its drop-down.
const std::vector<std::string>& WizardAggregates();

// Replaces the report's pages by the wizard's design over `dataSet` (listed
// in the report's datasets when it is not yet; a SQL dataset made by the
// wizard is kept in the template as a dataset of the report). Numeric fields
// are aligned right, with their captions and totals; captions are the
// fields' display labels where the data has them.
void BuildWizardReport(report::TqdrReport& rep, report::TqdrDataSet* dataSet,
                       const TqdrWizardChoice& choice);

// The wizard's questions: dataset (or SQL for the bound database), fields and
// their order, grouping fields, sums, title and orientation.
class TqdrReportWizard : public QDialog {
 public:
  // Without a connection there is no SQL to write: only the datasets are offered.
  TqdrReportWizard(std::vector<report::TqdrDataSet*> dataSets, QWidget* parent = nullptr,
                   report::TqdrQueryConnection* connection = nullptr);
  ~TqdrReportWizard() override;
  TqdrWizardChoice Choice() const;
  report::TqdrDataSet* DataSet() const;
  QComboBox* DataSetBox() const { return dataSet_; }
  QListWidget* Fields() const { return fields_; }
  QListWidget* Groups() const { return groups_; }
  QListWidget* Sums() const { return sums_; }
  QComboBox* Orientation() const { return orientation_; }
  QComboBox* Aggregate() const { return aggregate_; }
  QLineEdit* Title() const { return title_; }
  // The SQL page (null without a database): the text, the new dataset's
  // name, and the check's message.
  QPlainTextEdit* Sql() const { return sql_; }
  QLineEdit* SqlName() const { return sqlName_; }
  QLabel* SqlMessage() const { return sqlMessage_; }
  // Runs the SQL on the database: its columns become the field lists and a
  // SQL dataset of that name the chosen one; false with the database's
  // message shown when it fails or gives no columns.
  bool RunSql();

 private:
  void FillFields();

  std::vector<report::TqdrDataSet*> dataSets_;
  QComboBox* dataSet_;
  QListWidget* fields_;
  QListWidget* groups_;
  QListWidget* sums_;
  QComboBox* orientation_;
  QComboBox* aggregate_;
  QLineEdit* title_;
  report::TqdrQueryConnection* connection_;
  std::vector<std::unique_ptr<report::TqdrQuery>> queries_;  // made by RunSql
  QPlainTextEdit* sql_ = nullptr;
  QLineEdit* sqlName_ = nullptr;
  QLabel* sqlMessage_ = nullptr;
};

}  // namespace designer
