// The data tree: the report's datasets with their fields, its variables, the
// system variables and the aggregate functions. A field dragged out of it
// carries its dataset and field name; dropped on the workspace it becomes a
// memo holding [DATASET."FIELD"].
#pragma once

#include <QTreeWidget>
#include <string>
#include <vector>

namespace report {
class TqdrDataSet;
}

namespace designer {

class TqdrDesignDocument;

// Drag payload of a field: "DATASET\nFIELD" under this type, and the memo
// text as plain text.
inline constexpr const char* kFieldMime = "application/x-qdr-field";
// The field names of a dataset; a database dataset is opened for them when
// it cannot say them closed. Empty when it has none or cannot be read.
std::vector<std::string> FieldsOf(report::TqdrDataSet* dataSet);
// The text of a memo that prints a field.
std::string FieldExpression(const std::string& dataSet, const std::string& field);

class TqdrDataTree : public QTreeWidget {
 public:
  explicit TqdrDataTree(TqdrDesignDocument& doc, QWidget* parent = nullptr);
  // Datasets the program bound besides the report's own (qdrdesign's
  // --dataset): listed after the report's, and added to the report's list
  // when one of their fields is dropped.
  void SetBoundDataSets(std::vector<report::TqdrDataSet*> dataSets);
  const std::vector<report::TqdrDataSet*>& BoundDataSets() const { return bound_; }
  // Reads the datasets' fields and the variables again.
  void Refresh();
  // The text an item inserts into a memo (empty for headers).
  static QString InsertText(const QTreeWidgetItem* item);

 protected:
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;

 private:
  TqdrDesignDocument& doc_;
  std::vector<report::TqdrDataSet*> bound_;
};

}  // namespace designer
